#include "TSpeechVoice.h"

#include "speech/TSpeechRange.h"
#include "speech/TextCut.h"
#include "voice/TRenderSink.h"

#include <QDebug>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

namespace {

// A text as a log line names it: its first 60 characters or so.
QString Shown(const QString &text)
{
    return TextCut::Shortened(text, 61);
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

TSpeechVoice::TSpeechVoice(std::unique_ptr<IAudioOutput> output, std::vector<TFamily> families,
                           std::shared_ptr<IAudioClock> clock)
    : output(std::move(output))
    , families(std::move(families))
    , clock(std::move(clock))
    , player(queue, *this->output, this->clock)
{
    if (!this->families.empty())
        family = this->families.front().Name;
    for (size_t i = 0; i < this->families.size(); ++i)
        renderers.emplace_back([this, i] { RunFamily(i); });
    player.Start();
}

TSpeechVoice::~TSpeechVoice()
{
    Purge();
    {
        std::lock_guard lock(queue.Mutex());
        queue.Stop();
    }
    queue.WakeAll();
    for (std::thread &thread : renderers)
        thread.join();
    player.Join();
}

bool TSpeechVoice::WaitStarted()
{
    std::unique_lock lock(queue.Mutex());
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
    std::lock_guard lock(queue.Mutex());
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
    std::unique_lock lock(queue.Mutex());
    TWork work;
    while (synthesizer) {
        queue.RenderersWake().wait(lock, [&] { return queue.Stopping() || queue.FindWork(own.Name, work); });
        if (queue.Stopping())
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
        std::lock_guard lock(queue.Mutex());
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

// Renders one piece into its own samples, without the lock while the synthesiser works,
// and marks it done (or failed) for the player. A piece that failed or hung before any
// sample came goes to the next family that reads it.
void TSpeechVoice::RenderPiece(std::unique_lock<std::mutex> &lock, ISynthesizer &synthesizer, const TWork &work)
{
    TPiece &piece = work.Text->Pieces[work.Piece];
    auto audio = queue.NewSamples();
    piece.Audio = audio;
    const ISynthesizer::TRequest request{piece.Voice, piece.Text, work.Text->Key.Rate};
    const qint64 hangLimit = hangLimitMs.load() + qint64(HangPerCharacterMs) * request.Text.size();
    lock.unlock();
    TRenderSink sink(queue, work.Text, audio, hangLimit * 1'000'000, *clock);
    const bool rendered = synthesizer.Render(request, sink);
    const bool hung = sink.Hung();
    const bool abandoned = sink.Cancelled() && !hung;
    if (rendered && !abandoned && !hung)
        sink.Flush();
    lock.lock();
    if ((!rendered || hung) && !abandoned) {
        const QString why =
            hung ? QStringLiteral("delivered nothing for %1 ms").arg(hangLimit) : QStringLiteral("failed");
        if (audio->End() == 0 && fallback.HandOn(piece, why)) {
            queue.RenderersWake().notify_all();
            return;
        }
        qWarning() << "TSpeechVoice: the synthesiser" << piece.Family << (hung ? "hung" : "failed")
                   << "and no other voice reads this; the piece is skipped:" << Shown(request.Text);
    }
    sink.Finish(!rendered || hung);
    queue.WakeAll();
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

void TSpeechVoice::SetVolume(quint16 value)
{
    std::lock_guard lock(queue.Mutex());
    volume = TSpeechRange::ClampVolume(value);
}

void TSpeechVoice::SetRate(int value)
{
    std::lock_guard lock(queue.Mutex());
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

bool TSpeechVoice::Speak(const QString &text)
{
    return Queue(text, std::nullopt);
}

bool TSpeechVoice::SpeakAt(const QString &text, qint64 inUs)
{
    return Queue(text, clock->NowNs() + inUs * 1000);
}

bool TSpeechVoice::Queue(const QString &text, std::optional<qint64> startAtNs)
{
    {
        std::lock_guard lock(queue.Mutex());
        // A text rendered ahead is taken into the queue: the player lets its pieces go as
        // they are played, and it is named again if it is due again.
        const TKey key = KeyFor(text, volume, rate);
        std::shared_ptr<TText> taken = queue.TakeAhead(key);
        if (!taken)
            taken = TextFor(key);
        if (taken->Pieces.empty())
            return true;  // nothing to say: done at once
        // Which voice speaks in place of the chosen one, once for every text spoken.
        for (const TPiece &piece : taken->Pieces) {
            if (piece.Family != family || piece.Voice != voice)
                qInfo() << "TSpeechVoice:" << piece.Family << piece.Voice << "reads what"
                        << (voice.isEmpty() ? family : voice) << "cannot:" << Shown(piece.Text);
        }
        queue.Push(std::move(taken), clock->NowNs(), startAtNs);
    }
    queue.WakeAll();
    return true;
}

void TSpeechVoice::Withdraw()
{
    {
        std::lock_guard lock(queue.Mutex());
        queue.Withdraw();
    }
    queue.WakeAll();
}

void TSpeechVoice::Purge()
{
    {
        std::lock_guard lock(queue.Mutex());
        queue.Purge();
    }
    queue.WakeAll();
    player.Discard();
}

bool TSpeechVoice::IsSpeaking()
{
    {
        std::lock_guard lock(queue.Mutex());
        if (!queue.IsEmpty())
            return true;
    }
    return player.IsPlaying();
}

bool TSpeechVoice::SetVoice(const TVoiceToken &token)
{
    ISynthesizer *synthesizer = nullptr;
    {
        std::unique_lock lock(queue.Mutex());
        WaitAllStarted(lock);
        synthesizer = FindSynthesizer(token.Family);
    }
    if (token.Id.isEmpty() || !synthesizer || !synthesizer->CanSpeak(token.Id))
        return false;
    {
        std::lock_guard lock(queue.Mutex());
        family = token.Family;
        voice = token.Id;
        // What is rendered ahead with another voice no longer fits: each text is
        // rendered again with this one, earliest first.
        const std::vector<std::shared_ptr<TText>> old = queue.TakeAheadList();
        std::vector<std::shared_ptr<TText>> renewed;
        for (const auto &text : old) {
            TKey key = text->Key;
            key.Family = family;
            key.Voice = voice;
            renewed.push_back(key == text->Key ? text : TextFor(key));
        }
        queue.SetAhead(std::move(renewed));
        queue.AbandonUnwanted(old);
    }
    queue.RenderersWake().notify_all();
    return true;
}

void TSpeechVoice::RenderAhead(const QList<TAheadText> &texts)
{
    {
        std::lock_guard lock(queue.Mutex());
        std::vector<std::shared_ptr<TText>> old = queue.TakeAheadList();
        std::vector<std::shared_ptr<TText>> next;
        for (const TAheadText &text : texts) {
            const TKey key =
                KeyFor(text.Text, TSpeechRange::ClampVolume(text.Volume), TSpeechRange::ClampRate(text.Rate));
            // Each entry of the old list serves one of the new: a text named twice is
            // rendered twice.
            const auto found = std::find_if(old.begin(), old.end(), [&](const auto &t) { return t && t->Key == key; });
            std::shared_ptr<TText> entry = found != old.end() ? std::move(*found) : TextFor(key);
            if (!entry->Pieces.empty())
                next.push_back(std::move(entry));
        }
        queue.SetAhead(std::move(next));
        queue.AbandonUnwanted(old);
    }
    queue.RenderersWake().notify_all();
}

void TSpeechVoice::SetCatalog(const QList<TVoiceToken> &voices)
{
    std::unique_lock lock(queue.Mutex());
    WaitAllStarted(lock);
    QList<TVoiceToken> usable;
    std::set<QString> started;
    for (const auto &[name, synthesizer] : synthesizers)
        started.insert(name);
    for (const TVoiceToken &token : voices)
        if (started.count(token.Family) > 0)
            usable.append(token);
    scriptVoices = TScriptVoices(usable);
    fallback.SetVoices(scriptVoices, std::move(started));
}

void TSpeechVoice::SetMemoryLimit(qint64 bytes)
{
    {
        std::lock_guard lock(queue.Mutex());
        queue.SetMemoryLimit(bytes);
    }
    queue.RenderersWake().notify_all();
}

int TSpeechVoice::AheadReady()
{
    std::lock_guard lock(queue.Mutex());
    return queue.AheadReady();
}

int TSpeechVoice::Queued()
{
    std::lock_guard lock(queue.Mutex());
    return queue.Size();
}

void TSpeechVoice::ClockMoved()
{
    // Taking the lock first makes sure the player is either before its look at the
    // clock or waiting, so the wake-up is not lost.
    {
        std::lock_guard lock(queue.Mutex());
    }
    queue.WakeAll();
}
