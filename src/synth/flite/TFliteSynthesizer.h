#pragma once

#include <QList>
#include <QString>

#include "speech/TVoiceToken.h"
#include "voice/ISynthesizer.h"

// The Flite synthesiser family: the US English voices built into libflite (slt, rms,
// awb, kal16 and kal), synthesised in this process and streamed to the sink chunk by
// chunk as Flite makes them, one sentence after another, so the first samples of a long
// text arrive while the rest is still being made.
//
// Threads: Flite keeps global state (its lexicon, its error hook, the voices' feature
// sets, which each render changes for its own duration), so every Flite call in the
// process, from any TFliteSynthesizer and any thread, runs under one process-wide mutex:
// renders from two threads take turns, and any thread may render. The mutex is held while
// the sink's Write runs, so a sink that waits for room holds up renders on other threads.
// CanSpeak, Voices and IsLoaded never take it: any thread may call them, and they never
// block. A voice is loaded by its first render, once per process, and then stays loaded
// until the process ends; listing the voices and CanSpeak load nothing. The object itself
// holds no state, so several may exist.
class TFliteSynthesizer final : public ISynthesizer
{
public:
    // The voices Flite offers, natural ones first: Family FliteFamily, Language "409",
    // Id the short Flite name ("slt"), Description naming Flite, the voice and its kind.
    static QList<TVoiceToken> Voices();
    // True once the voice has been loaded in this process.
    static bool IsLoaded(const QString &voice);
    // Flite's duration factor for a rate of -10..10 (clamped): the length factor of
    // TSpeechRange, so 10 speaks 2.5 times as fast as 0 and -10 2.5 times as slow, as the
    // other families do.
    static double DurationStretch(int rate);

    // Any thread, never blocks: whether voice is one of Voices()' Ids. Loads nothing.
    bool CanSpeak(const QString &voice) override;
    // Any thread; blocks for the synthesis, and while another render holds Flite. Loads
    // the voice if it is not loaded yet, then Begin with its sample rate (16 kHz, 8 kHz
    // for kal), then the samples as Flite makes them. The text is cleaned by
    // TTextCleaning::ForFlite; one with nothing to say renders nothing. False only for a voice that cannot speak or a synthesis
    // Flite reported as failed.
    bool Render(const TRequest &request, ISampleSink &sink) override;
};
