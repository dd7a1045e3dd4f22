#include "TSilentAudioOutput.h"

#include <algorithm>

namespace {

constexpr qint64 NsPerSecond = 1'000'000'000;

// Cuts the recorded chunks at the moment `ns`: what starts later was never played,
// and a chunk under way keeps only the samples played before it.
void ClipAt(QList<TSilentAudioOutput::TPlayedChunk> &chunks, qint64 ns, int sampleRate, int channels)
{
    while (!chunks.isEmpty()) {
        TSilentAudioOutput::TPlayedChunk &last = chunks.last();
        if (last.StartNs >= ns) {
            chunks.removeLast();
            continue;
        }
        const qint64 played = (ns - last.StartNs) * sampleRate / NsPerSecond * channels;
        if (played < last.Samples.size())
            last.Samples.resize(played);
        if (last.Samples.isEmpty())
            chunks.removeLast();
        break;
    }
}

}  // namespace

TSilentAudioOutput::TSilentAudioOutput(bool record, int bufferMs)
    : record(record)
    , bufferMs(std::max(bufferMs, 1))
{
    clock.start();
}

bool TSilentAudioOutput::Open(int rate, int channelCount)
{
    if (rate <= 0 || channelCount < 1)
        return false;
    std::unique_lock lock(mutex);
    sampleRate = rate;
    channels = channelCount;
    capacity = qint64(rate) * bufferMs / 1000 * channels;
    queueEndNs = clock.nsecsElapsed();
    recordEndNs = -1;
    return true;
}

qint64 TSilentAudioOutput::Write(const qint16 *samples, qint64 count)
{
    if (!samples || count <= 0)
        return 0;
    std::unique_lock lock(mutex);
    if (sampleRate <= 0)
        return 0;
    const qint64 now = clock.nsecsElapsed();
    if (queueEndNs < now)
        queueEndNs = now;  // the queue ran dry: these samples start playing right now
    const qint64 waiting = ((queueEndNs - now) * sampleRate + NsPerSecond - 1) / NsPerSecond * channels;
    qint64 accepted = std::min(count, capacity - waiting);
    accepted -= accepted % channels;
    if (accepted <= 0)
        return 0;
    if (record) {
        if (recordEndNs == queueEndNs && !recording.isEmpty()) {
            QVector<qint16> &last = recording.last().Samples;
            const qsizetype old = last.size();
            last.resize(old + accepted);
            std::copy_n(samples, accepted, last.begin() + old);
        } else {
            recording.append({queueEndNs, QVector<qint16>(samples, samples + accepted)});
        }
    }
    queueEndNs += DurationNs(accepted);
    recordEndNs = queueEndNs;
    return accepted;
}

void TSilentAudioOutput::Discard()
{
    std::unique_lock lock(mutex);
    const qint64 now = clock.nsecsElapsed();
    if (record)
        ClipAt(recording, now, sampleRate, channels);
    queueEndNs = std::min(queueEndNs, now);
    recordEndNs = -1;
}

bool TSilentAudioOutput::IsPlaying()
{
    std::unique_lock lock(mutex);
    return clock.nsecsElapsed() < queueEndNs;
}

int TSilentAudioOutput::SampleRate() const
{
    std::unique_lock lock(mutex);
    return sampleRate;
}

qint64 TSilentAudioOutput::NowNs() const
{
    return clock.nsecsElapsed();
}

QList<TSilentAudioOutput::TPlayedChunk> TSilentAudioOutput::Played() const
{
    std::unique_lock lock(mutex);
    QList<TPlayedChunk> played = recording;
    ClipAt(played, clock.nsecsElapsed(), sampleRate, channels);
    return played;
}

void TSilentAudioOutput::ClearRecording()
{
    std::unique_lock lock(mutex);
    recording.clear();
    recordEndNs = -1;
}

qint64 TSilentAudioOutput::DurationNs(qint64 sampleCount) const
{
    return sampleCount / channels * NsPerSecond / sampleRate;
}
