/*
 * Guards a single voice made by the factory: calls are refused or ignored until Initialize has
 * succeeded, and volume and rate are clamped before they reach the voice. Shutdown destroys the
 * voice but keeps the factory, so Initialize can build a fresh one, which knows nothing of earlier
 * settings.
 */
#include "TSpeechEngine.h"

#include "speech/TSpeechRange.h"

TSpeechEngine::TSpeechEngine(VoiceFactory createVoice)
    : createVoice(std::move(createVoice))
{}

TSpeechEngine::~TSpeechEngine()
{
    Shutdown();
}

bool TSpeechEngine::Initialize()
{
    if (initialized)
        return true;
    if (!createVoice)
        return false;
    voice = createVoice();
    if (!voice)
        return false;
    initialized = true;
    return true;
}

bool TSpeechEngine::Speak(const QString &text, int volume, int rate)
{
    if (!initialized || !voice)
        return false;
    // Set before the text is queued, because a voice such as TSpeechVoice copies both values into
    // the item at that moment.
    SetVolumeAndRate(volume, rate);
    return voice->Speak(text);
}

void TSpeechEngine::SetVolumeAndRate(int volume, int rate)
{
    // Needs a voice, so callers check first. Clamping must precede the cast: -5 would wrap to
    // 65531 and end as full volume instead of 0.
    voice->SetVolume(static_cast<quint16>(TSpeechRange::ClampVolume(volume)));
    voice->SetRate(TSpeechRange::ClampRate(rate));
}

bool TSpeechEngine::SpeakAt(const QString &text, int volume, int rate, qint64 inUs)
{
    if (!initialized || !voice)
        return false;
    SetVolumeAndRate(volume, rate);
    return voice->SpeakAt(text, inUs);
}

void TSpeechEngine::Withdraw()
{
    if (voice)
        voice->Withdraw();
}

void TSpeechEngine::Stop()
{
    if (!voice)
        return;
    voice->Purge();
}

bool TSpeechEngine::IsSpeaking()
{
    if (!voice)
        return false;
    return voice->IsSpeaking();
}

bool TSpeechEngine::SetVoice(const TVoiceToken *token)
{
    if (!initialized || !token || !voice)
        return false;
    return voice->SetVoice(*token);
}

void TSpeechEngine::RenderAhead(QList<TAheadText> texts)
{
    if (!initialized || !voice)
        return;
    for (TAheadText &text : texts) {
        text.Volume = TSpeechRange::ClampVolume(text.Volume);
        text.Rate = TSpeechRange::ClampRate(text.Rate);
    }
    voice->RenderAhead(texts);
}

void TSpeechEngine::SetCatalog(const QList<TVoiceToken> &voices)
{
    if (initialized && voice)
        voice->SetCatalog(voices);
}

void TSpeechEngine::Shutdown()
{
    voice.reset();
    initialized = false;
}
