// Playback → Sound output in the built program on a private desktop whose sound server
// has more than one output: speech and cues go to the chosen output and not the other,
// move to the default when the chosen one is unplugged mid-run and come back when it is
// plugged in again; the choice is remembered; and a network output (an RTP sender to
// another sound server on this machine) carries the announcements to the other server.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "FreePort.h"
#include "RequireTool.h"
#include "TDesktopSession.h"
#include "TProgramOnDesktop.h"
#include "TRunningProgram.h"
#include "TSinkRecorder.h"
#include "TSoundBursts.h"
#include "TWindowLayout.h"

#ifndef VOXTIDE_PROGRAM
#error "VOXTIDE_PROGRAM must name the built program"
#endif

namespace {

const QByteArray Header = "\xEF\xBB\xBF"
                          "Enabled,TimeSec,Text,Volume,Rate\r\n";
const QString DefaultSink = QStringLiteral("voxtide_null");
const QString RoomSink = QStringLiteral("room");
const QString RoomDescription = QStringLiteral("Room amplifier");

// The bursts of a recording on the test's time line: seconds since `clock` started.
std::vector<TSoundBurst> Heard(const TSinkRecorder &recorder, const std::vector<qint16> &samples,
                               const QElapsedTimer &clock)
{
    std::vector<TSoundBurst> bursts = TSoundBursts::Find(samples, TDesktopSession::RecordRate);
    const double origin = double(recorder.StartedAtMs(clock)) / 1000.0;
    for (TSoundBurst &burst : bursts) {
        burst.onsetSec += origin;
        burst.endSec += origin;
    }
    return bursts;
}

// Whether a burst begins within [fromSec, toSec).
bool HeardBetween(const std::vector<TSoundBurst> &bursts, double fromSec, double toSec)
{
    return std::any_of(bursts.begin(), bursts.end(),
                       [&](const TSoundBurst &b) { return b.onsetSec >= fromSec && b.onsetSec < toSec; });
}

}  // namespace

class TestLiveSoundOutput : public QObject
{
    Q_OBJECT

    TProgramOnDesktop live{QStringLiteral(VOXTIDE_PROGRAM), QStringLiteral(VOXTIDE_LANG_DIR)};

    bool Pactl(const QStringList &args, QString *output = nullptr)
    {
        return live.Desktop().Tool(QStringLiteral("pactl"), args, output);
    }

    // Loads a null sink with a description, returns its module's index (empty on failure).
    QString LoadSink(const QString &name, const QString &description)
    {
        QString index;
        if (!Pactl({"load-module", "module-null-sink", "sink_name=" + name,
                    QStringLiteral("sink_properties='device.description=\"%1\"'").arg(description)},
                   &index))
            return QString();
        return index.trimmed();
    }

    QString SettingsPath()
    {
        return live.Desktop().Environment().value(QStringLiteral("XDG_CONFIG_HOME"))
               + QStringLiteral("/Voxtide/Voxtide.conf");
    }

    QString ChosenInSettings()
    {
        QSettings settings(SettingsPath(), QSettings::IniFormat);
        return settings.value(QStringLiteral("SoundOutput/Output")).toString();
    }

private slots:
    void initTestCase()
    {
        VOXTIDE_REQUIRE_TOOL(TProgramOnDesktop::Missing({}));
        QString error;
        TProgramOnDesktop::TOptions options;
        options.soundModules = true;
        QVERIFY2(live.StartDesktop(options, &error), qPrintable(error));
    }

    void cleanup() { live.EndProgram(); }
    void cleanupTestCase() { live.End(); }

