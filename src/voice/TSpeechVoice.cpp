#include "TSpeechVoice.h"

#include "speech/TSpeechRange.h"
#include "speech/TextCut.h"
#include "voice/TResampler.h"

#include <QDebug>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

// How long the player waits before offering samples again to a full output.
constexpr auto RetryInterval = std::chrono::milliseconds(5);
// While a text is placed, the output is asked this often whether it is placed yet.
constexpr auto PlaceRetryInterval = std::chrono::milliseconds(2);
// The player hands the output at most this many samples at a time.
constexpr qint64 ChunkSamples = 2048;
// Synthesisers begin a text with silence of their own (Flite about a fifth of a second,
// with noise up to about 70, Open JTalk more), which would make every announcement start
// late: samples before the first one above SilenceLevel (-44 dBFS, far below any spoken
// onset) are dropped, but for a lead-in that keeps a soft onset whole.
constexpr int SilenceLevel = 200;
constexpr int LeadInMs = 20;
// The silence a synthesiser ends a piece with is cut to this, so the pieces of a text
// follow each other as its sentences would.
constexpr int TailMs = 150;
// Every piece is converted to this rate, so one stream plays them all and is never
// replaced between voices. It is opened before the first text, so that the connection
// to the sound server is made at start-up rather than at the first announcement.
constexpr int OutputRate = 48000;

// A text as a log line names it: its first 60 characters or so.
QString Shown(const QString &text)
{
    return TextCut::Shortened(text, 61);
}

// The player is what a busy machine must not hold up: it asks for the scheduling that
// audio threads get on a Linux desktop (real-time round robin, at a low priority), else
// a raised nice level, else it runs as it is.
void RaisePlayerPriority()
{
    sched_param param{};
    param.sched_priority = std::max(sched_get_priority_min(SCHED_RR), 5);
    if (pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0)
        return;
    if (::setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), -11) == 0)
        return;
    qInfo("TSpeechVoice: the player runs at normal priority (no real-time scheduling or raised priority allowed)");
}

// Rendering is background work, which a busy machine may slow down but which must not
// hold up the player or the window: the rendering thread is scheduled as batch work
// (never preempting others on waking) at one nice level lower. The open_jtalk
// processes it starts inherit both. Needs no privilege.
void LowerRendererPriority()
{
    const sched_param param{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &param);
    const id_t thread = id_t(::syscall(SYS_gettid));
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        ::setpriority(PRIO_PROCESS, thread, std::min(nice + 1, 19));
}

}  // namespace

// Receives what a synthesiser makes for one piece: cuts its leading silence, scales it
// to the text's volume and appends it to the piece's audio, where the player finds it.
class TSpeechVoice::TRenderSink final : public ISampleSink
{
public:
    // `characters`: the length of the piece, which the hang limit grows with.
    TRenderSink(TSpeechVoice &voice, std::shared_ptr<TText> text, std::shared_ptr<TPieceSamples> audio,
                qsizetype characters)
        : voice(voice)
        , text(std::move(text))
        , audio(std::move(audio))
        , volume(this->text->Key.Volume)
        , hangLimit(voice.hangLimitMs.load() + qint64(HangPerCharacterMs) * characters)
        , lastSamples(TClock::now())
    {}

    bool Begin(int sampleRate) override
    {
        if (sampleRate <= 0)
            return false;
        inputRate = sampleRate;
        lastSamples = TClock::now();
        resampler = std::make_unique<TResampler>(sampleRate, OutputRate);
        std::lock_guard lock(voice.mutex);
        audio->SampleRate = OutputRate;
        return true;
    }

    // Hands over what the resampler still holds, at the end of the piece.
    void Flush()
    {
        if (!resampler || !heard)
            return;
        converted.clear();
        resampler->Flush(converted);
        Store();
    }

