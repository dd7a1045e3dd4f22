#include "TSpeechVoice.h"

#include <QDebug>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

// How long the player waits before offering samples again to a full output.
constexpr auto RetryInterval = std::chrono::milliseconds(5);
// The player hands the output at most this many samples at a time.
constexpr qint64 ChunkSamples = 2048;
// Synthesisers begin a text with silence of their own (Flite about a fifth of a second,
// with noise up to about 70, Open JTalk more), which would make every announcement start
// late: samples before the first one above SilenceLevel (-44 dBFS, far below any spoken
// onset) are dropped, but for a lead-in that keeps a soft onset whole.
constexpr int SilenceLevel = 200;
constexpr int LeadInMs = 20;
// A text rendered on demand runs at most this far ahead of what has been played, so a
// very long text does not fill memory; what has been played is let go.
constexpr qint64 OnDemandBufferSeconds = 30;
// The output is opened at this rate before the first text, so that the connection to
// the sound server is made at start-up rather than at the first announcement.
constexpr int WarmUpRate = 22050;

// False for a text of white space and control characters only, which no synthesiser
// turns into sound.
bool HasSomethingToSay(const QString &text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return !c.isSpace() && c.category() != QChar::Other_Control; });
}

}  // namespace

// Receives what a synthesiser makes for one text: scales it to the text's volume and
// appends it to the text's audio, where the player finds it.
class TSpeechVoice::TRenderSink final : public ISampleSink
{
public:
    TRenderSink(TSpeechVoice &voice, const std::shared_ptr<TAudio> &audio, int volume, bool onDemand,
                std::function<bool()> cancelled)
        : voice(voice)
        , audio(audio)
        , volume(volume)
        , onDemand(onDemand)
        , cancelled(std::move(cancelled))
    {
    }

    bool Begin(int sampleRate) override
    {
        if (sampleRate <= 0)
            return false;
        std::lock_guard lock(voice.mutex);
        audio->SampleRate = sampleRate;
        return true;
    }

    bool Write(const qint16 *samples, qint64 count) override
    {
        if (Cancelled())
            return false;
        if (!samples || count <= 0)
            return true;
        if (!heard) {
            // Still in the leading silence: keep only the lead-in until sound comes.
            const qint16 *loud = std::find_if(samples, samples + count, [](qint16 s) { return std::abs(int(s)) > SilenceLevel; });
            lead.insert(lead.end(), samples, loud);
            const size_t leadIn = size_t(std::max(audio->SampleRate, 0)) * LeadInMs / 1000;
            if (lead.size() > leadIn)
                lead.erase(lead.begin(), lead.end() - qsizetype(leadIn));
            if (loud == samples + count)
                return true;
            heard = true;
            lead.insert(lead.end(), loud, samples + count);
            return Append(lead.data(), qint64(lead.size()));
        }
        return Append(samples, count);
    }

    bool Cancelled() const override { return cancelled(); }

private:
    bool Append(const qint16 *samples, qint64 count)
    {
        std::unique_lock lock(voice.mutex);
        if (audio->SampleRate <= 0)
            return false;
        const size_t old = audio->Samples.size();
        if (!onDemand && qint64(old + size_t(count)) * qint64(sizeof(qint16)) > voice.aheadLimit)
            return false;  // larger than everything rendered ahead may hold
        audio->Samples.resize(old + size_t(count));
        for (qint64 i = 0; i < count; ++i)
            audio->Samples[old + size_t(i)] = qint16(int(samples[i]) * volume / 100);
        voice.wakePlayer.notify_all();
        if (onDemand) {
            const qint64 limit = qint64(audio->SampleRate) * OnDemandBufferSeconds;
            voice.wakeSynthesis.wait(lock, [&] {
                return voice.stopping || cancelled()
                       || audio->Base + qint64(audio->Samples.size()) - audio->Played < limit;
            });
        }
        return !voice.stopping;
    }

