// The Debian package as an IT person installs it: `make deb` built it (make test builds
// it beside the test trees and runs this test once it is there); lintian, appstreamcli
// and desktop-file-validate pass on it; `apt-get install` puts the program under /usr;
// started on a private desktop it speaks a list and keeps the list in the user's data
// folder, not in the package's; `apt-get purge` leaves no file of the package behind and
// the user's data stays. Installing needs root: elsewhere
// the test checks the package and skips the rest (in CI, it fails instead).

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include "TDesktopSession.h"
#include "TSoundBursts.h"
#include "TWindowLayout.h"

#ifndef VOXTIDE_DEB
#error "VOXTIDE_DEB must name the package make deb builds"
#endif

namespace {
struct TRun
{
    int exitCode = -1;
    QString output;
};

TRun Run(const QString &program, const QStringList &args, int timeoutMs = 300000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DEBIAN_FRONTEND"), QStringLiteral("noninteractive"));
    process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForFinished(timeoutMs))
        return {-1, QStringLiteral("%1 did not end").arg(program)};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAll())};
}

// apt-get waits this long for the package database when another apt-get holds it (an
// installation of packages running beside the tests) instead of failing at once.
const QString AptLockWait = QStringLiteral("DPkg::Lock::Timeout=300");

const QByteArray List = "\xEF\xBB\xBF"
                        "Enabled,TimeSec,Text,Volume,Rate\r\n"
                        "1,1,\"The package speaks.\",100,0\r\n";
}  // namespace

class TestPackage : public QObject
{
    Q_OBJECT

    QTemporaryDir unpacked;
    QStringList installedFiles;

    static bool MayInstall() { return geteuid() == 0; }
    void RequireInstall()
    {
        if (MayInstall())
            return;
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL("installing the package needs root");
        QSKIP("installing the package needs root");
    }

private slots:
    void initTestCase()
    {
        if (!QFileInfo::exists(QStringLiteral(VOXTIDE_DEB))) {
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL("no package: run make deb first");
            QSKIP("no package: run make deb first");
        }
        QVERIFY(unpacked.isValid());
        const TRun unpack = Run(QStringLiteral("dpkg-deb"), {"-x", VOXTIDE_DEB, unpacked.path()});
        QVERIFY2(unpack.exitCode == 0, qPrintable(unpack.output));
    }

    // What the package holds passes the tools a distribution checks it with, and its
    // version is the project's.
    void passesTheChecks()
    {
        const TRun lintian = Run(QStringLiteral("lintian"), {"--fail-on", "error", VOXTIDE_DEB});
        QVERIFY2(lintian.exitCode == 0, qPrintable(lintian.output));
        const TRun appstream =
            Run(QStringLiteral("appstreamcli"),
                {"validate", "--no-net", unpacked.filePath("usr/share/metainfo/example.voxtide.Voxtide.metainfo.xml")});
        QVERIFY2(appstream.exitCode == 0, qPrintable(appstream.output));
        const TRun entry =
            Run(QStringLiteral("desktop-file-validate"), {unpacked.filePath("usr/share/applications/voxtide.desktop")});
        QVERIFY2(entry.exitCode == 0, qPrintable(entry.output));

        const TRun version = Run(QStringLiteral("dpkg-deb"), {"-f", VOXTIDE_DEB, "Version"});
        QCOMPARE(version.output.trimmed(), QStringLiteral(VOXTIDE_VERSION));
        QFile metainfo(unpacked.filePath("usr/share/metainfo/example.voxtide.Voxtide.metainfo.xml"));
        QVERIFY(metainfo.open(QIODevice::ReadOnly));
        QVERIFY(metainfo.readAll().contains("<release version=\"" VOXTIDE_VERSION "\""));

        // Runtime packages only: no -dev package and no compiler.
        const TRun depends = Run(QStringLiteral("dpkg-deb"), {"-f", VOXTIDE_DEB, "Depends"});
        QVERIFY2(!depends.output.contains(QStringLiteral("-dev")) && !depends.output.contains(QStringLiteral("g++")),
                 qPrintable(depends.output));
        for (const char *needed : {"open-jtalk", "open-jtalk-mecab-naist-jdic", "libmecab2", "libespeak-ng1"})
            QVERIFY2(depends.output.contains(QLatin1String(needed)), needed);
        const TRun recommends = Run(QStringLiteral("dpkg-deb"), {"-f", VOXTIDE_DEB, "Recommends"});
        QVERIFY(recommends.output.contains(QStringLiteral("hts-voice-nitech-jp-atr503-m001")));
    }

