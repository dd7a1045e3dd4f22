// The Qt audio output against a real sound server: a private PulseAudio with a null sink
// whose monitor is recorded. Sound after sound must come out whole, at its length, and
// the output must report the end of each one when it has been heard, not much later.

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

#include <cmath>

#include "TDesktopSession.h"
#include "TQtAudioOutput.h"
#include "TSoundBursts.h"

class TestQtAudioOutputLive : public QObject
{
    Q_OBJECT

    static constexpr int Rate = 22050;
    TDesktopSession server;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(server.StartAudio(&error), qPrintable(error));
        // libpulse reads these when the first audio object connects.
        const QProcessEnvironment env = server.Environment();
        for (const char *name : {"PULSE_SERVER", "PULSE_SINK"})
            qputenv(name, env.value(QString::fromLatin1(name)).toLocal8Bit());
    }

    void soundAfterSoundKeepsItsLengthAndEndsOnTime()
    {
        constexpr int Sounds = 8;
        constexpr int ToneMs = 300;
        QVector<qint16> tone(Rate * ToneMs / 1000);
        for (int i = 0; i < tone.size(); ++i)
            tone[i] = qint16(8000 * std::sin(2 * M_PI * 600 * i / Rate));

        QString error;
        QVERIFY2(server.StartRecording(&error), qPrintable(error));
        std::unique_ptr<IAudioOutput> output = TQtAudioOutput::CreateDefault();
        QVERIFY(dynamic_cast<TQtAudioOutput *>(output.get()));  // the server's sink, not the silent stand-in
        QVERIFY(output->Open(Rate));

        QList<qint64> playingMs;
        for (int n = 0; n < Sounds; ++n) {
            QElapsedTimer clock;
            clock.start();
            qint64 written = 0;
            while (written < tone.size()) {
                written += output->Write(tone.constData() + written, tone.size() - written);
                QThread::msleep(5);
            }
            QTRY_VERIFY_WITH_TIMEOUT(!output->IsPlaying(), 5000);
            playingMs.append(clock.elapsed());
            QTest::qWait(400);
        }
        const std::vector<qint16> recording = server.StopRecording();
        const std::vector<TSoundBurst> bursts = TSoundBursts::Find(recording, TDesktopSession::RecordRate, 400, 0.1);

        QString heard;
        for (const TSoundBurst &burst : bursts)
            heard += QStringLiteral("%1 ms ").arg(qRound(burst.LengthSec() * 1000));
        const QString report = QStringLiteral("heard: %1; playing for (ms): %2").arg(heard).arg(
            [&] {
                QStringList s;
                for (qint64 ms : playingMs)
                    s << QString::number(ms);
                return s.join(QLatin1Char(' '));
            }());
        qInfo("%s", qPrintable(report));
        QCOMPARE(int(bursts.size()), Sounds);
        for (const TSoundBurst &burst : bursts)
            QVERIFY2(std::abs(burst.LengthSec() * 1000 - ToneMs) < 30, qPrintable(report));
        // The first sound also waits for the stream to open.
        for (int n = 1; n < Sounds; ++n)
            QVERIFY2(playingMs[n] < ToneMs + 250, qPrintable(report));
    }
};

QTEST_GUILESS_MAIN(TestQtAudioOutputLive)
#include "test_qt_audio_output_live.moc"
