#include "TRunKeeper.h"

#include "files/TRunRecordWriter.h"

#include <algorithm>

TRunKeeper::TRunKeeper(const TEventList &events, TRunRecordWriter &writer, Clock nowUtc, SpeakingQuery speaking)
    : events(events)
    , writer(writer)
    , nowUtc(std::move(nowUtc))
    , speaking(std::move(speaking))
{}

void TRunKeeper::RunStarted(qint64 fromMs)
{
    record.ListFingerprint = TRunRecord::Fingerprint(events);
    // The nearest second: a run started afresh reads its first second a moment before its
    // zero, the start cue, sounds.
    record.ReachedSec = qint32(std::max<qint64>(fromMs + 500, 0) / 1000);
    // To the millisecond: a run continued again keeps its original start.
    record.ZeroUtc = nowUtc().addMSecs(-fromMs);
    record.SpeakingSec.reset();
    record.Stopped = false;
    Write();
}

void TRunKeeper::RunReached(qint32 elapsedSec, std::optional<qint32> saidSec)
{
    record.ReachedSec = elapsedSec;
    // What the voice says from now on: this tick's announcements, else the latest one
    // for as long as the voice still says it.
    if (saidSec)
        record.SpeakingSec = saidSec;
    else if (!speaking || !speaking())
        record.SpeakingSec.reset();
    Write();
}

void TRunKeeper::RunTicked(qint32 elapsedSec)
{
    // Written at RunReached, before the tick's speech.
    Q_UNUSED(elapsedSec);
}

void TRunKeeper::RunPaused(bool paused)
{
    // The clock stood still during the pause: its zero moves on by the pause's length.
    if (!paused) {
        record.ZeroUtc = nowUtc().addSecs(-record.ReachedSec);
        Write();
    }
}

void TRunKeeper::RunListChanged()
{
    // Time added or an edit undone: the run now plays another list, and its record says so.
    record.ListFingerprint = TRunRecord::Fingerprint(events);
    Write();
}

void TRunKeeper::RunEnded()
{
    TRunRecord ended = record;
    ended.Stopped = true;
    writer.Remove(ended.ToBytes());
}

void TRunKeeper::Write()
{
    writer.Write(record.ToBytes());
}
