#include "TEspeakVoice.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <espeak-ng/espeak_ng.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

#include "TVoiceToken.h"

namespace {

// Length of the chunks espeak-ng hands over. Short chunks make the first samples of a
// text arrive within a fraction of a millisecond of the start of synthesis.
constexpr int ChunkMs = 20;
// How long the worker waits before offering samples again to a full output.
constexpr auto RetryInterval = std::chrono::milliseconds(5);

// Volume 0..100 is applied by scaling the samples: sample * volume / 100. espeak-ng's own
// amplitude (espeakVOLUME) stays at 100, its normal full volume, where its peaks reach
// -0.3 to -2.5 dBFS without clipping (above 100 it compresses and clips). Its amplitude
// is not proportional at low values; measured RMS relative to amplitude 100 on a
// 15-word announcement:
//   amplitude  1: 0 (silent)    2: 0.011   5: 0.026   10: 0.078   20: 0.192
//   amplitude 50: 0.486        70: 0.685  90: 0.891
// Scaling the samples instead makes 50 exactly half of 100 and 10 exactly a tenth.
constexpr int EspeakAmplitude = 100;

// Rate -10..10 maps to words per minute exponentially: 175 * 3^(rate / 10), so 0 is
// espeak-ng's normal speed (espeakRATE_NORMAL), +10 three times it (525) and -10 a third
// (58), each step about 11.6% faster than the one below. The result is clamped to
// espeakRATE_MINIMUM (80): espeak-ng speaks no slower than that, a text takes just as
// long at 20 to 80 wpm, so -8..-10 all give 80. Above espeakRATE_MAXIMUM (450) this
// espeak-ng build speeds up further through libsonic, so 525 is honoured.
// Measured durations of a 15-word announcement, relative to rate 0 (4.69 s):
//   rate -10: 2.07x as long (80 wpm)   -5: 1.73x   +5: 0.58x   +10: 0.34x (2.9 times as fast)
constexpr double RateBase = 3.0;
constexpr int MinimumWordsPerMinute = espeakRATE_MINIMUM;

int WordsPerMinute(int rate)
{
    rate = std::clamp(rate, -10, 10);
    const double wpm = espeakRATE_NORMAL * std::pow(RateBase, rate / 10.0);
    return std::max(MinimumWordsPerMinute, int(std::lround(wpm)));
}

bool IsNonCharacter(char32_t codePoint)
{
    return (codePoint & 0xFFFE) == 0xFFFE || (codePoint >= 0xFDD0 && codePoint <= 0xFDEF);
}

// Plain text as espeak-ng gets it: valid UTF-8 without NUL (which would cut the text),
// other control characters, unpaired surrogates or noncharacters, each replaced by a
// space. Line breaks and tabs stay. Angle brackets and everything else stay as they are:
// the text is never read as markup.
QByteArray ToSpeechText(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const QChar low = text.at(i + 1);
            ++i;
            if (IsNonCharacter(QChar::surrogateToUcs4(c, low))) {
                clean += QLatin1Char(' ');
            } else {
                clean += c;
                clean += low;
            }
            continue;
        }
        const char16_t u = c.unicode();
        const bool control = (u < 0x20 && u != u'\n' && u != u'\t') || (u >= 0x7F && u <= 0x9F);
        if (control || c.isSurrogate() || IsNonCharacter(u))
            clean += QLatin1Char(' ');
        else
            clean += c;
    }
    return clean.toUtf8();
}

void ScaleSamples(const short *in, int count, int volume, std::vector<qint16> &out)
{
    out.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        out[size_t(i)] = qint16(int(in[i]) * volume / 100);
}

// One voice per process, see the class comment.
std::atomic<bool> espeakInUse{false};

// espeak-ng's synthesis callback runs on the thread that called espeak_ng_Synthesize,
// which is always the worker; the worker points this at its own handler.
thread_local std::function<bool(const short *, int)> sampleHandler;

