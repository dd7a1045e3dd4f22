// The libpulse output against real sound servers: a private PulseAudio, and PipeWire with
// its PulseAudio front, each with a null sink whose monitor is recorded. Sound after
// sound must come out whole and end on time; sound cut off at any moment, by a discard
// or by destroying the output, must never take the output down; after the server goes
// away and comes back, sound is heard again.

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <thread>

#include "TDesktopSession.h"
#include "TSoundBursts.h"
#include "TTestClock.h"
#include "audio/TPulseAudioOutput.h"

Q_DECLARE_METATYPE(TDesktopSession::SoundServer)

namespace {

constexpr int Rate = 22050;

QVector<qint16> Tone(int ms, int rate = Rate, int channels = 1, double hz = 600)
{
    QVector<qint16> samples(qsizetype(rate) * ms / 1000 * channels);
    for (qsizetype i = 0; i < samples.size(); ++i)
        samples[i] = qint16(8000 * std::sin(2 * M_PI * hz * double(i / channels) / rate));
    return samples;
}

// Writes a sound the way a synthesiser does: as fast as the output takes it, from a
// thread of its own, until it is all written or the writer is stopped.
class TWriter
{
public:
    TWriter(IAudioOutput &output, QVector<qint16> sound, int repeats = 1)
        : thread([this, &output, sound, repeats] {
            for (int r = 0; r < repeats && !abort; ++r) {
                qint64 written = 0;
                while (written < sound.size() && !abort) {
                    const qint64 n = output.Write(sound.constData() + written, sound.size() - written);
                    written += n;
                    if (n == 0)
                        QThread::msleep(5);
                }
            }
        })
    {}
    ~TWriter() { thread.join(); }
    void Stop()
    {
        abort = true;
        thread.join();
        thread = std::thread([] {});
    }

private:
    std::atomic<bool> abort{false};
    std::thread thread;
};

}  // namespace

class TestPulseAudioOutputLive : public QObject
{
    Q_OBJECT

    static void UseServer(const TDesktopSession &session)
    {
        // libpulse reads these when an output connects.
        const QProcessEnvironment env = session.Environment();
        for (const char *name : {"PULSE_SERVER", "PULSE_SINK"})
            qputenv(name, env.value(QString::fromLatin1(name)).toLocal8Bit());
    }

    // Plays one tone and checks that the recording holds it whole.
    static void HearWhole(TDesktopSession &session, IAudioOutput &output, int ms)
    {
        QString error;
        QVERIFY2(session.StartRecording(&error), qPrintable(error));
        {
            TWriter writer(output, Tone(ms));
            QTRY_VERIFY_WITH_TIMEOUT(output.IsPlaying(), 2000);
            QTRY_VERIFY_WITH_TIMEOUT(!output.IsPlaying(), ms + 3000);
        }
        QTest::qWait(300);
        const std::vector<qint16> recording = session.StopRecording();
        const std::vector<TSoundBurst> bursts = TSoundBursts::Find(recording, TDesktopSession::RecordRate, 400, 0.1);
        QVERIFY2(bursts.size() == 1, qPrintable(TSoundBursts::Describe(bursts)));
        QVERIFY2(std::abs(bursts.front().LengthSec() * 1000 - ms) < 30, qPrintable(TSoundBursts::Describe(bursts)));
    }

private slots:
    void soundAfterSoundKeepsItsLengthAndEndsOnTime_data()
    {
        QTest::addColumn<TDesktopSession::SoundServer>("server");
        QTest::newRow("PulseAudio") << TDesktopSession::SoundServer::PulseAudio;
        QTest::newRow("PipeWire") << TDesktopSession::SoundServer::PipeWire;
    }

    void soundAfterSoundKeepsItsLengthAndEndsOnTime()
    {
        QFETCH(TDesktopSession::SoundServer, server);
        TDesktopSession session;
        QString error;
        QVERIFY2(session.StartAudio(&error, server), qPrintable(error));
        UseServer(session);

        constexpr int Sounds = 8;
        constexpr int ToneMs = 300;
        QVERIFY2(session.StartRecording(&error), qPrintable(error));
        TPulseAudioOutput output("test");
        QVERIFY(output.Open(Rate));
        QTRY_VERIFY_WITH_TIMEOUT(output.IsConnected(), 3000);  // connecting goes on in the background

        QList<qint64> playingMs;
        for (int n = 0; n < Sounds; ++n) {
            QElapsedTimer clock;
            clock.start();
            {
                TWriter writer(output, Tone(ToneMs));
                QTRY_VERIFY_WITH_TIMEOUT(output.IsPlaying(), 1000);
            }
            QTRY_VERIFY_WITH_TIMEOUT(!output.IsPlaying(), 5000);
            playingMs.append(clock.elapsed());
            QTest::qWait(400);
        }
        const std::vector<qint16> recording = session.StopRecording();
        const std::vector<TSoundBurst> bursts = TSoundBursts::Find(recording, TDesktopSession::RecordRate, 400, 0.1);
        QStringList ms;
        for (qint64 m : playingMs)
            ms << QString::number(m);
        const QString report =
            QStringLiteral("heard: %1; playing for (ms): %2").arg(TSoundBursts::Describe(bursts), ms.join(' '));
        qInfo("%s", qPrintable(report));
        QCOMPARE(int(bursts.size()), Sounds);
        for (const TSoundBurst &burst : bursts)
            QVERIFY2(std::abs(burst.LengthSec() * 1000 - ToneMs) < 30, qPrintable(report));
        for (qint64 m : playingMs)
            QVERIFY2(m >= ToneMs - 20 && m < ToneMs + 250, qPrintable(report));
    }

