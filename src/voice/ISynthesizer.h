#pragma once

#include <QString>
#include <QtGlobal>

// Where a synthesiser delivers the samples it makes: mono, signed 16-bit PCM.
class ISampleSink
{
public:
    virtual ~ISampleSink() = default;
    // Called once, before the first samples, with their rate. False: stop rendering.
    virtual bool Begin(int sampleRate) = 0;
    // Takes the next samples. False: stop rendering (the text was purged).
    virtual bool Write(const qint16 *samples, qint64 count) = 0;
    // True once the text has been purged; a long synthesis checks it now and then.
    virtual bool Cancelled() const = 0;
};

// One synthesiser family (espeak-ng, Flite, Open JTalk): turns a text into speech
// samples with one of its voices. It knows nothing of queues, volume or playing: the
// voice that owns it calls Render for one text at a time, from one thread at a time,
// and scales the samples to the text's volume itself.
class ISynthesizer
{
public:
    struct TRequest
    {
        QString Voice;  // the family's own voice identifier (TVoiceToken::Id)
        QString Text;   // plain text, never markup
        int Rate = 0;   // -10..10, 0 being the voice's normal speed
    };

    virtual ~ISynthesizer() = default;

    // True when the voice exists and loads now (its files are all there).
    virtual bool CanSpeak(const QString &voice) = 0;
    // Renders the text: Begin once, then Write as samples are made, in order. Returns
    // false when the synthesis failed; what was delivered before stays delivered. A sink
    // that refuses, or Cancelled, ends the rendering early, which counts as success.
    virtual bool Render(const TRequest &request, ISampleSink &sink) = 0;
};
