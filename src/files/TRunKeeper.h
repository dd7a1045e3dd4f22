#pragma once

#include <QDateTime>

#include <functional>
#include <optional>

#include "core/IRunListener.h"
#include "files/TRunRecord.h"

class TEventList;
class TRunRecordWriter;

// Keeps the record of the run that is going (TRunRecord) through a TRunRecordWriter: it
// is written when a run starts, at every tick before the tick's announcements are spoken
// (at most once a second), on resume and when the list changes during the run, and
// removed when the run ends by Stop, at its natural end or by a halt. A record that cannot
// be removed is rewritten marked as stopped, so that it is never taken up. A run cut off
// in any other way (a crash, a kill, the window closed) leaves its record behind, with the
// announcement the voice was saying, to be said again when the run is taken up.
// Called on the window's thread by the playback engine; never waits for the disk.
class TRunKeeper : public IRunListener
{
public:
    using Clock = std::function<QDateTime()>;
    // Whether the voice is saying something now; called on the window's thread.
    using SpeakingQuery = std::function<bool()>;

    TRunKeeper(
        const TEventList &events, TRunRecordWriter &writer,
        Clock nowUtc = [] { return QDateTime::currentDateTimeUtc(); }, SpeakingQuery speaking = {});

    void RunStarted(qint64 fromMs) override;
    void RunReached(qint32 elapsedSec, std::optional<qint32> saidSec) override;
    void RunTicked(qint32 elapsedSec) override;
    void RunPaused(bool paused) override;
    void RunListChanged() override;
    void RunEnded() override;

    const TRunRecord &Record() const { return record; }

private:
    void Write();

    const TEventList &events;
    TRunRecordWriter &writer;
    Clock nowUtc;
    SpeakingQuery speaking;
    TRunRecord record;
};
