// The built program on screens too small for its designed window: 1280 x 1024 and
// 1920 x 1080 at 200 % scaling, in Japanese. The window and its frame stay inside the
// screen, and its content scrolls; at 100 % on 1920 x 1080 it keeps its designed size.

#include <QtTest>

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
};

QTEST_GUILESS_MAIN(TestLiveScreens)
#include "test_live_screens.moc"
