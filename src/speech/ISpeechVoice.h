#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include "speech/TVoiceToken.h"

// A text that will be due soon, with the volume and rate it will be spoken with.
struct TAheadText
{
    QString Text;
    int Volume = 100;
    int Rate = 0;
};

// The synthesiser behind TSpeechEngine. Implementations queue texts and speak them
// asynchronously, first in first out, each with the volume and rate that were set
// immediately before it was queued.
//
// Threads: one thread calls, the one that owns TSpeechEngine (the window's). No call
// blocks: none waits for a synthesis or for the audio, only for the implementation's
// own bookkeeping.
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
    // Queues a text as Speak does, to begin inUs from now: its first sound is placed in the
    // output's stream at that moment (sooner is never; later when what was queued before
    // it still plays then, or its speech is not ready). A voice that cannot place sound
    // speaks it as Speak does.
    virtual bool SpeakAt(const QString &text, qint64 inUs)
    {
        Q_UNUSED(inUs);
        return Speak(text);
    }
    // Takes back the texts queued with SpeakAt that have not begun to sound: they are not
    // heard. The others stay.
    virtual void Withdraw() {}
    // Drops the text being spoken and every queued text at once.
    virtual void Purge() = 0;
    // True from the moment a text is accepted until its last sample has played or it is purged.
    virtual bool IsSpeaking() = 0;
    // Texts queued afterwards use this voice. True when switched. Asks the synthesiser
    // whether the voice can speak, which never waits for a synthesis.
    virtual bool SetVoice(const TVoiceToken &token) = 0;
    // The texts due next, soonest first; replaces the list given before. A synthesiser
    // may prepare their speech in the background so that it starts at once when they
    // are spoken. Changes nothing that is heard.
    virtual void RenderAhead(const QList<TAheadText> &texts) { Q_UNUSED(texts); }
    // The installed voices: a synthesiser may read a text in a script the chosen voice
    // cannot read with one of them instead. Changes nothing for texts the chosen voice reads.
    virtual void SetCatalog(const QList<TVoiceToken> &voices) { Q_UNUSED(voices); }
};
