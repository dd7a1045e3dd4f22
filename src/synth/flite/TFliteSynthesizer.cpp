#include "TFliteSynthesizer.h"

#include <flite/flite.h>

#include "speech/TSpeechRange.h"
#include "synth/flite/FliteVoiceNames.h"
#include "voice/TTextCleaning.h"

#include <array>
#include <atomic>
#include <csetjmp>
#include <mutex>

// The voices' register functions: each lives in its own library and has no header.
// Calling one again returns the voice it made the first time.
extern "C" {
cst_voice *register_cmu_us_slt(const char *voxdir);
cst_voice *register_cmu_us_rms(const char *voxdir);
cst_voice *register_cmu_us_awb(const char *voxdir);
cst_voice *register_cmu_us_kal16(const char *voxdir);
cst_voice *register_cmu_us_kal(const char *voxdir);
// Flite's error hook: when set, a fatal Flite error jumps there instead of exiting.
extern jmp_buf *cst_errjmp;
}

namespace {

// The register function of each voice, in the order of FliteVoiceNames.
const std::array<cst_voice *(*)(const char *), FliteVoiceNames.size()> Registers = {
    register_cmu_us_slt, register_cmu_us_rms, register_cmu_us_awb, register_cmu_us_kal16, register_cmu_us_kal,
};

// What a loaded voice keeps: the voice, and the duration factor it sets for itself
// (kal and kal16 have one), which the rate's factor multiplies.
struct TLoadedVoice
{
    std::atomic<cst_voice *> Voice{nullptr};
    bool HasOwnStretch = false;  // read and written under FliteMutex
    float OwnStretch = 1.0f;     // read and written under FliteMutex
};

std::array<TLoadedVoice, FliteVoiceNames.size()> LoadedVoices;

// Every Flite call in the process happens under this mutex.
std::mutex &FliteMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The voice at index, loaded on first use. The caller holds FliteMutex.
cst_voice *LoadLocked(int index)
{
    TLoadedVoice &slot = LoadedVoices[size_t(index)];
    if (cst_voice *voice = slot.Voice.load())
        return voice;
    static bool initialised = false;
    if (!initialised) {
        flite_init();
        initialised = true;
    }
    cst_voice *voice = Registers[size_t(index)](nullptr);
    if (!voice)
        return nullptr;
    slot.HasOwnStretch = feat_present(voice->features, "duration_stretch");
    slot.OwnStretch = flite_get_param_float(voice->features, "duration_stretch", 1.0f);
    slot.Voice.store(voice);
    return voice;
}

// Where the streaming callback delivers: the sink, and whether it has said stop.
struct TStream
{
    ISampleSink *Sink = nullptr;
    int SampleRate = 0;
    bool Stopped = false;
    bool RateMismatch = false;
};

int StreamChunk(const cst_wave *wave, int start, int size, int /*last*/, cst_audio_streaming_info *info)
{
    auto *stream = static_cast<TStream *>(info->userdata);
    if (stream->Stopped)
        return CST_AUDIO_STREAM_STOP;
    if (wave->sample_rate != stream->SampleRate) {
        stream->RateMismatch = true;
        stream->Stopped = true;
        return CST_AUDIO_STREAM_STOP;
    }
    if (stream->Sink->Cancelled() || (size > 0 && !stream->Sink->Write(wave->samples + start, size))) {
        stream->Stopped = true;
        return CST_AUDIO_STREAM_STOP;
    }
    return CST_AUDIO_STREAM_CONT;
}

// Synthesises the text sentence by sentence with the voice's current features. A fatal
// Flite error would end the process; with the error hook set it returns false instead
// (what Flite had allocated for that text is then lost). Holds no C++ objects, as the
// jump skips this frame's destructors.
bool SynthesiseGuarded(const char *text, cst_voice *voice)
{
    jmp_buf onError;
    jmp_buf *const previous = cst_errjmp;
    if (setjmp(onError) != 0) {
        cst_errjmp = previous;
        return false;
    }
    cst_errjmp = &onError;
    cst_tokenstream *tokens = ts_open_string(text, flite_get_param_string(voice->features, "text_whitespace", nullptr),
                                             flite_get_param_string(voice->features, "text_singlecharsymbols", nullptr),
                                             flite_get_param_string(voice->features, "text_prepunctuation", nullptr),
                                             flite_get_param_string(voice->features, "text_postpunctuation", nullptr));
    if (tokens)
        flite_ts_to_speech(tokens, voice, "none");  // closes the token stream
    cst_errjmp = previous;
    return tokens != nullptr;
}

}  // namespace

