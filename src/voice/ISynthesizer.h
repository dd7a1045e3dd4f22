#pragma once

#include <QString>
#include <QtGlobal>

// Where a synthesiser delivers the samples it makes: mono, signed 16-bit PCM.
//
// Threads: every call comes from the thread running ISynthesizer::Render, the family's
// rendering thread, and only while Render runs. None blocks: Write stores the samples
// and returns, and Cancelled reads a flag.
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
// voice that owns it scales the samples to the text's volume and cuts the silence they
// begin with, the same for every family.
//
// Threads: the speaking voice creates each family's synthesiser on that family's own
// rendering thread, which alone calls Render, one text at a time, and destroys it there.
// CanSpeak is called on any thread (the window's, when a voice is chosen), also while a
// Render runs on the rendering thread.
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

    // Any thread; never blocks: neither waits for a Render, nor loads a voice. True when
    // the voice exists and its files are all there.
    virtual bool CanSpeak(const QString &voice) = 0;
    // The rendering thread; blocks for as long as the synthesis takes. Renders the text:
    // Begin once, then Write as samples are made, in order. A text with nothing to say
    // (TTextCleaning::NothingToSay) renders nothing, not even Begin. Returns false when the synthesis failed;
    // what was delivered before stays delivered. A sink that refuses (in Begin or Write),
    // or Cancelled, ends the rendering early, which counts as success. A voice that
    // CanSpeak refuses is refused here too (false, nothing delivered), except where a
    // family says otherwise (espeak-ng goes on with the voice that spoke last).
    virtual bool Render(const TRequest &request, ISampleSink &sink) = 0;
};