    // The room's output is picked from the menu by keyboard; a run is heard on it and not
    // on the default; unplugged mid-run, the next announcement is heard on the default,
    // and once plugged in again the one after is heard on the room's output again. The
    // next start plays to it without being asked.
    void theChosenOutputIsHeardAndFollowed()
    {
        QString roomModule = LoadSink(RoomSink, RoomDescription);
        QVERIFY2(!roomModule.isEmpty(), qPrintable(live.Desktop().Logs()));
        QString error;
        QVERIFY2(live.StartProgram(Header + "1,2,\"One.\",100,0\r\n1,9,\"Two.\",100,0\r\n1,16,\"Three.\",100,0\r\n",
                                   TWindowLayout::English(), &error),
                 qPrintable(error));
        const QString window = live.Program().Window();

        // Playback menu, Sound output: System default, the null sink, the room.
        QVERIFY(live.Desktop().PressKeys(window, QStringLiteral("alt+p o Down Down Return")));
        QVERIFY2(TDesktopSession::WaitUntil([&] { return ChosenInSettings() == RoomSink; }, 5000),
                 qPrintable(QStringLiteral("chosen: %1").arg(ChosenInSettings())));

        TSinkRecorder onDefault(live.Desktop().Environment(), DefaultSink);
        TSinkRecorder onRoom(live.Desktop().Environment(), RoomSink);
        QVERIFY2(onDefault.Start(&error), qPrintable(error));
        QVERIFY2(onRoom.Start(&error), qPrintable(error));
        QElapsedTimer clock;
        clock.start();
        // The key reaches the program while xdotool runs, so the start cue may sound before
        // PressKeys returns: it is looked for from the moment the key began to be pressed.
        const double pressedSec = double(clock.elapsed()) / 1000.0;
        QVERIFY(live.Desktop().PressKeys(window, QStringLiteral("F5")));
        const double startSec = double(clock.elapsed()) / 1000.0;

        // Unplugged at 5 s (after "One.", before "Two."); the room's recording ends with it.
        QTest::qWait(int(5000 - clock.elapsed()));
        std::vector<qint16> roomBefore = onRoom.Stop();
        const std::vector<TSoundBurst> heardBefore = Heard(onRoom, roomBefore, clock);
        QVERIFY(Pactl({"unload-module", roomModule}));
        // Plugged in again at 12 s (after "Two.", before "Three.").
        QTest::qWait(int(12000 - clock.elapsed()));
        roomModule = LoadSink(RoomSink, RoomDescription);
        QVERIFY(!roomModule.isEmpty());
        TSinkRecorder onRoomAgain(live.Desktop().Environment(), RoomSink);
        QVERIFY2(onRoomAgain.Start(&error), qPrintable(error));
        QTest::qWait(int(21000 - clock.elapsed()));
        const std::vector<TSoundBurst> heardAfter = Heard(onRoomAgain, onRoomAgain.Stop(), clock);
        const std::vector<TSoundBurst> heardOnDefault = Heard(onDefault, onDefault.Stop(), clock);

        const QString heard = QStringLiteral("start at %1 s; room before %2; default %3; room after %4")
                                  .arg(startSec, 0, 'f', 2)
                                  .arg(TSoundBursts::Describe(heardBefore), TSoundBursts::Describe(heardOnDefault),
                                       TSoundBursts::Describe(heardAfter));
        qInfo("%s", qPrintable(heard));
        // The start cue and "One." on the room only.
        QVERIFY2(HeardBetween(heardBefore, pressedSec, startSec + 1), qPrintable(heard));
        QVERIFY2(HeardBetween(heardBefore, startSec + 1.5, startSec + 3), qPrintable(heard));
        QVERIFY2(!HeardBetween(heardOnDefault, startSec - 1, startSec + 4), qPrintable(heard));
        // "Two." on the default while the room is gone.
        QVERIFY2(HeardBetween(heardOnDefault, startSec + 8.5, startSec + 10), qPrintable(heard));
        // "Three." and the stop cue on the room again, not on the default.
        QVERIFY2(HeardBetween(heardAfter, startSec + 15.5, startSec + 17), qPrintable(heard));
        QVERIFY2(!HeardBetween(heardOnDefault, startSec + 13, startSec + 21), qPrintable(heard));

        // The next start plays to the room without being asked.
        QVERIFY(live.Desktop().PressKeys(window, QStringLiteral("alt+F4")));
        QVERIFY(live.Program().Process().waitForFinished(TRunningProgram::AppearMs));
        QCOMPARE(ChosenInSettings(), RoomSink);
        QVERIFY2(live.Program().Start(TWindowLayout::English(), &error), qPrintable(error));
        TSinkRecorder nextStart(live.Desktop().Environment(), RoomSink);
        TSinkRecorder nextDefault(live.Desktop().Environment(), DefaultSink);
        QVERIFY2(nextStart.Start(&error), qPrintable(error));
        QVERIFY2(nextDefault.Start(&error), qPrintable(error));
        clock.restart();
        QVERIFY(live.Desktop().PressKeys(live.Program().Window(), QStringLiteral("F5")));
        QTest::qWait(4000);
        const std::vector<TSoundBurst> nextRoom = Heard(nextStart, nextStart.Stop(), clock);
        const std::vector<TSoundBurst> nextOther = Heard(nextDefault, nextDefault.Stop(), clock);
        QVERIFY2(HeardBetween(nextRoom, 1.5, 3.5) && nextOther.empty(),
                 qPrintable(QStringLiteral("room %1; default %2")
                                .arg(TSoundBursts::Describe(nextRoom), TSoundBursts::Describe(nextOther))));
        QVERIFY(Pactl({"unload-module", roomModule}));
    }