    TSpeechVoice &voice;
    std::shared_ptr<TAudio> audio;
    const int volume;
    const bool onDemand;
    std::function<bool()> cancelled;  // called with the voice's mutex held: it must not lock it
    bool heard = false;               // a sample above the silence level has come
    std::vector<qint16> lead;         // the last of the leading silence, then the first chunk
};

TSpeechVoice::TSpeechVoice(std::unique_ptr<IAudioOutput> output, std::vector<TFamily> families)
    : output(std::move(output))
    , families(std::move(families))
{
    if (!this->families.empty())
        family = this->families.front().Name;
    std::promise<bool> promise;
    started = promise.get_future().share();
    synthesis = std::thread([this, promise = std::move(promise)]() mutable { RunSynthesis(std::move(promise)); });
    player = std::thread([this] { RunPlayer(); });
}

TSpeechVoice::~TSpeechVoice()
{
    Purge();
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wakeSynthesis.notify_all();
    wakePlayer.notify_all();
    synthesis.join();
    player.join();
}

bool TSpeechVoice::WaitStarted()
{
    return started.get();
}

ISynthesizer *TSpeechVoice::Synthesizer(const QString &name)
{
    std::lock_guard lock(mutex);
    const auto found = synthesizers.find(name);
    return found == synthesizers.end() ? nullptr : found->second.get();
}

void TSpeechVoice::RunSynthesis(std::promise<bool> promise)
{
    for (const TFamily &f : families) {
        std::unique_ptr<ISynthesizer> made = f.Create ? f.Create() : nullptr;
        if (!made) {
            qWarning() << "TSpeechVoice: the synthesiser" << f.Name << "cannot start; its voices are left out";
            continue;
        }
        std::lock_guard lock(mutex);
        synthesizers[f.Name] = std::move(made);
    }
    const bool ok = !families.empty() && Synthesizer(families.front().Name);
    promise.set_value(ok);

    std::unique_lock lock(mutex);
    while (ok) {
        wakeSynthesis.wait(lock, [this] {
            if (stopping || waitingTexts > 0)
                return true;
            for (const TAhead &entry : ahead)
                if (!entry.Audio && !entry.Failed)
                    return true;
            return false;
        });
        if (stopping)
            break;

        // A text waiting to be spoken comes first.
        auto waiting = std::find_if(queue.begin(), queue.end(), [](const TItem &item) { return !item.Audio; });
        if (waiting != queue.end()) {
            auto audio = std::make_shared<TAudio>();
            waiting->Audio = audio;
            --waitingTexts;
            const TKey key = waiting->Key;
            const quint64 itemGeneration = waiting->Generation;
            lock.unlock();
            const bool rendered = RenderInto(key, audio, true, [this, itemGeneration] { return IsAborted(itemGeneration); });
            if (!rendered && !IsAborted(itemGeneration))
                qWarning() << "TSpeechVoice: the synthesiser failed; the text is skipped:" << key.Text.left(80);
            lock.lock();
            audio->Done = true;
            wakePlayer.notify_all();
            continue;
        }

        // Otherwise the next text due, with the voice in force.
        auto next = std::find_if(ahead.begin(), ahead.end(), [](const TAhead &entry) { return !entry.Audio && !entry.Failed; });
        const TKey key = next->Key;
        lock.unlock();
        auto audio = std::make_shared<TAudio>();
        bool interrupted = false;
        const bool rendered = RenderInto(key, audio, false, [this, &interrupted] {
            // A text to be spoken now, or the end, interrupts rendering ahead.
            interrupted = stopping || waitingTexts > 0;
            return interrupted;
        });
        lock.lock();
        if (interrupted)
            continue;  // tried again when nothing waits
        for (TAhead &entry : ahead) {
            if (entry.Key == key && !entry.Audio) {
                audio->Done = true;
                audio->Shared = true;
                if (rendered && audio->SampleRate > 0)
                    entry.Audio = audio;
                else
                    entry.Failed = true;
                break;
            }
        }
        TrimAhead();
    }
    // The synthesisers end on the thread that made them.
    std::map<QString, std::unique_ptr<ISynthesizer>> ending;
    ending.swap(synthesizers);
    lock.unlock();
    ending.clear();
}

