#include "TEspeakSynthesizer.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <espeak-ng/espeak_ng.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>

#include "speech/TSpeechRange.h"
#include "synth/espeak/TEspeakVoiceFile.h"
#include "voice/TTextCleaning.h"

// espeak-ng 1.51 opens an audio device through libpcaudio whenever its output is set up,
// even in synchronous mode, where it only hands its samples to the callback: it connects
// to the sound server and waits, without any time limit, for a playback stream it never
// uses. A server that takes the connection and never answers so held the voice, and the
// window waiting for it, for ever. Every sample goes through the voice's own output
// instead, so the program provides libpcaudio's entry point itself and gives espeak-ng
// no device; libpcaudio's other calls all accept the null it then holds. The program's
// own definition comes before the library's when espeak-ng's reference is bound.
extern "C" struct audio_object *create_audio_device_object(const char *, const char *, const char *)
{
    return nullptr;
}

namespace {

// Length of the chunks espeak-ng hands over. Short chunks make the first samples of a
// text arrive within a fraction of a millisecond of the start of synthesis.
constexpr int ChunkMs = 20;

// Volume 0..100 is applied by the voice, scaling the samples: sample * volume / 100. espeak-ng's own
// amplitude (espeakVOLUME) stays at 100, its normal full volume, where its peaks reach
// -0.3 to -2.5 dBFS without clipping (above 100 it compresses and clips). Its amplitude
// is not proportional at low values; measured RMS relative to amplitude 100 on a
// 15-word announcement:
//   amplitude  1: 0 (silent)    2: 0.011   5: 0.026   10: 0.078   20: 0.192
//   amplitude 50: 0.486        70: 0.685  90: 0.891
// Scaling the samples instead makes 50 exactly half of 100 and 10 exactly a tenth.
constexpr int EspeakAmplitude = 100;

// Rate -10..10 makes a text 2.5^(-rate / 10) times as long as at rate 0: 2.5 times at
// -10, 0.4 times at +10, each step about 9.6% faster than the one below, as with the
// other synthesiser families. espeak-ng's length is close to inversely proportional to
// its words per minute, so the rate maps to 175 * 2.5^(rate / 10) wpm: 0 is espeak-ng's
// normal speed (espeakRATE_NORMAL) and +10 is 438 wpm, below espeakRATE_MAXIMUM (450),
// above which this build would switch to libsonic. Below espeakRATE_MINIMUM (80)
// espeak-ng speaks no slower (a text takes as long at 20 as at 80 wpm, and SSML's
// prosody rate stops there too), and 1.51 has no other setting that slows the voice
// itself, so -9 and -10, which would need 77 and 70 wpm, speak at 80 wpm with pauses
// between words (espeakWORDGAP, in 10 ms at normal speed) making up the rest: 1 at -9,
// 3 at -10. A text without spaces between its words
// (Japanese) is lengthened by those pauses only where it has spaces.
// Measured lengths relative to rate 0, leading and trailing silence cut, average of
// three English sentences (6, 7 and 17 words) with en-us:
//   rate    -10   -9   -8   -7   -6   -5   -4   -3   -2   -1    0
//   wpm      80   80   84   92  101  111  121  133  146  160  175
//   length 2.47 2.32 2.08 1.90 1.74 1.58 1.45 1.32 1.20 1.09 1.00
//   rate      1    2    3    4    5    6    7    8    9   10
//   wpm     192  210  230  252  277  303  332  364  399  438
//   length 0.92 0.83 0.76 0.70 0.63 0.58 0.52 0.48 0.44 0.41
// Before, with 175 * 3^(rate / 10) wpm and no pauses: -10, -9 and -8 all 2.08 (80 wpm),
// +10 (525 wpm, through libsonic) about 0.34.
constexpr int MinimumWordsPerMinute = espeakRATE_MINIMUM;
// The pause between words (espeakWORDGAP) at rates -10 and -9; none above.
constexpr int SlowestWordGaps[] = {3, 1};

// One synthesiser per process, see the class comment.
std::atomic<bool> espeakInUse{false};

// espeak-ng's synthesis callback runs on the thread that called espeak_ng_Synthesize,
// which is always the rendering thread; Render points this at its sink.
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

std::unique_ptr<TEspeakSynthesizer> TEspeakSynthesizer::Create(const QString &dataPath, TReading japanese)
{
    bool expected = false;
    if (!espeakInUse.compare_exchange_strong(expected, true)) {
        qWarning("TEspeakSynthesizer: espeak-ng is already in use");
        return nullptr;
    }
    std::unique_ptr<TEspeakSynthesizer> synthesizer(new TEspeakSynthesizer);
    synthesizer->japanese = std::move(japanese);
    if (!synthesizer->Initialize(dataPath))
        return nullptr;
    return synthesizer;
}

TEspeakSynthesizer::~TEspeakSynthesizer()
{
    sampleHandler = nullptr;
    espeakInUse = false;
}

int TEspeakSynthesizer::WordsPerMinute(int rate)
{
    const double wpm = espeakRATE_NORMAL / TSpeechRange::LengthFactor(rate);
    return std::max(MinimumWordsPerMinute, int(std::lround(wpm)));
}

int TEspeakSynthesizer::WordGap(int rate)
{
    const int slowest = TSpeechRange::ClampRate(rate) - TSpeechRange::MinRate;
    return slowest < int(std::size(SlowestWordGaps)) ? SlowestWordGaps[slowest] : 0;
}

bool TEspeakSynthesizer::CanSpeak(const QString &voice)
{
    const QByteArray id = voice.toUtf8();
    return voice.isEmpty() || (IsKnownVoice(id) && VoiceFilesPresent(id));
}

bool TEspeakSynthesizer::Render(const TRequest &request, ISampleSink &sink)
{
    const QByteArray wanted = request.Voice.isEmpty() ? QByteArray(ESPEAKNG_DEFAULT_VOICE) : request.Voice.toUtf8();
    if (wanted != appliedVoice) {
        // The files are looked at again: they may have gone since CanSpeak looked, and
        // espeak-ng then still reports success while it falls back to settings without a
        // phoneme table or dictionary, which speak silence.
        const bool present = request.Voice.isEmpty() || VoiceFilesPresent(wanted);
        if (present && espeak_ng_SetVoiceByName(wanted.constData()) == ENS_OK) {
            appliedVoice = wanted;
        } else {
            // The voice that spoke last stays (loaded again when a failed load may have
            // changed espeak-ng's state).
            qWarning() << "TEspeakSynthesizer: cannot load voice" << wanted << "; keeping" << appliedVoice;
            if (present)
                espeak_ng_SetVoiceByName(appliedVoice.constData());
        }
    }
    QString text = request.Text;
    if (japanese && IsJapanese(appliedVoice))
        text = japanese(text);
    const QString clean = TTextCleaning::ForEspeak(text);
    if (TTextCleaning::NothingToSay(clean))
        return true;
    const QByteArray utf8 = clean.toUtf8();

    if (!sink.Begin(sampleRate))
        return true;
    espeak_ng_SetParameter(espeakRATE, WordsPerMinute(request.Rate), 0);
    espeak_ng_SetParameter(espeakWORDGAP, WordGap(request.Rate), 0);
    espeak_ng_SetParameter(espeakVOLUME, EspeakAmplitude, 0);
    // A sink that says stop ends the synthesis early, which espeak-ng reports as a
    // failure and the contract counts as success.
    bool stopped = false;
    sampleHandler = [&sink, &stopped](const short *samples, int count) {
        if (sink.Cancelled()) {
            stopped = true;
            return false;
        }
        if (!samples || count <= 0)
            return true;  // no samples, or the end of the text
        stopped = !sink.Write(samples, count);
        return !stopped;
    };
    const espeak_ng_STATUS status = espeak_ng_Synthesize(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0,
                                                         espeakCHARS_UTF8, nullptr, nullptr);
    sampleHandler = nullptr;
    return status == ENS_OK || stopped || sink.Cancelled();
}

// espeak-ng's Japanese voice: its identifier ends in "ja" ("jpx/ja").
bool TEspeakSynthesizer::IsJapanese(const QByteArray &id) const
{
    const qsizetype plus = id.indexOf('+');
    const QByteArray identifier = voiceIdentifiers.value((plus < 0 ? id : id.left(plus)).toLower());
    return FileName(identifier.constData()).toLower() == "ja";
}

bool TEspeakSynthesizer::Initialize(const QString &dataPath)
{
    // espeak-ng quietly falls back to the installed data when the folder it is given does
    // not exist; a folder asked for by name must be the one used.
    const QString path = dataPath.isEmpty() ? qEnvironmentVariable("ESPEAK_DATA_PATH") : dataPath;
    if (!path.isEmpty() && !QFileInfo(path).isDir()) {
        qWarning() << "TEspeakSynthesizer: no espeak-ng data folder at" << path;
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
        qWarning("TEspeakSynthesizer: espeak-ng cannot start: %s", message);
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

bool TEspeakSynthesizer::IsKnownVoice(const QByteArray &id) const
{
    const qsizetype plus = id.indexOf('+');
    const QByteArray base = plus < 0 ? id : id.left(plus);
    if (base.isEmpty() || !voiceIdentifiers.contains(base.toLower()))
        return false;
    return plus < 0 || variantNames.contains(id.mid(plus + 1));
}

// Whether the files espeak-ng reads to load the voice are still in the data folder: the
// voice file (under lang/ or voices/), the dictionary it names (TEspeakVoiceFile reads
// which) and the variant file.
bool TEspeakSynthesizer::VoiceFilesPresent(const QByteArray &id) const
{
    const qsizetype plus = id.indexOf('+');
    const QString identifier = QString::fromUtf8(voiceIdentifiers.value((plus < 0 ? id : id.left(plus)).toLower()));
    const QDir data(dataFolder);
    QString voicePath = data.filePath(QStringLiteral("lang/") + identifier);
    if (!QFileInfo(voicePath).isFile())
        voicePath = data.filePath(QStringLiteral("voices/") + identifier);
    const std::optional<TEspeakVoiceFile> voiceFile =
        QFileInfo(voicePath).isFile() ? TEspeakVoiceFile::Read(voicePath) : std::nullopt;
    if (!voiceFile)
        return false;
    const QByteArray &dictionary = voiceFile->Dictionary;
    if (!dictionary.isEmpty() && !QFileInfo(data.filePath(QString::fromUtf8(dictionary + "_dict"))).isFile())
        return false;
    return plus < 0
           || QFileInfo(data.filePath(QStringLiteral("voices/!v/") + QString::fromUtf8(id.mid(plus + 1)))).isFile();
}