    // An RTP sender set up as a sound output (a null sink whose monitor module-rtp-send
    // sends to 127.0.0.1) and chosen in the settings: the announcement is recorded on a
    // second sound server that receives the stream with module-rtp-recv.
    void aNetworkOutputReachesAnotherServer()
    {
        // The receiving server first: a null sink fed by module-rtp-recv, which listens
        // for the sender's announcements on 127.0.0.1.
        QTemporaryDir hall;
        QVERIFY(hall.isValid());
        const QString socket = hall.filePath(QStringLiteral("native"));
        const QString hallLog = hall.filePath(QStringLiteral("pulseaudio.log"));
        QProcessEnvironment hallEnv = live.Desktop().Environment();
        hallEnv.insert(QStringLiteral("HOME"), hall.path());
        hallEnv.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + socket);
        hallEnv.remove(QStringLiteral("PULSE_SINK"));
        QProcess hallServer;
        struct TEnd
        {
            QProcess &process;
            ~TEnd() { TDesktopSession::End(process); }
        } endHall{hallServer};
        TDesktopSession::StartLogged(
            hallServer, QStringLiteral("pulseaudio"),
            {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--log-target=stderr",
             "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket,
             "--load=module-null-sink sink_name=hall", "--load=module-rtp-recv sap_address=127.0.0.1 sink=hall"},
            hallEnv, hallLog);
        QVERIFY2(TDesktopSession::WaitUntil([&] { return QFileInfo::exists(socket); }, 10000),
                 qPrintable(TDesktopSession::LogTail(hallLog, 2000)));
        const auto hallStreams = [&] {
            QProcess pactl;
            pactl.setProcessEnvironment(hallEnv);
            pactl.start(QStringLiteral("pactl"), {"list", "short", "sink-inputs"});
            return pactl.waitForFinished(5000) ? QString::fromLocal8Bit(pactl.readAllStandardOutput()).trimmed()
                                               : QString();
        };

        // The sender: a null sink whose monitor module-rtp-send sends to 127.0.0.1.
        const int port = FreePort() & ~1;  // RTP wants an even port
        const QString sinkModule = LoadSink(QStringLiteral("rtp"), QStringLiteral("RTP to the hall"));
        QVERIFY(!sinkModule.isEmpty());
        QString sendModule;
        QVERIFY2(Pactl({"load-module", "module-rtp-send", "source=rtp.monitor", "destination_ip=127.0.0.1",
                        QStringLiteral("port=%1").arg(port)},
                       &sendModule),
                 qPrintable(QStringLiteral("module-rtp-send needs gstreamer1.0-plugins-base and -good\n")
                            + live.Desktop().Logs()));
        // The receiver joins the session at the sender's next announcement (every 5 s).
        QVERIFY2(TDesktopSession::WaitUntil([&] { return !hallStreams().isEmpty(); }, 15000),
                 qPrintable(TDesktopSession::LogTail(hallLog, 2000)));
        TSinkRecorder inHall(hallEnv, QStringLiteral("hall"));
        QString error;
        QVERIFY2(inHall.Start(&error), qPrintable(error));

        // Chosen as the last start left it in the settings.
        {
            QDir().mkpath(QFileInfo(SettingsPath()).path());
            QSettings settings(SettingsPath(), QSettings::IniFormat);
            settings.setValue(QStringLiteral("SoundOutput/Output"), QStringLiteral("rtp"));
            settings.setValue(QStringLiteral("SoundOutput/Description"), QStringLiteral("RTP to the hall"));
        }
        QVERIFY2(live.StartProgram(Header + "1,1,\"Welcome to the hall.\",100,0\r\n", TWindowLayout::English(), &error),
                 qPrintable(error));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(live.Desktop().PressKeys(live.Program().Window(), QStringLiteral("F5")));
        QTest::qWait(6000);
        const std::vector<TSoundBurst> heard = Heard(inHall, inHall.Stop(), clock);
        qInfo("heard in the hall: %s", qPrintable(TSoundBursts::Describe(heard)));
        // The start cue, the announcement a second later and the stop cue, through RTP.
        QVERIFY2(heard.size() >= 2 && HeardBetween(heard, 0.5, 3.5),
                 qPrintable(TSoundBursts::Describe(heard) + "\n" + TDesktopSession::LogTail(hallLog, 2000)));
        Pactl({"unload-module", sendModule.trimmed()});
        Pactl({"unload-module", sinkModule});
    }
};

QTEST_GUILESS_MAIN(TestLiveSoundOutput)
#include "test_live_sound_output.moc"