int SynthCallback(short *wav, int count, espeak_EVENT *)
{
    // 0 continues the synthesis, 1 aborts it.
    return sampleHandler && sampleHandler(wav, count) ? 0 : 1;
}

QByteArray FileName(const char *identifier)
{
    const QByteArray id(identifier);
    return id.mid(id.lastIndexOf('/') + 1);
}

}  // namespace

std::unique_ptr<TEspeakVoice> TEspeakVoice::Create(std::unique_ptr<IAudioOutput> output,
                                                   const QString &dataPath)
{
    if (!output)
        return nullptr;
    bool expected = false;
    if (!espeakInUse.compare_exchange_strong(expected, true)) {
        qWarning("TEspeakVoice: espeak-ng is already in use by another voice");
        return nullptr;
    }
    std::unique_ptr<TEspeakVoice> voice(new TEspeakVoice(std::move(output)));
    if (!voice->Start(dataPath))
        return nullptr;
    return voice;
}

TEspeakVoice::TEspeakVoice(std::unique_ptr<IAudioOutput> output)
    : output(std::move(output))
    , voice(ESPEAKNG_DEFAULT_VOICE)
{
}

TEspeakVoice::~TEspeakVoice()
{
    if (worker.joinable()) {
        Purge();
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        worker.join();
    }
    espeakInUse = false;
}

std::function<std::unique_ptr<ISpeechVoice>()> TEspeakVoice::CreateInBackground(std::unique_ptr<IAudioOutput> output,
                                                                                 const QString &dataPath)
{
    struct TPending
    {
        std::unique_ptr<TEspeakVoice> voice;
        std::future<bool> started;
    };
    auto pending = std::make_shared<TPending>();
    bool expected = false;
    if (output && espeakInUse.compare_exchange_strong(expected, true)) {
        pending->voice.reset(new TEspeakVoice(std::move(output)));
        pending->started = pending->voice->StartWorker(dataPath);
    }
    return [pending]() -> std::unique_ptr<ISpeechVoice> {
        if (!pending->voice || !pending->started.valid() || !pending->started.get()) {
            pending->voice.reset();
            return nullptr;
        }
        return std::move(pending->voice);
    };
}

std::future<bool> TEspeakVoice::StartWorker(const QString &dataPath)
{
    std::promise<bool> started;
    std::future<bool> result = started.get_future();
    worker = std::thread([this, dataPath, started = std::move(started)]() mutable {
        Run(dataPath, std::move(started));
    });
    return result;
}

bool TEspeakVoice::Start(const QString &dataPath)
{
    return StartWorker(dataPath).get();
}

void TEspeakVoice::Run(const QString &dataPath, std::promise<bool> started)
{
    sampleHandler = nullptr;
    const bool ok = InitializeEspeak(dataPath) && output->Open(sampleRate);
    started.set_value(ok);
    if (!ok)
        return;

    for (;;) {
        TItem item;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            if (stopping)
                break;
            item = std::move(queue.front());
            queue.pop_front();
            busy = true;
            busyGeneration = item.Generation;
        }
        Synthesize(item);
        std::lock_guard lock(mutex);
        busy = false;
    }
    sampleHandler = nullptr;
}