    void installs()
    {
        RequireInstall();
        const TRun install =
            Run(QStringLiteral("apt-get"), {"-o", AptLockWait, "install", "-y", "-qq", QStringLiteral(VOXTIDE_DEB)});
        QVERIFY2(install.exitCode == 0, qPrintable(install.output));
        const TRun listed = Run(QStringLiteral("dpkg"), {"-L", "voxtide"});
        QVERIFY2(listed.exitCode == 0, qPrintable(listed.output));
        for (const QString &line : listed.output.split(u'\n', Qt::SkipEmptyParts)) {
            if (!QFileInfo(line).isDir())
                installedFiles << line;
        }
        for (const char *path : {"/usr/bin/voxtide", "/usr/lib/voxtide/voxtide", "/usr/lib/voxtide/voxtide-flite.so",
                                 "/usr/lib/voxtide/lang/lang_ja.lng", "/usr/share/man/man1/voxtide.1.gz"})
            QVERIFY2(installedFiles.contains(QLatin1String(path)), path);
    }

    // Started from /usr/bin on a private desktop, the installed program speaks its list,
    // which it reads from and writes to the user's data folder.
    void installedProgramSpeaksAndKeepsTheListAtHome()
    {
        RequireInstall();
        QVERIFY2(!installedFiles.isEmpty(), "not installed");
        TDesktopSession desktop;
        QString error;
        QVERIFY2(desktop.Start(&error), qPrintable(error));
        QVERIFY2(desktop.StartAudio(&error), qPrintable(error));
        const QString home = desktop.Environment().value(QStringLiteral("HOME"));
        const QString data =
            desktop.Environment().value(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        const QString listPath = data + QStringLiteral("/Voxtide/Voxtide_default.csv");
        QVERIFY(QDir().mkpath(QFileInfo(listPath).path()));
        QFile list(listPath);
        QVERIFY(list.open(QIODevice::WriteOnly) && list.write(List) == List.size());
        list.close();

        QProcess program;
        desktop.Launch(program, QStringLiteral("/usr/bin/voxtide"), TWindowLayout::English());
        const QString window = desktop.WaitForWindow(TWindowLayout::TitlePattern(), 30000);
        QVERIFY2(!window.isEmpty(), program.readAll().constData());
        QVERIFY(desktop.Windows(QStringLiteral("^Fatal Error$")).isEmpty());
        QTest::qWait(1500);
        QVERIFY2(desktop.StartRecording(&error), qPrintable(error));
        QVERIFY(desktop.PressKeys(window, QStringLiteral("F5")));
        QTest::qWait(5000);
        const std::vector<TSoundBurst> heard = TSoundBursts::Find(desktop.StopRecording(), TDesktopSession::RecordRate);
        // The start cue, then the announcement a second later.
        QVERIFY2(heard.size() >= 2, qPrintable(TSoundBursts::Describe(heard)));

        QVERIFY(desktop.PressKeys(window, QStringLiteral("shift+F5")));
        QTest::qWait(500);
        QVERIFY(list.remove());
        QVERIFY(desktop.PressKeys(window, QStringLiteral("alt+F4")));
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitCode(), 0);
        // Saved at close into the data folder; nothing written beside the program.
        QVERIFY(QFileInfo(listPath).isFile());
        QVERIFY(!QFileInfo::exists(QStringLiteral("/usr/lib/voxtide/Voxtide_default.csv")));
        userList = listPath;
    }

    void purgeLeavesNothingOfThePackage()
    {
        RequireInstall();
        QVERIFY2(!installedFiles.isEmpty(), "not installed");
        const TRun purge = Run(QStringLiteral("apt-get"), {"-o", AptLockWait, "purge", "-y", "-qq", "voxtide"});
        QVERIFY2(purge.exitCode == 0, qPrintable(purge.output));
        for (const QString &file : std::as_const(installedFiles))
            QVERIFY2(!QFileInfo::exists(file) && !QFileInfo(file).isSymLink(), qPrintable(file));
        QVERIFY(!QFileInfo::exists(QStringLiteral("/usr/lib/voxtide")));
        if (!userList.isEmpty())
            QVERIFY(QFileInfo(userList).isFile());
    }

    void cleanupTestCase()
    {
        // A test that failed half-way leaves no package behind on the machine.
        if (MayInstall() && Run(QStringLiteral("dpkg"), {"-s", "voxtide"}).exitCode == 0)
            Run(QStringLiteral("apt-get"), {"-o", AptLockWait, "purge", "-y", "-qq", "voxtide"});
    }

private:
    QString userList;
};

QTEST_GUILESS_MAIN(TestPackage)
#include "test_package.moc"
