// The built program on screens too small for its designed window: 1280 x 1024 and
// 1920 x 1080 at 200 % scaling, in Japanese. The window and its frame stay inside the
// screen, and its content scrolls; at 100 % on 1920 x 1080 it keeps its designed size.
// And on a desk with a second screen (a projector) beside the first: the room display
// goes full screen on the screen chosen for it, and comes back there at the next start.

#include <QtTest>

#include <unistd.h>

#include "RequireTool.h"
#include "TDesktopSession.h"
#include "TProgramOnDesktop.h"
#include "TRunningProgram.h"
#include "TWindowLayout.h"

#ifndef VOXTIDE_PROGRAM
#error "VOXTIDE_PROGRAM must name the built program"
#endif

class TestLiveScreens : public QObject
{
    Q_OBJECT

    TProgramOnDesktop live{QStringLiteral(VOXTIDE_PROGRAM), QStringLiteral(VOXTIDE_LANG_DIR)};

private slots:
    void cleanup() { live.End(); }

    void windowStaysOnTheScreen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("scale");
        QTest::newRow("1280x1024 at 200%") << QSize(1280, 1024) << "2";
        QTest::newRow("1920x1080 at 200%") << QSize(1920, 1080) << "2";
        QTest::newRow("1920x1080 at 100%") << QSize(1920, 1080) << "1";
    }

    void windowStaysOnTheScreen()
    {
        QFETCH(QSize, screen);
        QFETCH(QString, scale);
        const TProgramOnDesktop::TOptions options{.sound = std::nullopt, .screen = screen};
        VOXTIDE_REQUIRE_TOOL(TProgramOnDesktop::Missing(options));
        QString error;
        QVERIFY2(live.StartDesktop(options, &error), qPrintable(error));
        QProcessEnvironment env = TWindowLayout::Japanese();
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
        QVERIFY2(live.StartProgram({}, env, &error), qPrintable(error));
        TDesktopSession &desktop = live.Desktop();
        TRunningProgram &program = live.Program();

        // The window as the X server holds it (without the frame), and where it stands on
        // the screen (xwininfo's absolute position; the frame's title lies above it).
        const QImage shown = program.SettledGrab();
        QString geometry;
        QVERIFY(desktop.Tool(QStringLiteral("xwininfo"), {"-id", program.Window()}, &geometry));
        const QRegularExpressionMatch at =
            QRegularExpression(
                QStringLiteral("Absolute upper-left X:\\s+(-?\\d+)\\s+Absolute upper-left Y:\\s+(-?\\d+)"))
                .match(geometry);
        QVERIFY2(at.hasMatch(), qPrintable(geometry));
        const QRect window(at.captured(1).toInt(), at.captured(2).toInt(), shown.width(), shown.height());
        qInfo("window %d,%d %dx%d on a %dx%d screen", window.x(), window.y(), window.width(), window.height(),
              screen.width(), screen.height());
        QVERIFY2(QRect(QPoint(0, 0), screen).contains(window), qPrintable(geometry));
        if (scale == QLatin1String("1")) {
            // As designed: the client area below the menu bar is the designed height.
            QVERIFY(shown.height() > TWindowLayout::ClientHeight && shown.height() < TWindowLayout::ClientHeight + 60);
        } else {
            // Twice the designed size would not fit: the window was fitted to the screen.
            QVERIFY(shown.height() < 2 * TWindowLayout::ClientHeight);
        }
    }

    // View → Room display on → the second screen, on an X server with two RandR monitors
    // and the window manager: the display covers that screen exactly, full screen.
    void roomDisplayFillsTheChosenScreen()
    {
        const QRect projector(1280, 0, 1280, 720);
        TProgramOnDesktop::TOptions options{.sound = std::nullopt};
        options.monitors = {QRect(0, 0, 1280, 1024), projector};
        VOXTIDE_REQUIRE_TOOL(TProgramOnDesktop::Missing(options));
        if (::geteuid() != 0 && !qEnvironmentVariableIsSet("CI"))
            QSKIP("an X.Org server with two monitors needs root");
        QString error;
        QVERIFY2(live.StartDesktop(options, &error), qPrintable(error));
        QVERIFY2(live.StartProgram({}, TWindowLayout::English(), &error), qPrintable(error));
        TDesktopSession &desktop = live.Desktop();

        const auto roomDisplay = [&](QString *report) {
            const QStringList found = desktop.Windows(QStringLiteral("Room display"));
            if (found.isEmpty())
                return QRect();
            QString geometry, state;
            desktop.Tool(QStringLiteral("xwininfo"), {"-id", found.first()}, &geometry);
            desktop.Tool(QStringLiteral("xprop"), {"-id", found.first(), "_NET_WM_STATE"}, &state);
            *report = geometry + state;
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("Absolute upper-left X:\\s+(-?\\d+)\\s+Absolute upper-left "
                                                  "Y:\\s+(-?\\d+)[\\s\\S]*Width:\\s+(\\d+)\\s+Height:\\s+(\\d+)"))
                    .match(geometry);
            if (!m.hasMatch() || !state.contains(QLatin1String("_NET_WM_STATE_FULLSCREEN")))
                return QRect();
            return QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
        };
        QVERIFY(desktop.PressKeys(live.Program().Window(), QStringLiteral("alt+i o Down Return")));
        QString report;
        QVERIFY2(TDesktopSession::WaitUntil([&] { return roomDisplay(&report) == projector; }, 10000),
                 qPrintable(report));
        qInfo("the room display: %s", qPrintable(report.simplified().left(400)));

        // The next start opens it there again.
        QVERIFY(desktop.PressKeys(live.Program().Window(), QStringLiteral("alt+F4")));
        QVERIFY(live.Program().Process().waitForFinished(TRunningProgram::AppearMs));
        QVERIFY2(live.Program().Start(TWindowLayout::English(), &error), qPrintable(error));
        QVERIFY2(TDesktopSession::WaitUntil([&] { return roomDisplay(&report) == projector; }, 10000),
                 qPrintable(report));
    }
};

QTEST_GUILESS_MAIN(TestLiveScreens)
#include "test_live_screens.moc"
