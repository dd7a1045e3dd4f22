#pragma once

#include <QString>
#include <QStringList>

#include "speech/ISpeechVoice.h"
#include "speech/TVoiceToken.h"

// A synthesiser that only takes notes. Every call is logged in order as text, such as
// "SetVolume(50)", "SetRate(-3)", "Speak(hello)", "Speak()", "SpeakAt(hello @300ms)",
// "Withdraw()", "Purge()", "IsSpeaking()" or "SetVoice(en-us)". The lists RenderAhead is given go to Ahead, one line a call, each
// text as "text/volume/rate" and the texts apart by a space ("a/50/-3 b/100/0"): they
// are kept out of Calls because they change nothing that is heard. The test sets what
// Speak and SetVoice answer and whether it is speaking. The record belongs to the test, so it can still be read after the code under
// test has deleted the voice.
class TFakeSpeechVoice final : public ISpeechVoice
{
public:
    struct TRecord
    {
        QStringList Calls;
        QStringList Ahead;
        bool SpeakResult = true;
        bool SetVoiceResult = true;
        bool Speaking = false;
        int Destroyed = 0;
    };

    explicit TFakeSpeechVoice(TRecord &record)
        : record(record)
    {}
    ~TFakeSpeechVoice() override { ++record.Destroyed; }

    void SetVolume(quint16 volume) override { record.Calls << QStringLiteral("SetVolume(%1)").arg(volume); }
    void SetRate(int rate) override { record.Calls << QStringLiteral("SetRate(%1)").arg(rate); }
    bool Speak(const QString &text) override
    {
        record.Calls << QStringLiteral("Speak(%1)").arg(text);
        return record.SpeakResult;
    }
    bool SpeakAt(const QString &text, qint64 inUs) override
    {
        record.Calls << QStringLiteral("SpeakAt(%1 @%2ms)").arg(text).arg(inUs / 1000);
        return record.SpeakResult;
    }
    void Withdraw() override { record.Calls << QStringLiteral("Withdraw()"); }
    void Purge() override { record.Calls << QStringLiteral("Purge()"); }
    bool IsSpeaking() override
    {
        record.Calls << QStringLiteral("IsSpeaking()");
        return record.Speaking;
    }
    bool SetVoice(const TVoiceToken &token) override
    {
        record.Calls << QStringLiteral("SetVoice(%1)").arg(token.Id);
        return record.SetVoiceResult;
    }
    void RenderAhead(const QList<TAheadText> &texts) override
    {
        QStringList parts;
        for (const TAheadText &text : texts)
            parts << QStringLiteral("%1/%2/%3").arg(text.Text).arg(text.Volume).arg(text.Rate);
        record.Ahead << parts.join(u' ');
    }

private:
    TRecord &record;
};
