#include <QtTest>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>

#include "TUnansweringSoundServer.h"
#include "app/TEspeakVoice.h"
#include "audio/TSilentAudioOutput.h"

// The voice plays espeak-ng's samples through its own output, so starting espeak-ng must
// not wait on the sound server. A server that takes connections and never answers once
// kept the voice, and the window waiting for it, from starting at all. espeak-ng sets up
// its own audio once per process, so this runs on its own, before any other voice.
class TestEspeakStart : public QObject
{
    Q_OBJECT

private slots:
    void startsWhileTheSoundServerNeverAnswers()
    {
        TUnansweringSoundServer server;
        QVERIFY(server.IsListening());

        auto recorder = std::make_unique<TSilentAudioOutput>(true);
        TSilentAudioOutput *output = recorder.get();
        auto created =
            std::async(std::launch::async, [&recorder] { return TEspeakVoice::Create(std::move(recorder)); });
        // A hung start cannot be cleaned up after: the test process ends here instead.
        if (created.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
            qFatal("espeak-ng did not start within 20 s while the sound server never answered");
        std::unique_ptr<TEspeakVoice> voice = created.get();
        QVERIFY(voice);

        QVERIFY(voice->Speak(QStringLiteral("Go.")));
        QTRY_VERIFY_WITH_TIMEOUT(!output->Played().isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!voice->IsSpeaking(), 10000);
        qint16 peak = 0;
        for (const TSilentAudioOutput::TPlayedChunk &chunk : output->Played())
            for (const qint16 sample : chunk.Samples)
                peak = std::max<qint16>(peak, qint16(std::abs(sample)));
        QVERIFY2(peak > 1000, "the voice is silent");
    }
};

QTEST_GUILESS_MAIN(TestEspeakStart)

#include "test_espeak_start.moc"
