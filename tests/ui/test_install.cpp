// Per-user installation: what `make install` puts where, and the program started the
// way the desktop's application menu starts it, from the installed desktop entry.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "TDesktopSession.h"
#include "TWindowLayout.h"

class TestInstall : public QObject
{
    Q_OBJECT

    QTemporaryDir prefix;

    QString Path(const QString &relative) const { return QDir(prefix.path()).filePath(relative); }

private slots:
    // Runs once before the other slots; if a check fails here, QtTest skips them all.
    void initTestCase()
    {
        QVERIFY(prefix.isValid());
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        // The --prefix option overrides the prefix the build was configured with, so everything
        // lands in the temporary folder.
        install.start(QStringLiteral(VOXTIDE_CMAKE), {"--install", VOXTIDE_BUILD_DIR, "--prefix", prefix.path()});
        // False on a timeout and also when cmake could not be started, so the exit code below is
        // read only after a finished run.
        QVERIFY(install.waitForFinished(60000));
        QVERIFY2(install.exitCode() == 0, install.readAll().constData());
    }

    void filesLandWhereTheDesktopLooks()
    {
        const QFileInfo program(Path("lib/voxtide/voxtide"));
        QVERIFY(program.isFile() && program.isExecutable());
        for (const char *name : {"lib/voxtide/lang/lang_ja.lng", "lib/voxtide/lang/lang_en.lng",
                                 "share/icons/hicolor/scalable/apps/voxtide.svg"})
            QVERIFY2(QFileInfo(Path(QString::fromLatin1(name))).isFile(), name);

        const QFileInfo launcher(Path("bin/voxtide"));
        QVERIFY(launcher.isSymLink());
        // canonicalFilePath resolves the link, so equal paths prove that it leads to the installed
        // program.
        QCOMPARE(launcher.canonicalFilePath(), program.canonicalFilePath());

        QFile entry(Path("share/applications/voxtide.desktop"));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(entry.readAll());
        QVERIFY(text.startsWith(QLatin1String("[Desktop Entry]\n")));
        QVERIFY(text.contains(QLatin1String("\nIcon=voxtide\n")));
        // The newlines on both sides pin the whole line: an absolute, quoted path with no
        // arguments after it.
        QVERIFY(text.contains(QLatin1String("\nExec=\"") + program.absoluteFilePath() + QLatin1String("\"\n")));
    }

    // Started from the desktop entry's command, the program finds its languages beside
    // itself, and closing the window writes the list beside it too.
    void theMenuEntryStartsTheInstalledProgram()
    {
        TDesktopSession desktop;
        QString error;
        QVERIFY2(desktop.Start(&error), qPrintable(error));

        QFile entry(Path("share/applications/voxtide.desktop"));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        // Captures the path between the quotes, so the test launches what the entry names and not
        // a path it assembled itself.
        const QRegularExpressionMatch exec =
            QRegularExpression(QStringLiteral("\nExec=\"([^\"]+)\"\n")).match(QString::fromUtf8(entry.readAll()));
        QVERIFY(exec.hasMatch());

        QProcess program;
        desktop.Launch(program, exec.captured(1), TWindowLayout::English());
        const QString window = desktop.WaitForWindow(TWindowLayout::TitlePattern(), 30000);
        QVERIFY2(!window.isEmpty(), program.readAll().constData());
        QVERIFY(desktop.Windows(QStringLiteral("^Fatal Error$")).isEmpty());

        QVERIFY(desktop.PressKeys(window, QStringLiteral("alt+F4")));
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitCode(), 0);
        // The uninstall test looks for this same file afterwards, so this slot has to run before
        // it.
        QVERIFY(QFileInfo(Path("lib/voxtide/Voxtide_default.csv")).isFile());
    }

    // `make uninstall` takes away everything the installation put there and keeps the
    // user's list.
    void uninstallLeavesOnlyTheList()
    {
        QProcess uninstall;
        uninstall.setProcessChannelMode(QProcess::MergedChannels);
        uninstall.start(QStringLiteral("make"), {"-C", VOXTIDE_SOURCE_DIR, "uninstall", "PREFIX=" + prefix.path()});
        QVERIFY(uninstall.waitForFinished(60000));
        QVERIFY2(uninstall.exitCode() == 0, uninstall.readAll().constData());
        for (const char *name :
             {"bin/voxtide", "lib/voxtide/voxtide", "lib/voxtide/voxtide-flite.so", "lib/voxtide/lang",
              "share/applications/voxtide.desktop", "share/icons/hicolor/scalable/apps/voxtide.svg",
              "share/metainfo/example.voxtide.Voxtide.metainfo.xml", "share/man/man1/voxtide.1"})
            QVERIFY2(!QFileInfo::exists(Path(QString::fromLatin1(name)))
                         && !QFileInfo(Path(QString::fromLatin1(name))).isSymLink(),
                     name);
        QVERIFY(QFileInfo(Path("lib/voxtide/Voxtide_default.csv")).isFile());
    }
};

// No QApplication is needed: the windows belong to the launched program, and this process only
// steers it from outside.
QTEST_GUILESS_MAIN(TestInstall)
#include "test_install.moc"