bool TSpeechVoice::RenderInto(const TKey &key, const std::shared_ptr<TAudio> &audio, bool onDemand,
                              const std::function<bool()> &cancelled)
{
    ISynthesizer *synthesizer = Synthesizer(key.Family);
    if (!synthesizer)
        return false;
    TRenderSink sink(*this, audio, key.Volume, onDemand, cancelled);
    return synthesizer->Render({key.Voice, key.Text, key.Rate}, sink);
}

void TSpeechVoice::RunPlayer()
{
    output->Open(WarmUpRate);
    int openRate = WarmUpRate;
    quint64 currentSerial = 0;
    qint64 position = 0;  // samples of the current item handed to the output
    std::vector<qint16> chunk;

    std::unique_lock lock(mutex);
    for (;;) {
        wakePlayer.wait(lock, [&] {
            if (stopping)
                return true;
            if (queue.empty() || !queue.front().Audio)
                return false;
            const TItem &front = queue.front();
            const TAudio &audio = *front.Audio;
            const qint64 start = front.Serial == currentSerial ? position : 0;
            return audio.Done || audio.Base + qint64(audio.Samples.size()) > start;
        });
        if (stopping)
            break;
        TItem &front = queue.front();
        if (front.Serial != currentSerial) {
            currentSerial = front.Serial;
            position = 0;
        }
        const std::shared_ptr<TAudio> audio = front.Audio;
        const quint64 itemGeneration = front.Generation;
        const qint64 end = audio->Base + qint64(audio->Samples.size());

        if (position >= end) {
            // Done and wholly handed over: the rest plays from the output's buffer.
            queue.pop_front();
            wakeSynthesis.notify_all();
            continue;
        }

        if (audio->SampleRate != openRate) {
            // A new rate needs a new stream: first let the sound before it finish.
            lock.unlock();
            while (output->IsPlaying() && !IsAborted(itemGeneration))
                std::this_thread::sleep_for(RetryInterval);
            {
                std::lock_guard writeLock(writeMutex);
                if (!IsAborted(itemGeneration)) {
                    output->Open(audio->SampleRate);
                    openRate = audio->SampleRate;
                }
            }
            lock.lock();
            continue;
        }

        const qint64 n = std::min(ChunkSamples, end - position);
        const qint64 from = position - audio->Base;
        chunk.assign(audio->Samples.begin() + from, audio->Samples.begin() + from + n);
        lock.unlock();
        qint64 done = 0;
        while (done < n) {
            {
                std::lock_guard writeLock(writeMutex);
                if (IsAborted(itemGeneration))
                    break;
                done += output->Write(chunk.data() + done, n - done);
            }
            if (done < n) {
                std::unique_lock waitLock(mutex);
                wakePlayer.wait_for(waitLock, RetryInterval, [&] { return stopping || generation != itemGeneration; });
            }
        }
        lock.lock();
        if (generation != itemGeneration)
            continue;  // purged meanwhile
        position += done;
        audio->Played = position;
        if (!audio->Shared && position - audio->Base > qint64(audio->SampleRate) * OnDemandBufferSeconds) {
            // Let go of what has been played of a long text.
            const qint64 drop = position - audio->Base;
            audio->Samples.erase(audio->Samples.begin(), audio->Samples.begin() + drop);
            audio->Base = position;
        }
        wakeSynthesis.notify_all();
    }
}

bool TSpeechVoice::IsAborted(quint64 itemGeneration) const
{
    return stopping || generation != itemGeneration;
}

void TSpeechVoice::SetVolume(quint16 value)
{
    std::lock_guard lock(mutex);
    volume = std::min<int>(value, 100);
}

void TSpeechVoice::SetRate(int value)
{
    std::lock_guard lock(mutex);
    rate = std::clamp(value, -10, 10);
}

TSpeechVoice::TKey TSpeechVoice::KeyFor(const QString &text, int textVolume, int textRate) const
{
    return {text, textVolume, textRate, family, voice};
}