    // Sound cut off at random moments: at the start, in the middle, at the very end,
    // with more sound queued behind it, while the other output plays a cue, and by
    // destroying the output itself. Nothing may crash or hang, and afterwards a sound
    // is heard whole. A hundred cut-offs, each kind twenty times at its own random
    // moments and the output destroyed five times while it plays, reach every state a
    // stream passes through between a write and its drain; the time goes on the random
    // waits, so more of them only repeat those states.
    void cutOffAtRandomMomentsThenHeardWhole_data() { soundAfterSoundKeepsItsLengthAndEndsOnTime_data(); }

    void cutOffAtRandomMomentsThenHeardWhole()
    {
        QFETCH(TDesktopSession::SoundServer, server);
        TDesktopSession session;
        QString error;
        QVERIFY2(session.StartAudio(&error, server), qPrintable(error));
        UseServer(session);

        constexpr int Cuts = 100;
        constexpr int ToneMs = 250;
        QRandomGenerator random(20261216);
        auto speech = std::make_unique<TPulseAudioOutput>("speech");
        TPulseAudioOutput cues("cues", 500);
        QVERIFY(speech->Open(Rate));
        QVERIFY(cues.Open(11025, 2));
        const QVector<qint16> tone = Tone(ToneMs);
        const QVector<qint16> cue = Tone(370, 11025, 2, 500);
        for (int n = 0; n < Cuts; ++n) {
            const int kind = n % 5;
            const bool destroy = n % 20 == 4;
            {
                TWriter writer(*speech, tone, kind == 2 ? 3 : 1);  // with sounds queued behind
                if (kind == 3)
                    cues.Write(cue.constData(), cue.size());  // a cue and speech at once
                int waitMs = int(random.bounded(ToneMs));
                if (kind == 0)
                    waitMs = int(random.bounded(3));  // at the start
                else if (kind == 1)
                    waitMs = ToneMs - 15 + int(random.bounded(30));  // at the very end
                QThread::msleep(waitMs);
                if (!destroy) {
                    speech->Discard();  // while the writer may still be writing
                    if (kind == 3)
                        cues.Discard();
                }
                writer.Stop();
            }
            if (destroy) {
                speech.reset();  // the output goes while its sound plays
                speech = std::make_unique<TPulseAudioOutput>("speech");
                QVERIFY(speech->Open(Rate));
            }
            speech->Discard();
            QVERIFY2(!speech->IsPlaying(), qPrintable(QString::number(n)));
        }
        QTRY_VERIFY_WITH_TIMEOUT(speech->IsConnected(), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(cues.IsConnected(), 3000);
        QTest::qWait(300);
        HearWhole(session, *speech, 400);
    }

    // The server goes away while a sound plays and comes back: the sound counts as over
    // in its time, writing never blocks, and the next sound after the return is heard.
    void serverRestartThenHeardAgain_data() { soundAfterSoundKeepsItsLengthAndEndsOnTime_data(); }

    void serverRestartThenHeardAgain()
    {
        QFETCH(TDesktopSession::SoundServer, server);
        TDesktopSession session;
        QString error;
        QVERIFY2(session.StartAudio(&error, server), qPrintable(error));
        UseServer(session);

        // Runs with the machine's clock, and skips the pause between connection attempts.
        const auto testClock = TTestClock::Make(TTestClock::TMode::Running);
        TPulseAudioOutput output("test", TPulseAudioOutput::BufferMs, testClock);
        QVERIFY(output.Open(Rate));
        QTRY_VERIFY_WITH_TIMEOUT(output.IsConnected(), 3000);  // connecting goes on in the background
        {
            TWriter writer(output, Tone(1500));
            QTest::qWait(300);
            session.StopAudio();
            QElapsedTimer clock;
            clock.start();
            QTRY_VERIFY_WITH_TIMEOUT(!output.IsPlaying(), 3000);
            QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
        }
        QVERIFY(!output.IsConnected());
        // Without a server, sound plays silently by the clock.
        {
            QElapsedTimer clock;
            clock.start();
            TWriter writer(output, Tone(300));
            QTRY_VERIFY_WITH_TIMEOUT(output.IsPlaying(), 1000);
            QTRY_VERIFY_WITH_TIMEOUT(!output.IsPlaying(), 3000);
            QVERIFY2(clock.elapsed() >= 250, qPrintable(QString::number(clock.elapsed())));
        }

        QVERIFY2(session.StartAudio(&error, server), qPrintable(error));
        testClock->AdvanceUs(TPulseAudioOutput::RetryUs);  // past the pause between connection attempts
        HearWhole(session, output, 400);
        QVERIFY(output.IsConnected());
    }
};

QTEST_GUILESS_MAIN(TestPulseAudioOutputLive)
#include "test_pulse_audio_output_live.moc"