QList<TVoiceToken> TFliteSynthesizer::Voices()
{
    return FliteVoiceTokens();
}

bool TFliteSynthesizer::IsLoaded(const QString &voice)
{
    const int index = FliteVoiceIndex(voice);
    return index >= 0 && LoadedVoices[size_t(index)].Voice.load() != nullptr;
}

// Flite's lengths follow its duration factor closely, so the factor is the length wanted
// for the rate: 2.5^(-rate/10), each step about 9.6% faster than the one below. Measured
// lengths relative to rate 0, leading and trailing silence cut, "Five minutes remain
// before the doors close.":
//   rate  -10    -9    -8    -7    -6    -5    -4    -3    -2    -1     0
//   slt  2.53  2.31  2.10  1.92  1.75  1.60  1.45  1.32  1.21  1.11  1.00
//   kal  2.50  2.28  2.08  1.90  1.73  1.59  1.44  1.32  1.21  1.10  1.00
//   rate    1     2     3     4     5     6     7     8     9    10
//   slt  0.92  0.84  0.76  0.70  0.63  0.58  0.53  0.49  0.45  0.41
//   kal  0.91  0.83  0.76  0.69  0.63  0.57  0.52  0.48  0.44  0.40
// Before, with 3^(-rate/10): 3.03x at -10 and 0.35x at +10 (slt).
double TFliteSynthesizer::DurationStretch(int rate)
{
    return TSpeechRange::LengthFactor(rate);
}

bool TFliteSynthesizer::CanSpeak(const QString &voice)
{
    // Every voice of the list is built into libflite, and Render loads it on its first
    // use: the list answers, without Flite's mutex, which a render holds for its length.
    return FliteVoiceIndex(voice) >= 0;
}

bool TFliteSynthesizer::Render(const TRequest &request, ISampleSink &sink)
{
    const int index = FliteVoiceIndex(request.Voice);
    if (index < 0)
        return false;
    const QString clean = TTextCleaning::ForFlite(request.Text);
    if (TTextCleaning::NothingToSay(clean))
        return true;
    const QByteArray text = clean.toUtf8();

    std::lock_guard lock(FliteMutex());
    cst_voice *voice = LoadLocked(index);
    if (!voice)
        return false;
    const TLoadedVoice &slot = LoadedVoices[size_t(index)];

    TStream stream;
    stream.Sink = &sink;
    stream.SampleRate = flite_get_param_int(voice->features, "sample_rate", 16000);
    if (!sink.Begin(stream.SampleRate))
        return true;

    // The rate and the callback are set on the voice for this render only and taken away
    // again afterwards; removing the callback's feature frees its streaming record.
    cst_audio_streaming_info *info = new_audio_streaming_info();
    info->asc = StreamChunk;
    info->userdata = &stream;
    flite_feat_set(voice->features, "streaming_info", audio_streaming_info_val(info));
    flite_feat_set_float(voice->features, "duration_stretch", float(slot.OwnStretch * DurationStretch(request.Rate)));

    const bool synthesised = SynthesiseGuarded(text.constData(), voice);

    flite_feat_remove(voice->features, "streaming_info");
    if (slot.HasOwnStretch)
        flite_feat_set_float(voice->features, "duration_stretch", slot.OwnStretch);
    else
        flite_feat_remove(voice->features, "duration_stretch");
    return synthesised && !stream.RateMismatch;
}