bool TSpeechVoice::Speak(const QString &text)
{
    if (!HasSomethingToSay(text))
        return true;  // nothing to say: done at once
    {
        std::lock_guard lock(mutex);
        TItem item;
        item.Key = KeyFor(text, volume, rate);
        item.Generation = generation;
        item.Serial = ++serials;
        for (const TAhead &entry : ahead) {
            if (entry.Audio && entry.Key == item.Key) {
                item.Audio = entry.Audio;  // rendered ahead: plays from memory
                break;
            }
        }
        if (!item.Audio)
            ++waitingTexts;
        queue.push_back(std::move(item));
    }
    wakeSynthesis.notify_all();
    wakePlayer.notify_all();
    return true;
}

void TSpeechVoice::Purge()
{
    {
        std::lock_guard lock(mutex);
        queue.clear();
        waitingTexts = 0;
        ++generation;
    }
    wakeSynthesis.notify_all();
    wakePlayer.notify_all();
    std::lock_guard writeLock(writeMutex);
    output->Discard();
}

bool TSpeechVoice::IsSpeaking()
{
    {
        std::lock_guard lock(mutex);
        if (!queue.empty())
            return true;
    }
    return output->IsPlaying();
}

bool TSpeechVoice::SetVoice(const TVoiceToken &token)
{
    ISynthesizer *synthesizer = Synthesizer(token.Family);
    if (token.Id.isEmpty() || !synthesizer || !synthesizer->CanSpeak(token.Id))
        return false;
    {
        std::lock_guard lock(mutex);
        family = token.Family;
        voice = token.Id;
        // What was rendered ahead with another voice no longer fits.
        for (TAhead &entry : ahead) {
            if (entry.Key.Family != family || entry.Key.Voice != voice) {
                entry.Key.Family = family;
                entry.Key.Voice = voice;
                entry.Audio.reset();
                entry.Failed = false;
            }
        }
    }
    wakeSynthesis.notify_all();
    return true;
}

void TSpeechVoice::RenderAhead(const QList<TAheadText> &texts)
{
    {
        std::lock_guard lock(mutex);
        std::vector<TAhead> next;
        next.reserve(size_t(texts.size()));
        for (const TAheadText &text : texts) {
            if (!HasSomethingToSay(text.Text))
                continue;
            TAhead entry;
            entry.Key = KeyFor(text.Text, std::clamp(text.Volume, 0, 100), std::clamp(text.Rate, -10, 10));
            for (const TAhead &old : ahead) {
                if (old.Key == entry.Key) {
                    entry = old;  // already rendered, or known to fail
                    break;
                }
            }
            next.push_back(std::move(entry));
        }
        ahead.swap(next);
        TrimAhead();
    }
    wakeSynthesis.notify_all();
}

void TSpeechVoice::SetAheadLimit(qint64 bytes)
{
    std::lock_guard lock(mutex);
    aheadLimit = bytes;
    TrimAhead();
}

// Keeps what is rendered ahead within the limit, dropping the farthest texts first.
void TSpeechVoice::TrimAhead()
{
    qint64 held = 0;
    for (TAhead &entry : ahead) {
        if (!entry.Audio)
            continue;
        const qint64 bytes = qint64(entry.Audio->Samples.size() * sizeof(qint16));
        if (held + bytes > aheadLimit) {
            entry.Audio.reset();
            entry.Failed = true;  // does not fit: rendered on demand when due
            continue;
        }
        held += bytes;
    }
}

int TSpeechVoice::AheadReady()
{
    std::lock_guard lock(mutex);
    return int(std::count_if(ahead.begin(), ahead.end(), [](const TAhead &entry) { return bool(entry.Audio); }));
}

qint64 TSpeechVoice::AheadHeldBytes()
{
    std::lock_guard lock(mutex);
    qint64 held = 0;
    for (const TAhead &entry : ahead)
        if (entry.Audio)
            held += qint64(entry.Audio->Samples.size() * sizeof(qint16));
    return held;
}
