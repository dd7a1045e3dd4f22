#include <QtTest>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>

#include "PlayedSamples.h"
#include "TUnansweringSoundServer.h"
#include "audio/TPlayClock.h"
#include "audio/TPulseAudioOutput.h"
#include "audio/TSilentAudioOutput.h"

// The audio outputs: the play clock both keep time with, the silent one, which the
// synthesiser tests use to measure speech, and the sound server's output where no server
// answers (its tests with a real server are in test_pulse_audio_output_live).
class TestAudioOutput : public QObject
{
    Q_OBJECT

private:
    static constexpr int Rate = 22050;

    static QVector<qint16> Tone(int ms)
    {
        QVector<qint16> samples(Rate * ms / 1000);
        for (int i = 0; i < samples.size(); ++i)
            samples[i] = qint16(8000 * std::sin(2 * M_PI * 440 * i / Rate));
        return samples;
    }

private slots:
    // On a clock the test sets: a write plays after what is still queued, or from the
    // moment it is written when the output ran dry; a discard leaves nothing playing.
    void playClockFollowsTheWrites()
    {
        constexpr qint64 Ms = 1'000'000;
        TPlayClock clock;
        clock.SetFormat(48000, 2);
        QVERIFY(!clock.IsPlaying(0));
        QCOMPARE(clock.Add(9600, 100 * Ms), 100 * Ms);  // 100 ms of stereo, from now
        QCOMPARE(clock.EndNs(), 200 * Ms);
        QCOMPARE(clock.Add(960, 150 * Ms), 200 * Ms);  // behind what is queued
        QCOMPARE(clock.EndNs(), 210 * Ms);
        QCOMPARE(clock.QueuedNs(160 * Ms), 50 * Ms);
        QCOMPARE(clock.QueuedSamples(160 * Ms), qint64(4800));
        QCOMPARE(clock.QueuedSamples(210 * Ms - 1), qint64(2));  // a frame under way counts whole
        QVERIFY(clock.IsPlaying(210 * Ms - 1));
        QVERIFY(!clock.IsPlaying(210 * Ms));
        QVERIFY(clock.IsPlaying(215 * Ms, 10 * Ms));   // the device still sounds it
        QCOMPARE(clock.Add(960, 300 * Ms), 300 * Ms);  // ran dry: from now
        clock.Clear();
        QVERIFY(!clock.IsPlaying(300 * Ms, 10 * Ms));
        QCOMPARE(clock.QueuedNs(300 * Ms), qint64(0));
        QCOMPARE(clock.Add(960, 305 * Ms), 305 * Ms);
    }

