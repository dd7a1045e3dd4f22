#include "TRenderSink.h"

#include <algorithm>
#include <cstdlib>

TRenderSink::TRenderSink(TSpeechQueue &queue, std::shared_ptr<TSpeechQueue::TText> text,
                         std::shared_ptr<TSpeechQueue::TPieceSamples> audio, qint64 hangLimitNs,
                         const IAudioClock &clock)
    : queue(queue)
    , text(std::move(text))
    , audio(std::move(audio))
    , volume(this->text->Key.Volume)
    , hangLimitNs(hangLimitNs)
    , clock(clock)
    , lastSamplesNs(clock.NowNs())
{}

bool TRenderSink::Begin(int sampleRate)
{
    if (sampleRate <= 0)
        return false;
    inputRate = sampleRate;
    lastSamplesNs = clock.NowNs();
    resampler = std::make_unique<TResampler>(sampleRate, OutputRate);
    std::lock_guard lock(queue.Mutex());
    audio->SampleRate = OutputRate;
    return true;
}

void TRenderSink::Flush()
{
    if (!resampler || !heard)
        return;
    converted.clear();
    resampler->Flush(converted);
    Store();
}

bool TRenderSink::Write(const qint16 *samples, qint64 count)
{
    if (Cancelled())
        return false;
    if (!samples || count <= 0)
        return true;
    lastSamplesNs = clock.NowNs();
    if (!heard) {
        // Still in the leading silence: keep only the lead-in until sound comes.
        const qint16 *loud =
            std::find_if(samples, samples + count, [](qint16 s) { return std::abs(int(s)) > SilenceLevel; });
        lead.insert(lead.end(), samples, loud);
        const size_t leadIn = size_t(std::max(inputRate, 0)) * LeadInMs / 1000;
        if (lead.size() > leadIn)
            lead.erase(lead.begin(), lead.end() - qsizetype(leadIn));
        if (loud == samples + count)
            return true;
        heard = true;
        lead.insert(lead.end(), loud, samples + count);
        const bool taken = Append(lead.data(), qint64(lead.size()));
        lead.clear();
        lead.shrink_to_fit();
        return taken;
    }
    return Append(samples, count);
}

bool TRenderSink::Cancelled() const
{
    if (queue.Stopping() || text->Abandoned)
        return true;
    if (clock.NowNs() - lastSamplesNs >= hangLimitNs)
        hung = true;
    return hung;
}

bool TRenderSink::Hung() const
{
    return hung && !queue.Stopping() && !text->Abandoned;
}

bool TRenderSink::Append(const qint16 *samples, qint64 count)
{
    if (!resampler)
        return false;
    converted.clear();
    resampler->Push(samples, count, converted);
    Store();
    return true;
}

// Scales what was converted to the text's volume and appends it to the piece.
void TRenderSink::Store()
{
    for (qint16 &sample : converted)
        sample = qint16(int(sample) * volume / 100);
    {
        std::lock_guard lock(queue.Mutex());
        audio->Append(converted);
    }
    queue.PlayerWake().notify_all();
}

void TRenderSink::Finish(bool failed)
{
    audio->Done = true;
    audio->Failed = failed || audio->SampleRate <= 0;
    if (audio->Failed)
        return;
    size_t end = audio->Samples.size();
    while (end > 0 && std::abs(int(audio->Samples[end - 1])) <= SilenceLevel)
        --end;
    audio->CutAt(std::min(audio->Samples.size(), end + size_t(audio->SampleRate) * TailMs / 1000));
}