bool TEspeakVoice::InitializeEspeak(const QString &dataPath)
{
    // espeak-ng quietly falls back to the installed data when the folder it is given does
    // not exist; a folder asked for by name must be the one used.
    const QString path = dataPath.isEmpty() ? qEnvironmentVariable("ESPEAK_DATA_PATH") : dataPath;
    if (!path.isEmpty() && !QFileInfo(path).isDir()) {
        qWarning() << "TEspeakVoice: no espeak-ng data folder at" << path;
        return false;
    }
    const QByteArray encodedPath = QFile::encodeName(path);
    espeak_ng_InitializePath(path.isEmpty() ? nullptr : encodedPath.constData());

    espeak_ng_ERROR_CONTEXT context = nullptr;
    espeak_ng_STATUS status = espeak_ng_Initialize(&context);
    if (status == ENS_OK)
        status = espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, ChunkMs, nullptr);
    if (status == ENS_OK)
        status = espeak_ng_SetVoiceByName(ESPEAKNG_DEFAULT_VOICE);
    if (status != ENS_OK) {
        char message[512];
        espeak_ng_GetStatusCodeMessage(status, message, sizeof message);
        qWarning("TEspeakVoice: espeak-ng cannot start: %s", message);
        espeak_ng_ClearErrorContext(&context);
        return false;
    }
    espeak_SetSynthCallback(SynthCallback);
    sampleRate = espeak_ng_GetSampleRate();
    appliedVoice = ESPEAKNG_DEFAULT_VOICE;
    const char *folder = nullptr;
    espeak_Info(&folder);
    dataFolder = folder ? QFile::decodeName(folder) : QString();

    // The voices SetVoice accepts, gathered now because asking espeak-ng later would
    // mean touching its state while the worker synthesises. Where two voices share a
    // name the first listed wins: the list is walked backwards and later keys replace.
    std::vector<const espeak_VOICE *> listed;
    for (const espeak_VOICE **v = espeak_ListVoices(nullptr); v && *v; ++v)
        listed.push_back(*v);
    for (auto v = listed.rbegin(); v != listed.rend(); ++v) {
        const QByteArray identifier((*v)->identifier);
        for (const QByteArray &key : {QByteArray((*v)->name), identifier, FileName((*v)->identifier)})
            voiceIdentifiers.insert(key.toLower(), identifier);
    }
    espeak_VOICE variants{};
    variants.languages = "variant";
    for (const espeak_VOICE **v = espeak_ListVoices(&variants); v && *v; ++v)
        variantNames.insert(FileName((*v)->identifier));
    return sampleRate > 0;
}

void TEspeakVoice::Synthesize(const TItem &item)
{
    if (IsAborted(item.Generation))
        return;
    if (item.Voice != appliedVoice) {
        // The files are looked at again: they may have gone since SetVoice looked, and
        // espeak-ng then still reports success while it falls back to settings without a
        // phoneme table or dictionary, which speak silence.
        const bool present = VoiceFilesPresent(item.Voice);
        if (present && espeak_ng_SetVoiceByName(item.Voice.constData()) == ENS_OK) {
            appliedVoice = item.Voice;
        } else {
            // The voice that spoke last stays (loaded again when a failed load may have
            // changed espeak-ng's state), and later texts ask for it instead.
            qWarning() << "TEspeakVoice: cannot load voice" << item.Voice << "; keeping" << appliedVoice;
            if (present)
                espeak_ng_SetVoiceByName(appliedVoice.constData());
            std::lock_guard lock(mutex);
            if (voice == item.Voice)
                voice = appliedVoice;
            for (TItem &queued : queue) {
                if (queued.Voice == item.Voice)
                    queued.Voice = appliedVoice;
            }
        }
    }
    espeak_ng_SetParameter(espeakRATE, item.WordsPerMinute, 0);
    espeak_ng_SetParameter(espeakVOLUME, EspeakAmplitude, 0);

    sampleHandler = [this, &item](const short *samples, int count) {
        return PlaySamples(samples, count, item);
    };
    espeak_ng_Synthesize(item.Text.constData(), size_t(item.Text.size()) + 1, 0, POS_CHARACTER, 0,
                         espeakCHARS_UTF8, nullptr, nullptr);
    sampleHandler = nullptr;
}

// Passes one chunk to the output, waiting while the output is full. False aborts the
// synthesis: the text was purged or the voice is closing.
bool TEspeakVoice::PlaySamples(const short *samples, int count, const TItem &item)
{
    if (IsAborted(item.Generation))
        return false;
    if (!samples || count <= 0)
        return true;  // no samples, or the end of the text
    ScaleSamples(samples, count, item.Volume, scaled);
    qint64 done = 0;
    for (;;) {
        {
            std::lock_guard writeLock(writeMutex);
            if (IsAborted(item.Generation))
                return false;
            done += output->Write(scaled.data() + done, count - done);
        }
        if (done >= count)
            return true;
        std::unique_lock lock(mutex);
        wake.wait_for(lock, RetryInterval, [this, &item] { return IsAborted(item.Generation); });
    }
}

