#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

#include "audio/IAudioClock.h"
#include "voice/ISynthesizer.h"
#include "voice/TResampler.h"
#include "voice/TSpeechQueue.h"

// Receives what a synthesiser makes for one piece: cuts its leading silence but for a
// short lead-in, converts it to the one output rate, scales it to the text's volume and
// appends it to the piece's samples, where the player finds it. Once the piece is
// rendered, Finish cuts the silence it ends with. A synthesis that delivers nothing for
// the hang limit (from Begin or the latest samples, on the voice's clock) counts as hung:
// Cancelled says so, and the voice hands the piece to another family.
//
// Threads: made, called and destroyed on one family's rendering thread, while its
// synthesiser renders the piece. Begin and each delivery of samples take the queue's
// lock for a moment; Finish is called with it held. No call blocks.
class TRenderSink final : public ISampleSink
{
public:
    // Every piece is converted to this rate, so one stream plays them all and is never
    // replaced between voices.
    static constexpr int OutputRate = 48000;
    // Samples before the first one above SilenceLevel (-44 dBFS, far below any spoken
    // onset) are dropped, but for a lead-in that keeps a soft onset whole: synthesisers
    // begin a text with silence of their own (Flite about a fifth of a second, with noise
    // up to about 70, Open JTalk more), which would make every announcement start late.
    static constexpr int SilenceLevel = 200;
    static constexpr int LeadInMs = 20;
    // The silence a synthesiser ends a piece with is cut to this, so the pieces of a text
    // follow each other as its sentences would.
    static constexpr int TailMs = 150;

    TRenderSink(TSpeechQueue &queue, std::shared_ptr<TSpeechQueue::TText> text,
                std::shared_ptr<TSpeechQueue::TPieceSamples> audio, qint64 hangLimitNs, const IAudioClock &clock);

    bool Begin(int sampleRate) override;
    bool Write(const qint16 *samples, qint64 count) override;
    // Also true once the synthesis has delivered nothing for the hang limit: it is hung.
    bool Cancelled() const override;

    // Whether the synthesis ended hung rather than abandoned or with the voice's end.
    bool Hung() const;
    // Hands over what the resampler still holds, at the end of a piece rendered whole.
    void Flush();
    // Under the queue's lock: marks the piece rendered (or failed) and cuts the silence it
    // ends with to TailMs. What the player has already handed over of that silence simply
    // counts as played.
    void Finish(bool failed);

private:
    bool Append(const qint16 *samples, qint64 count);
    void Store();

    TSpeechQueue &queue;
    const std::shared_ptr<TSpeechQueue::TText> text;
    const std::shared_ptr<TSpeechQueue::TPieceSamples> audio;
    const int volume;
    const qint64 hangLimitNs;
    const IAudioClock &clock;
    qint64 lastSamplesNs;  // Begin or the latest samples
    mutable bool hung = false;
    bool heard = false;        // a sample above the silence level has come
    std::vector<qint16> lead;  // the last of the leading silence
    int inputRate = 0;
    std::unique_ptr<TResampler> resampler;
    std::vector<qint16> converted;
};
