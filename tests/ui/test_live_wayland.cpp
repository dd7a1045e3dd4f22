// The built program natively on Wayland, as on Debian's GNOME session: under a headless
// sway with two outputs, with its sound going to a private PulseAudio null sink. The
// window shows, F5 runs a list that is heard, the room display goes full screen on the
// second output as the compositor's own tree says (and comes back there at the next
// start), and closing the window ends the process.

#include <QDir>
#include <QElapsedTimer>
#include <QtTest>

#include "RequireTool.h"
#include "TDesktopSession.h"
#include "TInstalledCopy.h"
#include "TSoundBursts.h"
#include "TWaylandSession.h"
#include "TWindowLayout.h"

#ifndef VOXTIDE_PROGRAM
#error "VOXTIDE_PROGRAM must name the built program"
#endif

namespace {

const QByteArray List = "\xEF\xBB\xBF"
                        "Enabled,TimeSec,Text,Volume,Rate\r\n"
                        "1,2,\"Two seconds.\",100,0\r\n"
                        "1,600,\"Ten minutes.\",100,0\r\n";
const QString MainTitle = QStringLiteral("Voxtide ver 1.1.0");
const QString RoomTitle = QStringLiteral("Voxtide – Room display");

// The share of an image's pixels that are black, as the room display's background is.
double BlackShare(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    qint64 black = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            black += qGray(line[x]) < 16;
    }
    return rgb.isNull() ? 0 : double(black) / (double(rgb.width()) * rgb.height());
}

}  // namespace

class TestLiveWayland : public QObject
{
    Q_OBJECT

    TWaylandSession wayland;
    TDesktopSession sound;  // only its sound server and recording
    std::unique_ptr<TInstalledCopy> copy;
    QProcess program;

    std::optional<TWaylandSession::TWindow> Window(const QString &title)
    {
        for (const TWaylandSession::TWindow &window : wayland.Windows()) {
            if (window.Title == title && window.Pid == program.processId())
                return window;
        }
        return std::nullopt;
    }

    bool StartProgram()
    {
        QProcessEnvironment env = wayland.ClientEnvironment(sound.Environment());
        const QProcessEnvironment english = TWindowLayout::English();
        for (const QString &key : english.keys())
            env.insert(key, english.value(key));
        // Qt's Wayland platform leaves objects to the process's end, some allocated
        // through graphics libraries it has let go of by then: only full stacks show the
        // leak checker that they are Qt's (tests/lsan.supp), not the program's.
        if (env.contains(QStringLiteral("ASAN_OPTIONS")))
            env.insert(QStringLiteral("ASAN_OPTIONS"),
                       env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":fast_unwind_on_malloc=0"));
        TDesktopSession::DiesWithParent(program);
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(copy->program, QStringList());
        return program.waitForStarted()
               && TDesktopSession::WaitUntil([&] { return Window(MainTitle).has_value(); }, 30000);
    }

    // Waits until the compositor has the room display full screen on HEADLESS-2.
    bool RoomDisplayFillsTheSecondOutput()
    {
        return TDesktopSession::WaitUntil(
            [&] {
                const auto room = Window(RoomTitle);
                return room && room->FullScreen && room->Output == QLatin1String("HEADLESS-2");
            },
            10000);
    }

    QString Report()
    {
        QStringList lines;
        for (const TWaylandSession::TWindow &w : wayland.Windows())
            lines << QStringLiteral("%1 on %2 %3,%4 %5x%6%7%8")
                         .arg(w.Title, w.Output)
                         .arg(w.Rect.x())
                         .arg(w.Rect.y())
                         .arg(w.Rect.width())
                         .arg(w.Rect.height())
                         .arg(w.FullScreen ? QStringLiteral(" full screen") : QString(),
                              w.Focused ? QStringLiteral(" focused") : QString());
        return lines.join(QStringLiteral("; ")) + QStringLiteral("\nprogram: ")
               + QString::fromLocal8Bit(program.readAll().right(2000));
    }

