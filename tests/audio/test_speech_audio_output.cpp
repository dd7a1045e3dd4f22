#include <QtTest>

#include <QTemporaryDir>

#include <cmath>

#include "PlayedSamples.h"
#include "TTestClock.h"
#include "TUnansweringSoundServer.h"
#include "audio/TPlayClock.h"
#include "audio/TPulseAudioOutput.h"
#include "audio/TSilentAudioOutput.h"

// The audio outputs on a clock the test moves on: the play clock both keep time with, the
// silent one, which the synthesiser tests use to measure speech, and the sound server's
// output where no server answers (its tests with a real server are in
// test_pulse_audio_output_live).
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
        QVERIFY(clock.IsPlaying(210 * Ms - 1));
        QVERIFY(!clock.IsPlaying(210 * Ms));
        QVERIFY(clock.IsPlaying(215 * Ms, 10 * Ms));   // the device still sounds it
        QCOMPARE(clock.Add(960, 300 * Ms), 300 * Ms);  // ran dry: from now
        clock.Clear();
        QVERIFY(!clock.IsPlaying(300 * Ms, 10 * Ms));
        QCOMPARE(clock.QueuedNs(300 * Ms), qint64(0));
        QCOMPARE(clock.Add(960, 305 * Ms), 305 * Ms);
    }

    // The silent pace both outputs take sound at while it plays nowhere: what has room in
    // the buffer, in whole frames, and at least a frame while there is any room.
    void playClockTakesWhatHasRoom_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<qint64>("queuedMs");  // already written at 0, before the write
        QTest::addColumn<qint64>("offered");
        QTest::addColumn<qint64>("taken");
        QTest::newRow("empty buffer, more offered") << 1 << qint64(0) << qint64(10000) << qint64(4800);
        QTest::newRow("empty buffer, less offered") << 1 << qint64(0) << qint64(100) << qint64(100);
        QTest::newRow("half full") << 1 << qint64(50) << qint64(10000) << qint64(2400);
        QTest::newRow("stereo, whole frames") << 2 << qint64(50) << qint64(10001) << qint64(4800);
        QTest::newRow("full") << 1 << qint64(100) << qint64(10000) << qint64(0);
        QTest::newRow("less than a frame offered") << 2 << qint64(0) << qint64(1) << qint64(0);
    }

    void playClockTakesWhatHasRoom()
    {
        QFETCH(int, channels);
        QFETCH(qint64, queuedMs);
        QFETCH(qint64, offered);
        QFETCH(qint64, taken);
        constexpr qint64 Ms = 1'000'000;
        TPlayClock clock;
        clock.SetFormat(48000, channels);
        clock.Add(48 * queuedMs * channels, 0);
        qint64 startNs = -1;
        QCOMPARE(clock.Take(offered, 0, 100 * Ms, &startNs), taken);
        QCOMPARE(clock.EndNs(), queuedMs * Ms + clock.DurationNs(taken));
        if (taken > 0)
            QCOMPARE(startNs, queuedMs * Ms);
        // Less than a frame of room still takes a frame, so a writer never stalls on a sliver.
        QCOMPARE(clock.Take(channels, clock.EndNs() - 100 * Ms + 1, 100 * Ms), qint64(channels));
    }

    void silentOutputTakesNoMoreThanItsBuffer()
    {
        const auto clock = TTestClock::Make();
        TSilentAudioOutput output(false, 100, clock);
        QVERIFY(output.Open(Rate));
        const QVector<qint16> tone = Tone(300);
        QCOMPARE(output.Write(tone.constData(), tone.size()), qint64(Rate / 10));
        QCOMPARE(output.Write(tone.constData(), tone.size()), qint64(0));

        // Room comes back only as fast as the buffered samples play.
        clock->AdvanceMs(50);
        QCOMPARE(output.Write(tone.constData(), tone.size()), qint64(Rate / 20));
        // Rate / 20 is 1102.5 frames: the sliver of room left takes a whole frame.
        QCOMPARE(output.Write(tone.constData(), tone.size()), qint64(1));
        QCOMPARE(output.Write(tone.constData(), tone.size()), qint64(0));
    }

    void silentOutputPlaysByTheClock()
    {
        const auto clock = TTestClock::Make();
        TSilentAudioOutput output(true, 150, clock);
        QVERIFY(output.Open(Rate));
        QVERIFY(!output.IsPlaying());
        const QVector<qint16> tone = Tone(100);
        const qint64 start = output.NowNs();
        QCOMPARE(output.Write(tone.constData(), tone.size()), qint64(tone.size()));
        QVERIFY(output.IsPlaying());
        QCOMPARE(PlayedSampleCount(output.Played()), qint64(0));

        clock->AdvanceMs(40);
        QCOMPARE(PlayedSampleCount(output.Played()), qint64(Rate * 40 / 1000));
        clock->AdvanceNs(60'000'000 - 1);
        QVERIFY(output.IsPlaying());
        clock->AdvanceNs(1);
        QVERIFY(!output.IsPlaying());

        const auto played = output.Played();
        QCOMPARE(played.size(), 1);
        QCOMPARE(played.first().Samples, tone);
        QCOMPARE(played.first().StartNs, start);
    }

    void silentOutputDiscardKeepsOnlyWhatWasPlayed()
    {
        const auto clock = TTestClock::Make();
        TSilentAudioOutput output(true, 1000, clock);
        QVERIFY(output.Open(Rate));
        const QVector<qint16> tone = Tone(500);
        QCOMPARE(output.Write(tone.constData(), tone.size()), qint64(tone.size()));
        clock->AdvanceMs(100);
        output.Discard();
        QVERIFY(!output.IsPlaying());

        clock->AdvanceMs(50);
        const auto played = output.Played();
        QCOMPARE(played.size(), 1);
        QCOMPARE(played.first().Samples, tone.mid(0, Rate / 10));

        // What comes next starts when it is written, not where the discarded audio would have ended.
        const qint64 again = output.NowNs();
        QCOMPARE(output.Write(tone.constData(), 100), qint64(100));
        clock->AdvanceMs(10);
        QCOMPARE(output.Played().size(), 2);
        QCOMPARE(output.Played().last().StartNs, again);
    }

    // Without a sound server the output plays silently, by the clock: it takes the sound
    // no faster than it plays, and is playing until the last of it has played.
    void serverlessOutputPlaysThenDrains()
    {
        QTemporaryDir nowhere;
        qputenv("PULSE_SERVER", QByteArray("unix:") + QFile::encodeName(nowhere.filePath("no-server")));
        const auto clock = TTestClock::Make();
        auto output = std::make_unique<TPulseAudioOutput>("test", TPulseAudioOutput::BufferMs, clock);
        // Said once, with libpulse's reason.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(R"(no sound server answers \((?!OK\))[^)]+\))"));
        QVERIFY(output->Open(Rate));
        QVERIFY(!output->IsConnected());
        const QVector<qint16> tone = Tone(300);
        // The failed connection is found at once or on libpulse's thread; until then, or until
        // the hold-back is over by the clock, Write takes nothing.
        qint64 written = 0;
        qint64 advancedMs = 0;
        while (written < tone.size()) {
            QVERIFY(advancedMs < 2000);
            const qint64 n = output->Write(tone.constData() + written, tone.size() - written);
            written += n;
            QVERIFY(written == 0 || output->IsPlaying());  // Write came back before the sound played out
            clock->AdvanceMs(5);
            advancedMs += 5;
        }
        // No more than the buffer is ahead of the clock.
        QVERIFY2(advancedMs >= 300 - TPulseAudioOutput::BufferMs, qPrintable(QString::number(advancedMs)));
        QVERIFY(output->IsPlaying());
        clock->AdvanceMs(TPulseAudioOutput::BufferMs);
        QVERIFY(!output->IsPlaying());

        // Playing again after draining, and discarding that at once.
        QVERIFY(output->Write(tone.constData(), 1000) > 0);
        QVERIFY(output->IsPlaying());
        output->Discard();
        QVERIFY(!output->IsPlaying());
        QVERIFY(output->Write(tone.constData(), 1000) > 0);
        clock->AdvanceUs(1000 * 1'000'000LL / Rate + 1);  // libpulse's clock counts microseconds
        QVERIFY(!output->IsPlaying());
        qunsetenv("PULSE_SERVER");
    }

    // A server that takes the connection and never answers (hung, or stopped under a
    // debugger): no call waits for it, so the clock and the buttons of the window that
    // plays through this output never stall (a call that waited would hang here, as the
    // server never answers; bench_output_calls measures how long each call takes). The
    // sound is held back a moment for the server, then goes on by the clock; past the
    // time allowed to answer, the server counts as absent.
    void serverThatNeverAnswersBlocksNoCall()
    {
        TUnansweringSoundServer server;
        QVERIFY(server.IsListening());

        const auto clock = TTestClock::Make();
        const QVector<qint16> tone = Tone(300);
        auto output = std::make_unique<TPulseAudioOutput>("test", TPulseAudioOutput::BufferMs, clock);
        QVERIFY(output->Open(Rate));
        QCOMPARE(output->Write(tone.constData(), tone.size()), qint64(0));
        clock->AdvanceUs(TPulseAudioOutput::HoldBackUs - 1);
        QCOMPARE(output->Write(tone.constData(), tone.size()), qint64(0));
        clock->AdvanceUs(1);
        const auto writeAll = [&] {
            qint64 written = 0;
            for (int step = 0; written < tone.size() && step < 1000; ++step) {
                written += output->Write(tone.constData() + written, tone.size() - written);
                clock->AdvanceMs(10);
            }
            return written;
        };
        QCOMPARE(writeAll(), qint64(tone.size()));
        QVERIFY(output->IsPlaying());
        QVERIFY(!output->IsConnected());
        output->Discard();
        QVERIFY(!output->IsPlaying());

        // Past the time allowed to answer the server counts as absent: still nothing waits.
        clock->AdvanceUs(TPulseAudioOutput::ConnectTimeoutUs);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(R"(the sound server does not answer \(.+\))"));
        QCOMPARE(writeAll(), qint64(tone.size()));
        QVERIFY(output->IsPlaying());
        QVERIFY(!output->IsConnected());
        output->Discard();
        QVERIFY(!output->IsPlaying());

        // Every second a new connection is tried, and fails the same way: said once for
        // the whole episode, not once a try.
        QTest::failOnWarning(QRegularExpression("TPulseAudioOutput"));
        for (int attempt = 0; attempt < 3; ++attempt) {
            clock->AdvanceUs(TPulseAudioOutput::RetryUs);
            QCOMPARE(output->Write(tone.constData(), tone.size()), qint64(0));  // held back for the server
            clock->AdvanceUs(TPulseAudioOutput::ConnectTimeoutUs + 1);
            QCOMPARE(writeAll(), qint64(tone.size()));
            QVERIFY(!output->IsConnected());
            output->Discard();
        }
        output.reset();
    }
};

QTEST_GUILESS_MAIN(TestAudioOutput)
#include "test_speech_audio_output.moc"