    bool Write(const qint16 *samples, qint64 count) override
    {
        if (Cancelled())
            return false;
        if (!samples || count <= 0)
            return true;
        lastSamples = TClock::now();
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

    // Also true once the synthesis has delivered nothing for the hang limit: it is hung.
    bool Cancelled() const override
    {
        if (voice.stopping || text->Abandoned)
            return true;
        if (TClock::now() - lastSamples >= hangLimit)
            hung = true;
        return hung;
    }
    bool Hung() const { return hung && !voice.stopping && !text->Abandoned; }

private:
    bool Append(const qint16 *samples, qint64 count)
    {
        if (!resampler)
            return false;
        converted.clear();
        resampler->Push(samples, count, converted);
        Store();
        return true;
    }

    // Scales what was converted to the text's volume and appends it to the piece.
    void Store()
    {
        std::lock_guard lock(voice.mutex);
        const size_t old = audio->Samples.size();
        audio->Samples.resize(old + converted.size());
        for (size_t i = 0; i < converted.size(); ++i)
            audio->Samples[old + i] = qint16(int(converted[i]) * volume / 100);
        voice.heldBytes += qint64(converted.size() * sizeof(qint16));
        voice.wakePlayer.notify_all();
    }

    TSpeechVoice &voice;
    const std::shared_ptr<TText> text;
    const std::shared_ptr<TPieceSamples> audio;
    const int volume;
    const std::chrono::milliseconds hangLimit;
    TClock::time_point lastSamples;  // Begin or the latest samples
    mutable bool hung = false;
    bool heard = false;        // a sample above the silence level has come
    std::vector<qint16> lead;  // the last of the leading silence
    int inputRate = 0;
    std::unique_ptr<TResampler> resampler;
    std::vector<qint16> converted;
};

TSpeechVoice::TSpeechVoice(std::unique_ptr<IAudioOutput> output, std::vector<TFamily> families)
    : output(std::move(output))
    , families(std::move(families))
{
    if (!this->families.empty())
        family = this->families.front().Name;
    for (size_t i = 0; i < this->families.size(); ++i)
        renderers.emplace_back([this, i] { RunFamily(i); });
    player = std::thread([this] { RunPlayer(); });
}

TSpeechVoice::~TSpeechVoice()
{
    Purge();
    {
        std::lock_guard lock(mutex);
        stopping = true;
        for (const auto &text : ahead)
            text->Abandoned = true;
        ahead.clear();
    }
    wakeRenderers.notify_all();
    wakePlayer.notify_all();
    for (std::thread &thread : renderers)
        thread.join();
    player.join();
}

bool TSpeechVoice::WaitStarted()
{
    std::unique_lock lock(mutex);
    wakeStarted.wait(lock, [this] { return firstTried || families.empty(); });
    return !families.empty() && synthesizers.count(families.front().Name) > 0;
}

// Waits until every family has started or failed to (each starts by loading its data or
// module, in tens of milliseconds at most).
void TSpeechVoice::WaitAllStarted(std::unique_lock<std::mutex> &lock)
{
    wakeStarted.wait(lock, [this] { return familiesTried == families.size(); });
}

ISynthesizer *TSpeechVoice::Synthesizer(const QString &name)
{
    std::lock_guard lock(mutex);
    return FindSynthesizer(name);
}

ISynthesizer *TSpeechVoice::FindSynthesizer(const QString &name) const
{
    const auto found = synthesizers.find(name);
    return found == synthesizers.end() ? nullptr : found->second.get();
}

void TSpeechVoice::RunFamily(size_t index)
{
    const TFamily &own = families[index];
    LowerRendererPriority();
    ISynthesizer *synthesizer = StartSynthesizer(own, index == 0);
    std::unique_lock lock(mutex);
    TWork work;
    while (synthesizer) {
        wakeRenderers.wait(lock, [&] { return stopping || FindWork(own.Name, work); });
        if (stopping)
            break;
        RenderPiece(lock, *synthesizer, work);
        work = {};
    }
    if (synthesizer)
        EndSynthesizer(lock, own.Name);
}

// Makes the family's synthesiser on this thread and reports the start; nullptr when it
// cannot start.
ISynthesizer *TSpeechVoice::StartSynthesizer(const TFamily &own, bool first)
{
    std::unique_ptr<ISynthesizer> made = own.Create ? own.Create() : nullptr;
    ISynthesizer *synthesizer = made.get();
    {
        std::lock_guard lock(mutex);
        if (made)
            synthesizers[own.Name] = std::move(made);
        else
            qWarning() << "TSpeechVoice: the synthesiser" << own.Name << "cannot start; its voices are left out";
        ++familiesTried;
        firstTried = firstTried || first;
    }
    wakeStarted.notify_all();
    return synthesizer;
}

// Renders one piece into its own samples, without the mutex while the synthesiser works,
// and marks it done (or failed) for the player. A piece that failed or hung before any
// sample came goes to the next family that reads it.
void TSpeechVoice::RenderPiece(std::unique_lock<std::mutex> &lock, ISynthesizer &synthesizer, const TWork &work)
{
    TPiece &piece = work.Text->Pieces[work.Piece];
    auto audio = std::make_shared<TPieceSamples>(heldBytes);
    piece.Audio = audio;
    const ISynthesizer::TRequest request{piece.Voice, piece.Text, work.Text->Key.Rate};
    lock.unlock();
    TRenderSink sink(*this, work.Text, audio, request.Text.size());
    const bool rendered = synthesizer.Render(request, sink);
    const bool hung = sink.Hung();
    const bool abandoned = sink.Cancelled() && !hung;
    if (rendered && !abandoned && !hung)
        sink.Flush();
    lock.lock();
    if ((!rendered || hung) && !abandoned) {
        if (audio->End() == 0 && GiveToFallback(piece, hung)) {
            wakeRenderers.notify_all();
            return;
        }
        qWarning() << "TSpeechVoice: the synthesiser" << piece.Family << (hung ? "hung" : "failed")
                   << "and no other voice reads this; the piece is skipped:" << Shown(request.Text);
    }
    audio->Failed = !rendered || hung || audio->SampleRate <= 0;
    Finish(*audio);
    wakePlayer.notify_all();
    wakeRenderers.notify_all();
}

// Hands a piece that its family could not render to the next family that reads its
// script, which renders it from the start; false when there is none left to try.
bool TSpeechVoice::GiveToFallback(TPiece &piece, bool hung)
{
    piece.FailedFamilies.push_back(piece.Family);
    const TVoiceToken next = scriptVoices.FallbackFor(piece.Text, scriptVoices.Find(piece.Family, piece.Voice));
    const auto &failed = piece.FailedFamilies;
    if (next.Family.isEmpty() || synthesizers.count(next.Family) == 0
        || std::find(failed.begin(), failed.end(), next.Family) != failed.end())
        return false;
    qWarning() << "TSpeechVoice: the synthesiser" << piece.Family
               << (hung ? QStringLiteral("delivered nothing for %1 ms")
                              .arg(hangLimitMs.load() + qint64(HangPerCharacterMs) * piece.Text.size())
                        : QStringLiteral("failed"))
               << "; read by" << next.Family << next.Id << "instead:" << Shown(piece.Text);
    piece.Family = next.Family;
    piece.Voice = next.Id;
    piece.Audio.reset();
    return true;
}

// The synthesiser ends on the thread that made it.
void TSpeechVoice::EndSynthesizer(std::unique_lock<std::mutex> &lock, const QString &name)
{
    std::unique_ptr<ISynthesizer> ending;
    const auto found = synthesizers.find(name);
    if (found != synthesizers.end()) {
        ending = std::move(found->second);
        synthesizers.erase(found);
    }
    lock.unlock();
    ending.reset();
}

// Marks a piece rendered and cuts the silence it ends with to TailMs. What the player
// has already handed over of that silence simply counts as played.
void TSpeechVoice::Finish(TPieceSamples &audio)
{
    audio.Done = true;
    if (audio.Failed || audio.SampleRate <= 0)
        return;
    size_t end = audio.Samples.size();
    while (end > 0 && std::abs(int(audio.Samples[end - 1])) <= SilenceLevel)
        --end;
    end = std::min(audio.Samples.size(), end + size_t(audio.SampleRate) * TailMs / 1000);
    const size_t cut = audio.Samples.size() - end;
    if (cut > 0) {
        audio.Samples.resize(end);
        heldBytes -= qint64(cut * sizeof(qint16));
    }
}

bool TSpeechVoice::Wanted(const TText &text) const
{
    for (const TItem &item : queue)
        if (item.Text.get() == &text)
            return true;
    return std::any_of(ahead.begin(), ahead.end(), [&](const auto &entry) { return entry.get() == &text; });
}

void TSpeechVoice::AbandonUnwanted(const std::vector<std::shared_ptr<TText>> &texts)
{
    for (const auto &text : texts)
        if (text && !Wanted(*text))
            Abandon(*text);
}

// The text is not to be heard: its synthesis stops at its next check, and what it has
// rendered is let go at once, not when the renderer that still holds the text returns
// (on a busy machine, or from a slow synthesis, that may be a while).
void TSpeechVoice::Abandon(TText &text)
{
    text.Abandoned = true;
    for (TPiece &piece : text.Pieces)
        piece.Audio.reset();
}

// Whether a piece may be rendered now: any piece within the memory bound; beyond it only
// one of the text at the head of the queue (or playing), while less than
// HeadReserveSeconds of its text's audio is ahead of what has been played.
bool TSpeechVoice::MayRender(const TText &text, size_t index, bool head) const
{
    if (heldBytes < memoryLimit)
        return true;
    if (!head)
        return false;
    qint64 aheadMs = 0;
    for (size_t i = 0; i < index; ++i) {
        const TPiece &piece = text.Pieces[i];
        if (piece.HandedOver || !piece.Audio || piece.Audio->SampleRate <= 0)
            continue;
        aheadMs += piece.Audio->End() * 1000 / piece.Audio->SampleRate;
    }
    return aheadMs < qint64(HeadReserveSeconds) * 1000;
}

bool TSpeechVoice::FindWork(const QString &name, TWork &work)
{
    const auto search = [&](const std::shared_ptr<TText> &text, bool head) {
        if (text->Abandoned)
            return false;
        for (size_t i = 0; i < text->Pieces.size(); ++i) {
            const TPiece &piece = text->Pieces[i];
            if (piece.Family != name || piece.Audio || piece.HandedOver)
                continue;
            if (!MayRender(*text, i, head))
                return false;
            work = {text, i};
            return true;
        }
        return false;
    };
    // The head of the queue, and the text playing (which may have gone before a stalled
    // head), go on rendering whatever the memory bound: they are what is heard now.
    bool first = true;
    for (const TItem &item : queue) {
        if (search(item.Text, first || item.Started))
            return true;
        first = false;
    }
    for (const auto &text : ahead)
        if (search(text, false))
            return true;
    return false;
}

// The item to play next: the one that has begun; else the first, unless its first
// samples are late by StallMs, when a later one that is ready goes first. nullptr when
// none can play yet; recheck says when to look again for a stalled head.
TSpeechVoice::TItem *TSpeechVoice::NextItem(TClock::time_point now, TClock::time_point &recheck)
{
    if (queue.empty())
        return nullptr;
    const auto ready = [](const TItem &item) {
        for (const TPiece &piece : item.Text->Pieces) {
            if (piece.HandedOver)
                continue;
            if (!piece.Audio)
                return false;
            if (piece.Audio->End() > 0 || (piece.Audio->Done && !piece.Audio->Failed))
                return true;
            if (!piece.Audio->Done)
                return false;
            // Failed: look at the next piece.
        }
        return true;  // nothing left to play: it ends at once
    };
    for (TItem &item : queue)
        if (item.Started)
            return &item;
    TItem &head = queue.front();
    if (ready(head))
        return &head;
    const auto stalledAt = head.Queued + std::chrono::milliseconds(StallMs);
    if (now < stalledAt) {
        recheck = stalledAt;
        return nullptr;
    }
    for (TItem &item : queue)
        if (ready(item))
            return &item;
    return nullptr;
}

void TSpeechVoice::RunPlayer()
{
    RaisePlayerPriority();
    output->Open(OutputRate);
    TPlayhead at;
    std::vector<qint16> chunk;

    std::unique_lock lock(mutex);
    while (TItem *item = WaitForSamples(lock, at)) {
        if (item->Serial != at.Serial) {
            if (item->StartAt && !item->Placed) {
                // Placed, or taken back meanwhile: either way the queue is looked at again.
                Place(lock, item->Serial);
                continue;
            }
            at = {item->Serial, 0, 0};
            item->Started = true;
        }
        const std::shared_ptr<TText> text = item->Text;
        if (at.Piece >= text->Pieces.size()) {
            FinishItem(at, text);
            continue;
        }
        TPiece &piece = text->Pieces[at.Piece];
        const std::shared_ptr<TPieceSamples> audio = piece.Audio;
        if (at.Position >= audio->End()) {
            LetPieceGo(piece, at);
            continue;
        }
        at.Position += HandOver(lock, *audio, at.Position, item->PurgesWhenQueued, chunk);
    }
}

// Waits until the player has something to do: the item to play whose next samples (or
// end) are there. nullptr once the voice stops.
// Waits until the queued text `serial` is due to be placed, then has the output place its
// first sample at the text's moment (less the lead-in before its sound), asking again
// every few milliseconds until it is placed. Returns early when the text is purged or
// taken back. Holds the lock but while it waits and while the output places.
void TSpeechVoice::Place(std::unique_lock<std::mutex> &lock, quint64 serial)
{
    using namespace std::chrono;
    for (;;) {
        TItem *item = FindItem(serial);
        if (stopping || !item || IsPurged(item->PurgesWhenQueued))
            return;
        const TClock::time_point firstSampleAt = *item->StartAt - milliseconds(LeadInMs);
        if (firstSampleAt - TClock::now() > milliseconds(PlaceAheadMs)) {
            wakePlayer.wait_until(lock, firstSampleAt - milliseconds(PlaceAheadMs));
            continue;
        }
        const quint64 purgesWhenQueued = item->PurgesWhenQueued;
        lock.unlock();
        bool placed = true;
        {
            std::lock_guard writeLock(writeMutex);
            if (!IsPurged(purgesWhenQueued))
                placed = output->PlaceNext(duration_cast<nanoseconds>(firstSampleAt - TClock::now()).count());
        }
        lock.lock();
        item = FindItem(serial);
        if (!item)
            return;
        if (placed) {
            item->Placed = true;
            return;
        }
        wakePlayer.wait_for(lock, PlaceRetryInterval);
    }
}

TSpeechVoice::TItem *TSpeechVoice::FindItem(quint64 serial)
{
    const auto found =
        std::find_if(queue.begin(), queue.end(), [&](const TItem &item) { return item.Serial == serial; });
    return found != queue.end() ? &*found : nullptr;
}

TSpeechVoice::TItem *TSpeechVoice::WaitForSamples(std::unique_lock<std::mutex> &lock, const TPlayhead &at)
{
    TItem *item = nullptr;
    TClock::time_point recheck = TClock::time_point::max();
    const auto canPlay = [&] {
        if (stopping)
            return true;
        recheck = TClock::time_point::max();
        item = NextItem(TClock::now(), recheck);
        if (!item)
            return false;
        if (item->Serial != at.Serial)
            return true;
        if (at.Piece >= item->Text->Pieces.size())
            return true;
        const TPiece &piece = item->Text->Pieces[at.Piece];
        return piece.Audio && (piece.Audio->Done || piece.Audio->End() > at.Position);
    };
    while (!canPlay()) {
        if (recheck == TClock::time_point::max())
            wakePlayer.wait(lock);
        else
            wakePlayer.wait_until(lock, recheck);
    }
    return stopping ? nullptr : item;
}

// Every piece of the item handed over: the rest plays from the output's buffer, and the
// item leaves the queue.
void TSpeechVoice::FinishItem(TPlayhead &at, const std::shared_ptr<TText> &text)
{
    const auto found =
        std::find_if(queue.begin(), queue.end(), [&](const TItem &item) { return item.Serial == at.Serial; });
    if (found != queue.end())
        queue.erase(found);
    AbandonUnwanted({text});
    wakeRenderers.notify_all();
}

// The piece is done and wholly handed over (or failed): its audio is let go, and the
// player goes on with the next.
void TSpeechVoice::LetPieceGo(TPiece &piece, TPlayhead &at)
{
    ++at.Piece;
    at.Position = 0;
    piece.HandedOver = true;
    piece.Audio.reset();
    wakeRenderers.notify_all();
}

// Hands the output the next chunk of a piece from `from` on, offering again while it is
// full, without the mutex. Returns how many samples it took; none when the item was
// purged meanwhile (its place no longer counts).
qint64 TSpeechVoice::HandOver(std::unique_lock<std::mutex> &lock, const TPieceSamples &audio, qint64 from,
                              quint64 purgesWhenQueued, std::vector<qint16> &chunk)
{
    const qint64 n = std::min(ChunkSamples, audio.End() - from);
    chunk.assign(audio.Samples.begin() + from, audio.Samples.begin() + from + n);
    lock.unlock();
    qint64 done = 0;
    while (done < n) {
        {
            std::lock_guard writeLock(writeMutex);
            if (IsPurged(purgesWhenQueued))
                break;
            done += output->Write(chunk.data() + done, n - done);
        }
        if (done < n) {
            std::unique_lock waitLock(mutex);
            wakePlayer.wait_for(waitLock, RetryInterval, [&] { return IsPurged(purgesWhenQueued); });
        }
    }
    lock.lock();
    return IsPurged(purgesWhenQueued) ? 0 : done;
}

bool TSpeechVoice::IsPurged(quint64 purgesWhenQueued) const
{
    return stopping || purges != purgesWhenQueued;
}

void TSpeechVoice::SetVolume(quint16 value)
{
    std::lock_guard lock(mutex);
    volume = TSpeechRange::ClampVolume(value);
}

void TSpeechVoice::SetRate(int value)
{
    std::lock_guard lock(mutex);
    rate = TSpeechRange::ClampRate(value);
}

TSpeechVoice::TKey TSpeechVoice::KeyFor(const QString &text, int textVolume, int textRate) const
{
    return {text, textVolume, textRate, family, voice};
}

// A new use of the key's text, cut into pieces.
std::shared_ptr<TSpeechVoice::TText> TSpeechVoice::TextFor(const TKey &key)
{
    auto text = std::make_shared<TText>();
    text->Key = key;
    const TVoiceToken chosen = scriptVoices.Find(key.Family, key.Voice);
    for (const TScriptVoices::TPiece &piece : scriptVoices.Pieces(key.Text, chosen)) {
        if (piece.Voice.Family.isEmpty()) {
            qWarning() << "TSpeechVoice: no installed voice reads this; it is skipped:" << Shown(piece.Text);
            continue;
        }
        text->Pieces.push_back({piece.Text, piece.Voice.Family, piece.Voice.Id, nullptr, false, {}});
    }
    return text;
}

// The first text due next with this key, taken out of the list: it was rendered ahead
// for this use. A new use of the text when none is due.
std::shared_ptr<TSpeechVoice::TText> TSpeechVoice::TakeAhead(const TKey &key)
{
    const auto found = std::find_if(ahead.begin(), ahead.end(), [&](const auto &text) { return text->Key == key; });
    if (found == ahead.end())
        return TextFor(key);
    std::shared_ptr<TText> text = *found;
    ahead.erase(found);
    return text;
}

bool TSpeechVoice::Speak(const QString &text)
{
    return Queue(text, std::nullopt);
}

bool TSpeechVoice::SpeakAt(const QString &text, qint64 inUs)
{
    return Queue(text, TClock::now() + std::chrono::microseconds(inUs));
}

bool TSpeechVoice::Queue(const QString &text, std::optional<TClock::time_point> startAt)
{
    {
        std::lock_guard lock(mutex);
        TItem item;
        // A text rendered ahead is taken into the queue: the player lets its pieces go as
        // they are played, and it is named again if it is due again.
        item.Text = TakeAhead(KeyFor(text, volume, rate));
        if (item.Text->Pieces.empty())
            return true;  // nothing to say: done at once
        // Which voice speaks in place of the chosen one, once for every text spoken.
        for (const TPiece &piece : item.Text->Pieces) {
            if (piece.Family != family || piece.Voice != voice)
                qInfo() << "TSpeechVoice:" << piece.Family << piece.Voice << "reads what"
                        << (voice.isEmpty() ? family : voice) << "cannot:" << Shown(piece.Text);
        }
        item.PurgesWhenQueued = purges;
        item.Serial = ++serials;
        item.Queued = std::max(TClock::now(), startAt.value_or(TClock::time_point::min()));
        item.StartAt = startAt;
        queue.push_back(std::move(item));
    }
    wakeRenderers.notify_all();
    wakePlayer.notify_all();
    return true;
}

void TSpeechVoice::Withdraw()
{
    {
        std::lock_guard lock(mutex);
        const auto taken = [](const TItem &item) { return item.StartAt && !item.Started; };
        for (const TItem &item : queue) {
            // Its speech stays ready: the text is likely named again as due next.
            if (taken(item) && std::find(ahead.begin(), ahead.end(), item.Text) == ahead.end())
                ahead.insert(ahead.begin(), item.Text);
        }
        std::erase_if(queue, taken);
    }
    wakeRenderers.notify_all();
    wakePlayer.notify_all();
}

void TSpeechVoice::Purge()
{
    {
        std::lock_guard lock(mutex);
        std::vector<std::shared_ptr<TText>> dropped;
        for (const TItem &item : queue)
            dropped.push_back(item.Text);
        queue.clear();
        ++purges;
        // A text that had begun playing is rendered again if it is due again.
        for (const auto &text : dropped) {
            if (std::find(ahead.begin(), ahead.end(), text) == ahead.end())
                Abandon(*text);
        }
    }
    wakeRenderers.notify_all();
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
    ISynthesizer *synthesizer = nullptr;
    {
        std::unique_lock lock(mutex);
        WaitAllStarted(lock);
        synthesizer = FindSynthesizer(token.Family);
    }
    if (token.Id.isEmpty() || !synthesizer || !synthesizer->CanSpeak(token.Id))
        return false;
    {
        std::lock_guard lock(mutex);
        family = token.Family;
        voice = token.Id;
        // What is rendered ahead with another voice no longer fits: each text is
        // rendered again with this one, earliest first.
        std::vector<std::shared_ptr<TText>> old;
        old.swap(ahead);
        for (const auto &text : old) {
            TKey key = text->Key;
            key.Family = family;
            key.Voice = voice;
            ahead.push_back(key == text->Key ? text : TextFor(key));
        }
        AbandonUnwanted(old);
    }
    wakeRenderers.notify_all();
    return true;
}

void TSpeechVoice::RenderAhead(const QList<TAheadText> &texts)
{
    {
        std::lock_guard lock(mutex);
        std::vector<std::shared_ptr<TText>> old;
        old.swap(ahead);
        for (const TAheadText &text : texts) {
            const TKey key =
                KeyFor(text.Text, TSpeechRange::ClampVolume(text.Volume), TSpeechRange::ClampRate(text.Rate));
            // Each entry of the old list serves one of the new: a text named twice is
            // rendered twice.
            const auto found = std::find_if(old.begin(), old.end(), [&](const auto &t) { return t && t->Key == key; });
            std::shared_ptr<TText> entry = found != old.end() ? std::move(*found) : TextFor(key);
            if (!entry->Pieces.empty())
                ahead.push_back(std::move(entry));
        }
        AbandonUnwanted(old);
    }
    wakeRenderers.notify_all();
}

void TSpeechVoice::SetCatalog(const QList<TVoiceToken> &voices)
{
    std::unique_lock lock(mutex);
    WaitAllStarted(lock);
    QList<TVoiceToken> usable;
    for (const TVoiceToken &token : voices)
        if (synthesizers.count(token.Family) > 0)
            usable.append(token);
    scriptVoices = TScriptVoices(usable);
}

void TSpeechVoice::SetMemoryLimit(qint64 bytes)
{
    {
        std::lock_guard lock(mutex);
        memoryLimit = bytes;
    }
    wakeRenderers.notify_all();
}

int TSpeechVoice::AheadReady()
{
    std::lock_guard lock(mutex);
    return int(std::count_if(ahead.begin(), ahead.end(), [](const auto &text) {
        return std::all_of(text->Pieces.begin(), text->Pieces.end(),
                           [](const TPiece &piece) { return piece.Audio && piece.Audio->Done; });
    }));
}
