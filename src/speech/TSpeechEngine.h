#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "speech/ISpeechVoice.h"

// The one speaking voice of the window. It keeps the rules around the synthesiser:
// clamping of volume and rate, the ready state, and which calls need what.
// Called on the window's thread only. Every call hands on to the voice (ISpeechVoice),
// which queues, purges or answers at once: none waits for speech or for a render.
class TSpeechEngine
{
public:
    using VoiceFactory = std::function<std::unique_ptr<ISpeechVoice>()>;

    explicit TSpeechEngine(VoiceFactory createVoice);
    ~TSpeechEngine();

    TSpeechEngine(const TSpeechEngine &) = delete;
    TSpeechEngine &operator=(const TSpeechEngine &) = delete;

    bool Initialize();
    bool Speak(const QString &text, int volume, int rate);
    // The same, the text's first sound placed inUs from now (ISpeechVoice::SpeakAt).
    bool SpeakAt(const QString &text, int volume, int rate, qint64 inUs);
    // Takes back the texts given to SpeakAt that have not begun to sound.
    void Withdraw();
    void Stop();
    bool IsSpeaking();
    // True when the synthesiser took the voice, which it does only when the voice can
    // be loaded; on false the voice that was speaking goes on speaking.
    bool SetVoice(const TVoiceToken *token);
    // The texts due next, soonest first, with their volume and rate, clamped as Speak
    // clamps them: the synthesiser may prepare them ahead. Nothing without a voice.
    void RenderAhead(QList<TAheadText> texts);
    // The installed voices, for texts in a script the chosen voice cannot read.
    void SetCatalog(const QList<TVoiceToken> &voices);
    void Shutdown();

    bool IsInitialized() const { return initialized; }
    bool HasVoice() const { return voice != nullptr; }

private:
    // Clamped, for the text queued next.
    void SetVolumeAndRate(int volume, int rate);

    VoiceFactory createVoice;
    std::unique_ptr<ISpeechVoice> voice;
    bool initialized = false;
};
