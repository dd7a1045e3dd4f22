#include "TRunKeeper.h"

#include "files/TRunRecordWriter.h"

TRunKeeper::TRunKeeper(const TEventList &events, TRunRecordWriter &writer, Clock nowUtc)
    : events(events)
    , writer(writer)
    , nowUtc(std::move(nowUtc))
{}

void TRunKeeper::RunStarted(qint32 fromSec)
{
    record.ListFingerprint = TRunRecord::Fingerprint(events);
    record.ReachedSec = fromSec;
    record.ZeroUtc = nowUtc().addSecs(-fromSec);
    Write();
}

void TRunKeeper::RunTicked(qint32 elapsedSec)
{
    record.ReachedSec = elapsedSec;
    Write();
}

void TRunKeeper::RunPaused(bool paused)
{
    // The clock stood still during the pause: its zero moves on by the pause's length.
    if (!paused) {
        record.ZeroUtc = nowUtc().addSecs(-record.ReachedSec);
        Write();
    }
}

void TRunKeeper::RunEnded()
{
    writer.Remove();
}

void TRunKeeper::Write()
{
    writer.Write(record.ToBytes());
}