bool TEspeakVoice::IsAborted(quint64 itemGeneration) const
{
    return generation.load() != itemGeneration || stopping;
}

void TEspeakVoice::SetVolume(quint16 value)
{
    std::lock_guard lock(mutex);
    volume = std::min<int>(value, 100);
}

void TEspeakVoice::SetRate(int value)
{
    std::lock_guard lock(mutex);
    rate = std::clamp(value, -10, 10);
}

bool TEspeakVoice::Speak(const QString &text)
{
    QByteArray utf8 = ToSpeechText(text);
    if (utf8.trimmed().isEmpty())
        return true;  // nothing to say: done at once
    {
        std::lock_guard lock(mutex);
        queue.push_back({std::move(utf8), volume, WordsPerMinute(rate), voice, generation.load()});
    }
    wake.notify_all();
    return true;
}

void TEspeakVoice::Purge()
{
    {
        std::lock_guard lock(mutex);
        queue.clear();
        ++generation;
    }
    wake.notify_all();
    std::lock_guard writeLock(writeMutex);
    output->Discard();
}

bool TEspeakVoice::IsSpeaking()
{
    {
        std::lock_guard lock(mutex);
        if (!queue.empty() || (busy && busyGeneration == generation.load()))
            return true;
    }
    return output->IsPlaying();
}

bool TEspeakVoice::SetVoice(const TVoiceToken &token)
{
    const QByteArray id = token.Id.toUtf8();
    if (!IsKnownVoice(id) || !VoiceFilesPresent(id))
        return false;
    std::lock_guard lock(mutex);
    voice = id;
    return true;
}

bool TEspeakVoice::IsKnownVoice(const QByteArray &id) const
{
    const qsizetype plus = id.indexOf('+');
    const QByteArray base = plus < 0 ? id : id.left(plus);
    if (base.isEmpty() || !voiceIdentifiers.contains(base.toLower()))
        return false;
    return plus < 0 || variantNames.contains(id.mid(plus + 1));
}

// Whether the files espeak-ng reads to load the voice are still in the data folder: the
// voice file (under lang/ or voices/), the dictionary it names and the variant file.
// espeak-ng takes the dictionary from a "dictionary" line, or else from the first
// "language" line, up to its first "-" ("language en-us" reads en_dict).
bool TEspeakVoice::VoiceFilesPresent(const QByteArray &id) const
{
    const qsizetype plus = id.indexOf('+');
    const QString identifier = QString::fromUtf8(voiceIdentifiers.value((plus < 0 ? id : id.left(plus)).toLower()));
    const QDir data(dataFolder);
    QFile voiceFile(data.filePath(QStringLiteral("lang/") + identifier));
    if (!QFileInfo(voiceFile).isFile())
        voiceFile.setFileName(data.filePath(QStringLiteral("voices/") + identifier));
    if (!QFileInfo(voiceFile).isFile() || !voiceFile.open(QIODevice::ReadOnly))
        return false;

    QByteArray language;
    QByteArray dictionary;
    while (!voiceFile.atEnd()) {
        const QList<QByteArray> words = voiceFile.readLine().simplified().split(' ');
        if (words.size() < 2)
            continue;
        if (words[0] == "language" && language.isEmpty())
            language = words[1].left(words[1].indexOf('-') < 0 ? words[1].size() : words[1].indexOf('-'));
        else if (words[0] == "dictionary")
            dictionary = words[1];
    }
    if (dictionary.isEmpty())
        dictionary = language;
    if (!dictionary.isEmpty() && !QFileInfo(data.filePath(QString::fromUtf8(dictionary + "_dict"))).isFile())
        return false;
    return plus < 0 || QFileInfo(data.filePath(QStringLiteral("voices/!v/") + QString::fromUtf8(id.mid(plus + 1)))).isFile();
}
