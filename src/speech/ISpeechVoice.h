#pragma once

#include <QString>
#include <QtGlobal>

struct TVoiceToken;

// The synthesiser behind TSpeechEngine. Implementations queue texts and speak them
// asynchronously, first in first out, each with the volume and rate that were set
// immediately before it was queued. Every call returns without waiting for audio.
class ISpeechVoice
{
public:
    virtual ~ISpeechVoice() = default;

    // 0..100; applies to texts queued afterwards.
    virtual void SetVolume(quint16 volume) = 0;
    // -10..10, 0 being the synthesiser's normal speed; applies to texts queued afterwards.
    virtual void SetRate(int rate) = 0;
    // Queues a plain text (never markup). True when the text was accepted.
    virtual bool Speak(const QString &text) = 0;
    // Drops the text being spoken and every queued text at once.
    virtual void Purge() = 0;
    // True from the moment a text is accepted until its last sample has played or it is purged.
    virtual bool IsSpeaking() = 0;
    // Texts queued afterwards use this voice. True when switched.
    virtual bool SetVoice(const TVoiceToken &token) = 0;
};