    void silentOutputTakesNoMoreThanItsBuffer()
    {
        TSilentAudioOutput output(false, 100);
        QVERIFY(output.Open(Rate));
        const QVector<qint16> tone = Tone(300);
        auto samplesIn = [](qint64 ns) { return ns * Rate / 1'000'000'000; };

        const qint64 before = output.NowNs();
        QCOMPARE(output.Write(tone.constData(), tone.size()), qint64(Rate / 10));
        const qint64 after = output.NowNs();

        // Room comes back only as fast as the buffered samples play.
        QThread::msleep(50);
        const qint64 writeStart = output.NowNs();
        const qint64 more = output.Write(tone.constData(), tone.size());
        const qint64 writeEnd = output.NowNs();
        QVERIFY2(more >= samplesIn(writeStart - after) - 1 && more <= samplesIn(writeEnd - before) + 1,
                 qPrintable(QString::number(more)));
    }

    void silentOutputPlaysByTheClock()
    {
        TSilentAudioOutput output(true);
        QVERIFY(output.Open(Rate));
        QVERIFY(!output.IsPlaying());
        const QVector<qint16> tone = Tone(100);
        const qint64 start = output.NowNs();
        QCOMPARE(output.Write(tone.constData(), tone.size()), qint64(tone.size()));
        const qint64 written = output.NowNs();
        QVERIFY(output.IsPlaying());
        QVERIFY(PlayedSampleCount(output.Played()) < tone.size());

        QTRY_VERIFY_WITH_TIMEOUT(!output.IsPlaying(), 1000);
        const qint64 end = output.NowNs();
        QVERIFY2(end - start >= 100'000'000, qPrintable(QString::number(end - start)));

        const auto played = output.Played();
        QCOMPARE(played.size(), 1);
        QCOMPARE(played.first().Samples, tone);
        QVERIFY(played.first().StartNs >= start && played.first().StartNs <= written);
    }

    void silentOutputDiscardKeepsOnlyWhatWasPlayed()
    {
        TSilentAudioOutput output(true, 1000);
        QVERIFY(output.Open(Rate));
        const QVector<qint16> tone = Tone(500);
        QCOMPARE(output.Write(tone.constData(), tone.size()), qint64(tone.size()));
        QThread::msleep(100);
        const qint64 before = output.NowNs();
        output.Discard();
        const qint64 after = output.NowNs();
        QVERIFY(!output.IsPlaying());

        QThread::msleep(50);
        const auto played = output.Played();
        QCOMPARE(played.size(), 1);
        const qint64 playedNs = played.first().Samples.size() * 1'000'000'000LL / Rate;
        QVERIFY(played.first().StartNs + playedNs <= after);
        QVERIFY(played.first().StartNs + playedNs >= before - 1'000'000);
        QCOMPARE(played.first().Samples, tone.mid(0, played.first().Samples.size()));

        // What comes next starts when it is written, not where the discarded audio would have ended.
        const qint64 again = output.NowNs();
        QCOMPARE(output.Write(tone.constData(), 100), qint64(100));
        QTRY_COMPARE_WITH_TIMEOUT(output.Played().size(), 2, 1000);
        QVERIFY(output.Played().last().StartNs >= again);
    }

    // Without a sound server the output plays silently, by the clock.
    void serverlessOutputPlaysThenDrains()
    {
        QTemporaryDir nowhere;
        qputenv("PULSE_SERVER", QByteArray("unix:") + QFile::encodeName(nowhere.filePath("no-server")));
        auto output = std::make_unique<TPulseAudioOutput>("test");
        QVERIFY(output->Open(Rate));
        QVERIFY(!output->IsConnected());
        const QVector<qint16> tone = Tone(300);
        QElapsedTimer clock;
        clock.start();
        qint64 written = 0;
        while (written < tone.size()) {
            written += output->Write(tone.constData() + written, tone.size() - written);
            QVERIFY(output->IsPlaying());  // Write came back before the sound played out
            QThread::msleep(5);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!output->IsPlaying(), 2000);
        QVERIFY2(clock.elapsed() >= 280, qPrintable(QString::number(clock.elapsed())));

        // Playing again after draining, and discarding that at once.
        QVERIFY(output->Write(tone.constData(), 1000) > 0);
        QVERIFY(output->IsPlaying());
        output->Discard();
        QVERIFY(!output->IsPlaying());
        QVERIFY(output->Write(tone.constData(), 1000) > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!output->IsPlaying(), 2000);
    }

    // A server that takes the connection and never answers (hung, or stopped under a
    // debugger): no call waits for it, so the clock and the buttons of the window that
    // plays through this output never stall. It counts as absent after a few seconds,
    // from then on the sound plays silently by the clock.
    void serverThatNeverAnswersBlocksNoCall()
    {
        TUnansweringSoundServer server;
        QVERIFY(server.IsListening());

        const QVector<qint16> tone = Tone(300);
        qint64 slowest = 0;
        QElapsedTimer call;
        const auto timed = [&](const auto &what) {
            call.start();
            what();
            slowest = std::max(slowest, call.elapsed());
        };
        auto output = std::make_unique<TPulseAudioOutput>("test");
        timed([&] { QVERIFY(output->Open(Rate)); });
        // The sound is held back a moment for the server, then goes on by the clock.
        QElapsedTimer clock;
        clock.start();
        qint64 written = 0;
        while (written < tone.size() && clock.elapsed() < 5000) {
            timed([&] { written += output->Write(tone.constData() + written, tone.size() - written); });
            timed([&] { output->IsPlaying(); });
            QThread::msleep(10);
        }
        QCOMPARE(written, qint64(tone.size()));
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(output->IsPlaying());
        QVERIFY(!output->IsConnected());
        timed([&] { output->Discard(); });
        QVERIFY(!output->IsPlaying());
        // Past the time allowed to answer the server counts as absent: still nothing waits.
        QTest::qWait(3200);
        written = 0;
        while (written < tone.size() && clock.elapsed() < 10000) {
            timed([&] { written += output->Write(tone.constData() + written, tone.size() - written); });
            QThread::msleep(10);
        }
        QCOMPARE(written, qint64(tone.size()));
        QVERIFY(output->IsPlaying());
        QVERIFY(!output->IsConnected());
        timed([&] { output->Discard(); });
        QVERIFY(!output->IsPlaying());
        timed([&] { output.reset(); });
        QVERIFY2(slowest < 200, qPrintable(QString::number(slowest)));
    }
};

QTEST_GUILESS_MAIN(TestAudioOutput)
#include "test_speech_audio_output.moc"
