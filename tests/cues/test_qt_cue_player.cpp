// The Qt Multimedia cue player. Without an audio output (the usual case on a build
// machine) it must stay silent and harmless; the checks that need a sound server to
// hear the cue run only where the default output exists.

#include <QtTest>

#include <QAudioDevice>
#include <QMediaDevices>

#include <memory>

#include "TQtCuePlayer.h"
#include "TWaveImage.h"
#include "WaveFixture.h"

using namespace WaveFixture;

class TestQtCuePlayer : public QObject
{
    Q_OBJECT

private:
    bool hasOutput = false;
    QByteArray startCue;
    QByteArray stopCue;

private slots:
    void initTestCase()
    {
        hasOutput = !QMediaDevices::defaultAudioOutput().isNull();
        qInfo() << "default audio output:" << (hasOutput ? QMediaDevices::defaultAudioOutput().description() : "none");
        startCue = ReadAll(":/cues/cue_start.wav");
        stopCue = ReadAll(":/cues/cue_stop.wav");
        QVERIFY(!startCue.isEmpty());
        QVERIFY(!stopCue.isEmpty());
    }

    void audioFormatOf_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<QAudioFormat::SampleFormat>("sampleFormat");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");
        QTest::newRow("8-bit is unsigned") << Pcm(1, 8000, 8, 8) << QAudioFormat::UInt8 << 1 << 8000;
        QTest::newRow("16-bit") << Pcm(2, 11025, 16, 8) << QAudioFormat::Int16 << 2 << 11025;
        QTest::newRow("32-bit") << Pcm(6, 48000, 32, 48) << QAudioFormat::Int32 << 6 << 48000;
    }

    void audioFormatOf()
    {
        QFETCH(QByteArray, image);
        const std::optional<TWaveImage> wave = TWaveImage::Parse(image);
        QVERIFY(wave);
        const QAudioFormat format = TQtCuePlayer::AudioFormatOf(*wave);
        QVERIFY(format.isValid());
        QTEST(format.sampleFormat(), "sampleFormat");
        QTEST(format.channelCount(), "channels");
        QTEST(format.sampleRate(), "rate");
        QCOMPARE(format.bytesPerFrame(), wave->BytesPerFrame());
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
        TQtCuePlayer player;
        if (hasOutput) {
            player.Play(startCue);
            QVERIFY(player.IsPlaying());
        }
        player.Play(image);
        QVERIFY(!player.IsPlaying());
        QTest::qWait(50);
        QVERIFY(!player.IsPlaying());
    }

    // Play hands the cue to the sink and comes back long before the cue would be over.
    void playReturnsAtOnce_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::newRow("start cue") << startCue;
        QTest::newRow("stop cue") << stopCue;
        QTest::newRow("8-bit mono") << Pcm(1, 8000, 8, 4000);
    }

    void playReturnsAtOnce()
    {
        QFETCH(QByteArray, image);
        const std::optional<TWaveImage> wave = TWaveImage::Parse(image);
        QVERIFY(wave);
        const qint64 durationMs = wave->FrameCount() * 1000 / wave->SampleRate();
        QVERIFY(durationMs >= 300);

        TQtCuePlayer player;
        QElapsedTimer timer;
        timer.start();
        player.Play(image);
        const qint64 elapsed = timer.elapsed();
        QVERIFY2(elapsed < durationMs / 2, qPrintable(QString("Play took %1 ms").arg(elapsed)));
        QCOMPARE(player.IsPlaying(), hasOutput);

        // Left to itself, the cue ends and releases the output, but not before all of
        // it has been heard: closing the stream as soon as the sink has read the last
        // bytes would clip the tail still queued in the output.
        QTRY_VERIFY_WITH_TIMEOUT(!player.IsPlaying(), int(durationMs) + 5000);
        if (hasOutput)
            QVERIFY2(timer.elapsed() >= durationMs, qPrintable(QString("ended after %1 ms").arg(timer.elapsed())));
    }

    void newCueCutsOffTheOld()
    {
        if (!hasOutput)
            QSKIP("no audio output");
        TQtCuePlayer player;
        player.Play(startCue);
        QTest::qWait(100);
        QElapsedTimer timer;
        timer.start();
        player.Play(stopCue);
        QVERIFY(player.IsPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(!player.IsPlaying(), 5000);
        // The stop cue was heard out, not ended together with the start cue.
        QVERIFY2(timer.elapsed() >= 300, qPrintable(QString::number(timer.elapsed())));
    }

    void stopCutsOff()
    {
        TQtCuePlayer player;
        player.Play(stopCue);
        player.Stop();
        QVERIFY(!player.IsPlaying());
        player.Stop();
        QVERIFY(!player.IsPlaying());
    }

    // Destroying the player mid-cue must leave nothing behind that fires later.
    void destroyWhilePlaying()
    {
        auto player = std::make_unique<TQtCuePlayer>();
        player->Play(startCue);
        QTest::qWait(50);
        player.reset();
        QTest::qWait(600);
        player = std::make_unique<TQtCuePlayer>();
        player->Play(stopCue);
        QCOMPARE(player->IsPlaying(), hasOutput);
    }
};

QTEST_GUILESS_MAIN(TestQtCuePlayer)
#include "test_qt_cue_player.moc"
