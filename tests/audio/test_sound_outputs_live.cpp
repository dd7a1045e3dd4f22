// The sound server's outputs as the program follows them, against real servers (a private
// PulseAudio, and PipeWire with its PulseAudio front): the list with its descriptions,
// outputs plugged in and out, a server that goes and comes back; and an output whose
// stream moves, with the sound it is playing, when another output is chosen.

#include <QThread>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <thread>

#include "TDesktopSession.h"
#include "TSinkRecorder.h"
#include "TSoundBursts.h"
#include "audio/TPulseAudioOutput.h"
#include "audio/TSoundOutputs.h"

Q_DECLARE_METATYPE(TDesktopSession::SoundServer)

namespace {

constexpr int Rate = 22050;
const QString Room = QStringLiteral("room");

QVector<qint16> Tone(int ms)
{
    QVector<qint16> samples(qsizetype(Rate) * ms / 1000);
    for (qsizetype i = 0; i < samples.size(); ++i)
        samples[i] = qint16(8000 * std::sin(2 * M_PI * 600 * double(i) / Rate));
    return samples;
}

bool Lists(const ISoundOutputs &outputs, const QString &name)
{
    const QList<ISoundOutputs::TOutput> listed = outputs.Outputs();
    return std::any_of(listed.begin(), listed.end(), [&](const ISoundOutputs::TOutput &o) { return o.Name == name; });
}

}  // namespace

class TestSoundOutputsLive : public QObject
{
    Q_OBJECT

    static void UseServer(const TDesktopSession &session)
    {
        const QProcessEnvironment env = session.Environment();
        for (const char *name : {"PULSE_SERVER", "PULSE_SINK"})
            qputenv(name, env.value(QString::fromLatin1(name)).toLocal8Bit());
    }

    // A server whose outputs may be loaded and unloaded, for the outputs made from now on.
    static bool StartServer(TDesktopSession &session, TDesktopSession::SoundServer server, QString *error)
    {
        session.SetModuleLoading(true);
        if (!session.StartAudio(error, server))
            return false;
        UseServer(session);
        return true;
    }

    static QString LoadRoom(const TDesktopSession &session)
    {
        QString index;
        session.Tool(QStringLiteral("pactl"),
                     {"load-module", "module-null-sink", "sink_name=" + Room,
                      "sink_properties='device.description=\"Room amplifier\"'"},
                     &index);
        return index.trimmed();
    }

    static void servers_data()
    {
        QTest::addColumn<TDesktopSession::SoundServer>("server");
        QTest::newRow("PulseAudio") << TDesktopSession::SoundServer::PulseAudio;
        QTest::newRow("PipeWire") << TDesktopSession::SoundServer::PipeWire;
    }

private slots:
    // The list has every output with its description and follows outputs plugged in and
    // out, telling its handler; the target is the chosen output while it is there, the
    // default while it is not, and each change of it is a new generation.
    void followsTheOutputsAndTheChoice_data() { servers_data(); }
    void followsTheOutputsAndTheChoice()
    {
        QFETCH(TDesktopSession::SoundServer, server);
        TDesktopSession session;
        QString error;
        QVERIFY2(StartServer(session, server, &error), qPrintable(error));

        TSoundOutputs outputs;
        std::atomic<int> news{0};
        outputs.SetChangeHandler([&news] { ++news; });
        QTRY_VERIFY_WITH_TIMEOUT(Lists(outputs, QStringLiteral("voxtide_null")), 5000);
        QVERIFY(outputs.Listed());
        outputs.Choose(Room);
        std::uint64_t generation = 0;
        QCOMPARE(outputs.Target(generation), QByteArray());  // not plugged in yet
        const std::uint64_t missing = generation;

        const int before = news;
        const QString module = LoadRoom(session);
        QVERIFY2(!module.isEmpty(), qPrintable(session.Logs()));
        QTRY_VERIFY_WITH_TIMEOUT(Lists(outputs, Room), 5000);
        QVERIFY(news > before);
        for (const ISoundOutputs::TOutput &output : outputs.Outputs()) {
            if (output.Name == Room)
                QCOMPARE(output.Description, QStringLiteral("Room amplifier"));
        }
        QCOMPARE(outputs.Target(generation), Room.toUtf8());
        QVERIFY(generation != missing);
        const std::uint64_t present = generation;

        QVERIFY(session.Tool(QStringLiteral("pactl"), {"unload-module", module}));
        QTRY_VERIFY_WITH_TIMEOUT(!Lists(outputs, Room), 5000);
        QCOMPARE(outputs.Target(generation), QByteArray());
        QVERIFY(generation != present);
        QCOMPARE(outputs.Chosen(), Room);  // the choice stays
    }