private slots:
    void initTestCase()
    {
        VOXTIDE_REQUIRE_TOOL(TWaylandSession::Missing());
        VOXTIDE_REQUIRE_TOOL(
            TDesktopSession::Missing(TDesktopSession::AudioTools(TDesktopSession::SoundServer::PulseAudio)));
        QString error;
        QVERIFY2(wayland.Start(&error), qPrintable(error));
        QVERIFY2(sound.StartAudio(&error), qPrintable(error));
        copy = std::make_unique<TInstalledCopy>(QStringLiteral(VOXTIDE_PROGRAM), QStringLiteral(VOXTIDE_LANG_DIR));
        copy->WriteDefault(List);
    }

    void cleanupTestCase() { TDesktopSession::End(program); }

    void theWindowRunsAListAndTheRoomDisplayFillsTheSecondOutput()
    {
        QVERIFY2(StartProgram(), qPrintable(Report()));
        const auto main = Window(MainTitle);
        QCOMPARE(main->AppId, QStringLiteral("voxtide"));  // as the desktop entry names it
        QCOMPARE(main->Output, QStringLiteral("HEADLESS-1"));
        QVERIFY(main->Focused);

        // F5 runs the list: the start cue, then "Two seconds." two seconds later. Recorded
        // until the announcement has sounded for half a second: a loaded machine may take
        // a while to take the key.
        QString error;
        QVERIFY2(sound.StartRecording(&error), qPrintable(error));
        QVERIFY(wayland.Type({"F5"}));
        const int rate = TDesktopSession::RecordRate;
        // On a loaded machine the compositor may hand the first key over before the
        // window takes keys: when no start cue is heard in a few seconds, F5 again (a
        // run that had begun would have sounded its cue by then, so this never pauses it).
        const auto cueHeard = [&] { return !TSoundBursts::Find(sound.RecordingSoFar(), rate).empty(); };
        if (!TDesktopSession::WaitUntil(cueHeard, 6000))
            QVERIFY(wayland.Type({"F5"}));
        TDesktopSession::WaitUntil(
            [&] {
                const std::vector<qint16> soFar = sound.RecordingSoFar();
                const std::vector<TSoundBurst> bursts = TSoundBursts::Find(soFar, rate);
                return bursts.size() >= 2 && double(soFar.size()) / rate > bursts[1].onsetSec + 0.5;
            },
            15000);
        const std::vector<TSoundBurst> heard = TSoundBursts::Find(sound.StopRecording(), rate);
        QVERIFY2(heard.size() >= 2, qPrintable(TSoundBursts::Describe(heard)));
        const double after = heard[1].onsetSec - heard[0].onsetSec;
        QVERIFY2(after > 1.8 && after < 2.2, qPrintable(TSoundBursts::Describe(heard)));

        // View → Room display on → the second output.
        QVERIFY(wayland.Type({"alt+i", "o", "Down", "Return"}));
        QVERIFY2(RoomDisplayFillsTheSecondOutput(), qPrintable(Report()));
        QCOMPARE(Window(RoomTitle)->Rect, wayland.OutputRect(QStringLiteral("HEADLESS-2")));
        QCOMPARE(Window(MainTitle)->Output, QStringLiteral("HEADLESS-1"));
        QVERIFY2(Window(MainTitle)->Focused, qPrintable(Report()));  // the window keeps the keys

        // The second output shows the display (white on black) and the first the window.
        QImage second;
        QVERIFY(TDesktopSession::WaitUntil(
            [&] {
                second = wayland.Screenshot(QStringLiteral("HEADLESS-2"));
                return BlackShare(second) > 0.6;
            },
            5000));
        const QImage first = wayland.Screenshot(QStringLiteral("HEADLESS-1"));
        QVERIFY(!first.isNull());
        QVERIFY2(BlackShare(first) < 0.2, qPrintable(QString::number(BlackShare(first))));
        if (const QString shots = qEnvironmentVariable("VOXTIDE_SCREENSHOTS"); !shots.isEmpty()) {
            first.save(QDir(shots).filePath(QStringLiteral("wayland-main.png")));
            second.save(QDir(shots).filePath(QStringLiteral("wayland-room.png")));
        }

        // Closing the window as the compositor asks ends the process, room display and all.
        QElapsedTimer closing;
        closing.start();
        QVERIFY(wayland.Command(QStringLiteral("[title=\"^Voxtide ver\"] kill")));
        QVERIFY2(program.waitForFinished(5000), qPrintable(Report()));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 0, qPrintable(QString::fromLocal8Bit(program.readAll().right(3000))));
        qInfo("closed in %lld ms", closing.elapsed());
        QVERIFY(TDesktopSession::WaitUntil([&] { return wayland.Windows().isEmpty(); }, 5000));
    }

    // The next start opens the room display again, full screen on the output it was on:
    // on Wayland the output and full screen are remembered, a window's position cannot be.
    void theRoomDisplayComesBackOnItsOutput()
    {
        QVERIFY2(StartProgram(), qPrintable(Report()));
        QVERIFY2(RoomDisplayFillsTheSecondOutput(), qPrintable(Report()));
        QVERIFY(wayland.Command(QStringLiteral("[title=\"^Voxtide ver\"] kill")));
        QVERIFY2(program.waitForFinished(5000), qPrintable(Report()));
        QCOMPARE(program.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestLiveWayland)
#include "test_live_wayland.moc"
