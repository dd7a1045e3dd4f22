/*
 * Keeps the timing of sound that no device plays. Write asks the play clock how many samples it
 * takes and when they start, and in recording mode files them under that start time, counted from
 * the output's construction. Samples are recorded on acceptance, ahead of their moment, so Discard
 * and Played cut the recording at the present. Write takes nothing until Open has succeeded.
 */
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
        // Whole frames are counted before multiplying by the channels, so a cut never splits a
        // frame: 10 ms at 22050 Hz stereo gives 220 frames, 440 samples.
        const qint64 played = (ns - last.StartNs) * sampleRate / NsPerSecond * channels;
        if (played < last.Samples.size())
            last.Samples.resize(played);
        if (last.Samples.isEmpty())
            chunks.removeLast();
        // Chunks lie in time order, so once one begins before the cut, the earlier ones stay
        // whole.
        break;
    }
}

}  // namespace

// createdNs must read the member clock, because the parameter of that name has already been moved
// from.
TSilentAudioOutput::TSilentAudioOutput(bool record, int bufferMs, std::shared_ptr<IAudioClock> clock)
    : record(record)
    , bufferMs(std::max(bufferMs, 1))
    , clock(std::move(clock))
    , createdNs(this->clock->NowNs())
{}

bool TSilentAudioOutput::Open(int rate, int channelCount)
{
    if (rate <= 0 || channelCount < 1)
        return false;
    std::unique_lock lock(mutex);
    sampleRate = rate;
    channels = channelCount;
    playClock.SetFormat(rate, channelCount);
    playClock.Clear();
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
    qint64 startNs = 0;
    const qint64 accepted = playClock.Take(count, NowNs(), qint64(bufferMs) * 1'000'000, &startNs);
    if (accepted <= 0)
        return 0;
    if (record) {
        // Sound that starts exactly where the last chunk ended extends it; after a gap, or a reset
        // to -1, a new chunk begins.
        if (recordEndNs == startNs && !recording.isEmpty()) {
            QVector<qint16> &last = recording.last().Samples;
            const qsizetype old = last.size();
            last.resize(old + accepted);
            std::copy_n(samples, accepted, last.begin() + old);
        } else {
            recording.append({startNs, QVector<qint16>(samples, samples + accepted)});
        }
    }
    recordEndNs = playClock.EndNs();
    return accepted;
}

bool TSilentAudioOutput::PlaceNext(qint64 inNs)
{
    std::unique_lock lock(mutex);
    if (sampleRate > 0 && inNs > 0)
        playClock.PlaceNext(NowNs() + inNs);
    return true;
}

void TSilentAudioOutput::Discard()
{
    std::unique_lock lock(mutex);
    if (record)
        ClipAt(recording, NowNs(), sampleRate, channels);
    playClock.Clear();
    recordEndNs = -1;
}

bool TSilentAudioOutput::IsPlaying()
{
    std::unique_lock lock(mutex);
    return playClock.IsPlaying(NowNs());
}

int TSilentAudioOutput::SampleRate() const
{
    std::unique_lock lock(mutex);
    return sampleRate;
}

qint64 TSilentAudioOutput::NowNs() const
{
    return clock->NowNs() - createdNs;
}

QList<TSilentAudioOutput::TPlayedChunk> TSilentAudioOutput::Played() const
{
    std::unique_lock lock(mutex);
    QList<TPlayedChunk> played = recording;
    // Only the copy is cut: the recording itself keeps the samples still waiting to be played.
    ClipAt(played, NowNs(), sampleRate, channels);
    return played;
}

void TSilentAudioOutput::ClearRecording()
{
    std::unique_lock lock(mutex);
    recording.clear();
    recordEndNs = -1;
}
