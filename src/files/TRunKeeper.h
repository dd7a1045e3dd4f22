#pragma once

#include <QDateTime>

#include <functional>

#include "core/IRunListener.h"
#include "files/TRunRecord.h"

class TEventList;
class TRunRecordWriter;

// Keeps the record of the run that is going (TRunRecord) through a TRunRecordWriter: it
// is written when a run starts, after every tick (at most once a second) and on resume,
// and removed when the run ends by Stop, at its natural end or by a halt. A run cut off
// in any other way (a crash, a kill, the window closed) leaves its record behind. Called
// on the window's thread by the playback engine; never waits for the disk.
class TRunKeeper : public IRunListener
{
public:
    using Clock = std::function<QDateTime()>;

    TRunKeeper(
        const TEventList &events, TRunRecordWriter &writer,
        Clock nowUtc = [] { return QDateTime::currentDateTimeUtc(); });

    void RunStarted(qint32 fromSec) override;
    void RunTicked(qint32 elapsedSec) override;
    void RunPaused(bool paused) override;
    void RunEnded() override;

    const TRunRecord &Record() const { return record; }

private:
    void Write();

    const TEventList &events;
    TRunRecordWriter &writer;
    Clock nowUtc;
    TRunRecord record;
};
