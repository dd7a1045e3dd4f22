// The cue player over an audio output: what it hands the output (format and samples,
// recorded by the silent output, which plays by a clock the test moves on), how a new cue
// or Stop cuts off the old one, and that unusable images stay silent.

#include <QtTest>

#include <memory>

#include "PlayedSamples.h"
#include "TTestClock.h"
#include "TestFiles.h"
#include "WaveFixture.h"
#include "audio/TCuePlayer.h"
#include "audio/TSilentAudioOutput.h"
#include "audio/TWaveImage.h"

using namespace WaveFixture;

class TestCuePlayer : public QObject
{
    Q_OBJECT

private:
    QByteArray startCue;
    QByteArray stopCue;
    TSilentAudioOutput *output = nullptr;  // owned by the player
    std::shared_ptr<TTestClock> clock;     // the output's

    std::unique_ptr<TCuePlayer> NewPlayer(int bufferMs = 150)
    {
        clock = TTestClock::Make();
        auto silent = std::make_unique<TSilentAudioOutput>(true, bufferMs, clock);
        output = silent.get();
        return std::make_unique<TCuePlayer>(std::move(silent));
    }

    // Moves the clock on in steps, letting the player's feeder run between them, until
    // the cue is over; returns how far the clock went (ms), or -1 when it never ended.
    int PlayOut(TCuePlayer &player, int limitMs)
    {
        constexpr int StepMs = 20;
        int advancedMs = 0;
        while (player.IsPlaying()) {
            if (advancedMs > limitMs)
                return -1;
            clock->AdvanceMs(StepMs);
            advancedMs += StepMs;
            QTest::qWait(StepMs);  // the feeder's timer
        }
        return advancedMs;
    }

private slots:
    void initTestCase()
    {
        startCue = ReadBytes(":/cues/cue_start.wav");
        stopCue = ReadBytes(":/cues/cue_stop.wav");
        QVERIFY(!startCue.isEmpty());
        QVERIFY(!stopCue.isEmpty());
    }

    // A cue longer than the output's buffer is fed in while the event loop runs, and
    // the whole of it is played, at its own rate and channel count, in its own time.
    void playsTheWholeCueInItsTime_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::newRow("start cue") << startCue;
        QTest::newRow("stop cue") << stopCue;
        QTest::newRow("8-bit mono, 1 s") << Pcm(1, 8000, 8, 8000);
    }

    void playsTheWholeCueInItsTime()
    {
        QFETCH(QByteArray, image);
        const std::optional<TWaveImage> wave = TWaveImage::Parse(image);
        QVERIFY(wave);
        const qint64 durationMs = wave->FrameCount() * 1000 / wave->SampleRate();

        auto player = NewPlayer(100);
        player->Play(image);
        // Play came back at once: the cue has only begun.
        QVERIFY(player->IsPlaying());
        QCOMPARE(PlayedSampleCount(output->Played()), qint64(0));
        QCOMPARE(output->SampleRate(), wave->SampleRate());
        const int playedForMs = PlayOut(*player, int(durationMs) + 5000);
        QVERIFY2(playedForMs >= durationMs, qPrintable(QString::number(playedForMs)));
        QCOMPARE(PlayedSampleCount(output->Played()), wave->FrameCount() * wave->Channels());
    }

    // PlayAt places the cue: its first sample sounds when asked, not when it was handed
    // over, and the whole cue follows. An unusable image is not placed.
    void playAtPlacesTheCue()
    {
        auto player = NewPlayer();
        const qint64 askedAt = output->NowNs();
        QVERIFY(player->PlayAt(startCue, 150));
        QVERIFY(PlayOut(*player, 5000) > 0);
        const QList<TSilentAudioOutput::TPlayedChunk> played = output->Played();
        QVERIFY(!played.isEmpty());
        QVERIFY2(qAbs(played.first().StartNs - (askedAt + 150'000'000)) < 2'000'000,
                 qPrintable(QString::number(played.first().StartNs - askedAt)));
        const TWaveImage start = *TWaveImage::Parse(startCue);
        QCOMPARE(PlayedSampleCount(played), start.FrameCount() * start.Channels());
        QVERIFY(!player->PlayAt(Garbage(4096, 7), 150));
    }

    // An unusable image plays nothing, and it still cuts off the cue that was sounding.
    void unusableImageIsSilent_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << Garbage(4096, 7);
        QTest::newRow("cut-off cue") << startCue.left(startCue.size() / 2);
        QTest::newRow("header only") << startCue.left(44);
        QTest::newRow("24-bit") << Riff(Chunk("fmt ", FmtBody(1, 2, 11025, 24)) + Chunk("data", QByteArray(600, 'x')));
    }

    void unusableImageIsSilent()
    {
        QFETCH(QByteArray, image);
        auto player = NewPlayer();
        player->Play(startCue);
        clock->AdvanceMs(50);
        player->Play(image);
        QVERIFY(!player->IsPlaying());
        const TWaveImage start = *TWaveImage::Parse(startCue);
        const qint64 heard = PlayedSampleCount(output->Played());
        QCOMPARE(heard, qint64(start.SampleRate()) * 50 / 1000 * start.Channels());
        clock->AdvanceMs(100);
        QTest::qWait(50);  // a feeder left running would hand the output more
        QCOMPARE(PlayedSampleCount(output->Played()), heard);
    }

    // A new cue cuts off the old one and is itself heard out; Stop cuts off at once.
    void newCueCutsOffTheOldAndStopCutsOffAtOnce()
    {
        auto player = NewPlayer();
        player->Play(startCue);
        clock->AdvanceMs(100);
        player->Play(stopCue);
        QVERIFY(PlayOut(*player, 5000) >= 0);
        const auto played = output->Played();
        QCOMPARE(played.size(), 2);
        QVERIFY(played.first().Samples.size() < TWaveImage::Parse(startCue)->FrameCount() * 2);
        QCOMPARE(played.last().Samples.size(), TWaveImage::Parse(stopCue)->FrameCount() * 2);

        output->ClearRecording();
        player->Play(stopCue);
        player->Stop();
        QVERIFY(!player->IsPlaying());
        player->Stop();
        QVERIFY(!player->IsPlaying());
        clock->AdvanceMs(50);
        QTest::qWait(50);
        QCOMPARE(PlayedSampleCount(output->Played()), qint64(0));
    }

    // Destroying the player mid-cue leaves nothing behind that fires later.
    void destroyWhilePlaying()
    {
        auto player = NewPlayer(50);
        player->Play(startCue);
        QTest::qWait(20);
        player.reset();
        QTest::qWait(300);
        player = NewPlayer(50);
        player->Play(stopCue);
        QVERIFY(player->IsPlaying());
    }
};

QTEST_GUILESS_MAIN(TestCuePlayer)
#include "test_cue_player.moc"