    // A server that goes away leaves the list empty and is not answering; back, it is
    // listed again.
    void aServerThatGoesAndComesBack()
    {
        TDesktopSession session;
        QString error;
        QVERIFY2(session.StartAudio(&error), qPrintable(error));
        UseServer(session);
        TSoundOutputs outputs;
        QTRY_VERIFY_WITH_TIMEOUT(Lists(outputs, QStringLiteral("voxtide_null")), 5000);
        QVERIFY(outputs.Answering());
        session.StopAudio();
        QTRY_VERIFY_WITH_TIMEOUT(outputs.Outputs().isEmpty(), 5000);
        QVERIFY(outputs.Listed());
        QVERIFY(!outputs.Answering());
        QVERIFY2(session.StartAudio(&error), qPrintable(error));
        QTRY_VERIFY_WITH_TIMEOUT(Lists(outputs, QStringLiteral("voxtide_null")), 10000);
        QVERIFY(outputs.Answering());
    }

    // Another output chosen while a 3 s tone plays: the server moves the stream with what
    // it holds, so the tone goes on there; the two parts make the whole tone, with no
    // gap or repeat of note, and the output still ends on time.
    void aPlayingStreamMovesWithItsSound_data() { servers_data(); }
    void aPlayingStreamMovesWithItsSound()
    {
        QFETCH(TDesktopSession::SoundServer, server);
        TDesktopSession session;
        QString error;
        QVERIFY2(StartServer(session, server, &error), qPrintable(error));
        QVERIFY2(!LoadRoom(session).isEmpty(), qPrintable(session.Logs()));
        auto outputs = std::make_shared<TSoundOutputs>();
        QTRY_VERIFY_WITH_TIMEOUT(Lists(*outputs, Room), 5000);

        TPulseAudioOutput output("test", 1000, TSteadyClock::Shared(), outputs);
        QVERIFY(output.Open(Rate));
        QTRY_VERIFY_WITH_TIMEOUT(output.IsConnected(), 3000);
        QVERIFY2(session.StartRecording(&error), qPrintable(error));
        TSinkRecorder onRoom(session.Environment(), Room);
        QVERIFY2(onRoom.Start(&error), qPrintable(error));

        constexpr int ToneMs = 3000;
        const QVector<qint16> tone = Tone(ToneMs);
        std::thread writer([&] {
            qint64 written = 0;
            while (written < tone.size()) {
                const qint64 n = output.Write(tone.constData() + written, tone.size() - written);
                written += n;
                if (n == 0)
                    QThread::msleep(5);
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(output.IsPlaying(), 2000);
        QTest::qWait(1000);
        outputs->Choose(Room);
        writer.join();
        QTRY_VERIFY_WITH_TIMEOUT(!output.IsPlaying(), ToneMs + 3000);
        QTest::qWait(300);

        const auto onDefault = TSoundBursts::Find(session.StopRecording(), TDesktopSession::RecordRate, 400, 0.1);
        const auto moved = TSoundBursts::Find(onRoom.Stop(), TDesktopSession::RecordRate, 400, 0.1);
        const QString heard =
            QStringLiteral("default %1; room %2").arg(TSoundBursts::Describe(onDefault), TSoundBursts::Describe(moved));
        qInfo("%s", qPrintable(heard));
        QVERIFY2(onDefault.size() == 1 && moved.size() == 1, qPrintable(heard));
        QVERIFY2(onDefault[0].LengthSec() > 0.5, qPrintable(heard));  // it began where it was
        QVERIFY2(moved[0].LengthSec() > 0.5, qPrintable(heard));      // and went on where it was sent
        // The two parts, on recordings of their own, add up to the tone within the move.
        const double total = onDefault[0].LengthSec() + moved[0].LengthSec();
        QVERIFY2(std::abs(total - ToneMs / 1000.0) < 0.25, qPrintable(heard));
    }
};

QTEST_GUILESS_MAIN(TestSoundOutputsLive)
#include "test_sound_outputs_live.moc"
