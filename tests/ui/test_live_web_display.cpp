// The room display in a real browser while the built program runs a list on a private
// desktop with a sound server: the settings leave the display served, so the program
// serves it as its window shows, and a headless Chromium (read_web_page.py) opens the
// page. A client on the accessibility bus (poll_clock_label.py) reads the window's own
// clock and countdown as a screen reader does. In English and in Japanese:
// - a run started with F5: at three moments the page shows what the window shows (the
//   time remaining to the last announcement, the countdown to the next and its text),
//   the text being said while it is said, and captions in the window's language;
// - the program killed (SIGKILL): "Connection lost" appears on the page within 3 s;
// - the same copy started again with the same settings: the page reconnects by itself,
//   the banner goes and the figures come back, and once the run is continued they are
//   the window's again.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QtTest>

#include <signal.h>

#include <memory>
#include <optional>

#include "FreePort.h"
#include "RequireTool.h"
#include "TAccessibilityBus.h"
#include "TDesktopSession.h"
#include "TProgramOnDesktop.h"
#include "TRunningProgram.h"
#include "TWindowLayout.h"

#ifndef VOXTIDE_PROGRAM
#error "VOXTIDE_PROGRAM must name the built program"
#endif
#ifndef VOXTIDE_PAGE_READER
#error "VOXTIDE_PAGE_READER must name the script that reads the page in a browser"
#endif
#ifndef VOXTIDE_POLL_CLIENT
#error "VOXTIDE_POLL_CLIENT must name the script that reads the window's labels"
#endif

Q_DECLARE_METATYPE(QProcessEnvironment)

namespace {
constexpr int AppearMs = TRunningProgram::AppearMs;
constexpr int LostWithinMs = 3000;
// Chromium and the buses' clients start slowly on a machine that runs sanitised tests
// in parallel.
constexpr int ClientMs = 60000;
// Selenium, the accessibility bindings and the browser serve the system's interpreter,
// not one that the PATH may put first.
const QString Python = QStringLiteral("/usr/bin/python3");
const QString OfferTitle = QStringLiteral("^Voxtide$");

struct TEvent
{
    int Sec;
    QString Text;
};

// The run's list: the first text long enough to be still being said a second later.
// The last event, at 1:00, is the run's end.
QList<TEvent> Events(const QStringList &texts)
{
    return {{3, texts.value(0)}, {12, texts.value(1)}, {60, texts.value(2)}};
}
constexpr int LastSec = 60;

QByteArray ListFile(const QList<TEvent> &events)
{
    QByteArray list = "\xEF\xBB\xBF"
                      "Enabled,TimeSec,Text,Volume,Rate\r\n";
    for (const TEvent &event : events)
        list += "1," + QByteArray::number(event.Sec) + ",\"" + event.Text.toUtf8() + "\",100,0\r\n";
    return list;
}

QString MinSec(int seconds)
{
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The first program or Python module the test needs that is missing; empty when all are there.
QString MissingPython()
{
    if (!QFileInfo(Python).isExecutable())
        return QStringLiteral("python3");
    const QList<QPair<QString, QString>> modules{
        {QStringLiteral("python3-selenium"), QStringLiteral("import selenium.webdriver")},
        {QStringLiteral("gir1.2-atspi-2.0"), QStringLiteral("import gi; gi.require_version('Atspi', '2.0')")},
    };
    for (const auto &[package, check] : modules) {
        QProcess python;
        python.start(Python, {QStringLiteral("-c"), check});
        if (!python.waitForFinished(30000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
            return package;
    }
    return QString();
}

QByteArray NewToken()
{
    static const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    QByteArray token;
    for (int i = 0; i < 32; ++i)
        token += Alphabet[QRandomGenerator::global()->bounded(64)];
    return token;
}

// A script's output, taken line by line as it comes; lines of other kinds are skipped.
// What it printed last is kept for failure messages.
class TLineClient
{
public:
    QProcess process;

    // The rest of the next line of this kind ("page", "labels"...), or none once timeoutMs
    // passed or the script ended.
    std::optional<QString> Next(const QString &kind, int timeoutMs)
    {
        std::optional<QString> found;
        TDesktopSession::WaitUntil(
            [&] {
                Pump();
                while (!lines.isEmpty() && !found) {
                    const QString line = lines.takeFirst();
                    if (line.startsWith(kind + QLatin1Char('\t')))
                        found = line.mid(kind.size() + 1);
                    else if (line == kind)
                        found = QString();
                }
                return found || process.state() == QProcess::NotRunning;
            },
            timeoutMs);
        return found;
    }
    // Forgets the lines printed so far: the next one is printed from now on.
    void Drop()
    {
        Pump();
        lines.clear();
    }
    QString Tail() const { return QString::fromUtf8(seen.right(1500)); }

private:
    void Pump()
    {
        const QByteArray read = process.readAll();
        seen += read;
        pending += read;
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1))
            lines.append(QString::fromUtf8(pending.left(end)));
    }

    QByteArray pending;
    QByteArray seen;
    QStringList lines;
};

// What the page shows, as read_web_page.py reports it.
struct TPage
{
    QString Remain, NextIn, NextText, Speaking, State, RemainCaption, NextInCaption, LostText, Lang;
    bool Lost = false;

    static std::optional<TPage> Parse(const QString &json)
    {
        const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
        if (o.isEmpty())
            return std::nullopt;
        const auto s = [&o](const char *key) { return o.value(QLatin1String(key)).toString(); };
        return TPage{s("remain"),        s("nextIn"),
                     s("nextText"),      s("speaking"),
                     s("state"),         s("remainCaption"),
                     s("nextInCaption"), s("lostText"),
                     s("lang"),          o.value(QLatin1String("lost")).toBool()};
    }
    QString Describe() const
    {
        return QStringLiteral("page (%1): remain \"%2\", next in \"%3\", next \"%4\", speaking \"%5\", "
                              "state \"%6\", captions \"%7\" / \"%8\"")
                   .arg(Lang, Remain, NextIn, NextText, Speaking, State, RemainCaption, NextInCaption)
               + (Lost ? QStringLiteral(", \"%1\" shown").arg(LostText) : QString());
    }
};

// The window's clock ("m:ss", elapsed) and its countdown to the next announcement, as
// the accessibility client read them.
struct TWindow
{
    int ElapsedSec = 0;
    QString Lead;  // "Next", or the window's language's word
    QString Next;  // "m:ss", or "--:--" when none is ahead

    static std::optional<TWindow> Parse(const QString &labels)
    {
        static const QRegularExpression clock(QStringLiteral("^(\\d+):(\\d\\d)$"));
        static const QRegularExpression next(QStringLiteral("^(\\S+) (\\d+:\\d\\d|--:--)$"));
        std::optional<int> elapsed;
        std::optional<TWindow> found;
        for (const QString &label : labels.split(QLatin1Char('\t'))) {
            if (const QRegularExpressionMatch m = clock.match(label); m.hasMatch() && !elapsed)
                elapsed = m.captured(1).toInt() * 60 + m.captured(2).toInt();
            else if (const QRegularExpressionMatch n = next.match(label); n.hasMatch() && !found)
                found = TWindow{0, n.captured(1), n.captured(2)};
        }
        if (!elapsed || !found)
            return std::nullopt;
        found->ElapsedSec = *elapsed;
        return found;
    }
    QString Describe() const
    {
        return QStringLiteral("window: %1 elapsed, \"%2 %3\"").arg(MinSec(ElapsedSec), Lead, Next);
    }
};
}  // namespace

class TestLiveWebDisplay : public QObject
{
    Q_OBJECT

    TProgramOnDesktop live{QStringLiteral(VOXTIDE_PROGRAM), QStringLiteral(VOXTIDE_LANG_DIR)};
    std::unique_ptr<TLineClient> page;    // read_web_page.py
    std::unique_ptr<TLineClient> window;  // poll_clock_label.py
    QList<TEvent> events;

    QString Context()
    {
        return QStringLiteral("\npage reader said:\n%1\nwindow reader said:\n%2\nprogram said:\n%3")
            .arg(page ? page->Tail() : QString(), window ? window->Tail() : QString(), live.Program().Output());
    }

    std::optional<TPage> ReadPage()
    {
        page->process.write("read\n");
        const std::optional<QString> json = page->Next(QStringLiteral("page"), 15000);
        return json ? TPage::Parse(*json) : std::nullopt;
    }

    // The first reading of the window that the client prints from now on, or one `skip`
    // readings later: with a skip of 1 it was read wholly after this call.
    std::optional<TWindow> ReadWindow(int skip = 0)
    {
        window->Drop();
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 20000) {
            const std::optional<QString> labels = window->Next(QStringLiteral("labels"), 20000 - int(waited.elapsed()));
            if (!labels)
                break;
            const std::optional<TWindow> read = TWindow::Parse(*labels);
            if (read && skip-- <= 0)
                return read;
        }
        return std::nullopt;
    }

    // Reads the page until `wanted` holds for a reading; that reading, or the last one
    // read when timeoutMs passed first.
    std::optional<TPage> WaitForPage(const std::function<bool(const TPage &)> &wanted, int timeoutMs)
    {
        std::optional<TPage> last;
        QElapsedTimer waited;
        waited.start();
        do {
            last = ReadPage();
            if (last && wanted(*last))
                break;
            QTest::qWait(100);
        } while (waited.elapsed() < timeoutMs);
        return last;
    }

    // Waits until the window's clock reads at least `sec`.
    bool WaitForElapsed(int sec)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 30000) {
            if (const std::optional<TWindow> read = ReadWindow(); read && read->ElapsedSec >= sec)
                return true;
        }
        return false;
    }

    // Why the page does not show what the window showed, or empty when it does.
    QString Mismatch(const TPage &shown, const TWindow &read) const
    {
        const TEvent *next = nullptr;
        for (const TEvent &event : events) {
            if (event.Sec > read.ElapsedSec) {
                next = &event;
                break;
            }
        }
        const QString remain = MinSec(std::max(LastSec - read.ElapsedSec, 0));
        const QString nextText = next ? next->Text : QString();
        if (shown.Remain == remain && shown.NextIn == read.Next && shown.NextText == nextText)
            return QString();
        return QStringLiteral("expected remain \"%1\", next in \"%2\", next \"%3\"").arg(remain, read.Next, nextText);
    }

    // The window, the page, the window again: the page shows the figures of one of the
    // two window readings (a second may pass between two readings), as a running run.
    // Empty when it does, else what was read; *shown gets the page's reading.
    QString PageAgainstWindow(const char *moment, const QString &lead, std::optional<TPage> *shown)
    {
        const std::optional<TWindow> before = ReadWindow();
        *shown = ReadPage();
        const std::optional<TWindow> after = ReadWindow(1);
        if (!before || !after)
            return QStringLiteral("%1: the window's labels could not be read").arg(moment) + Context();
        if (!*shown)
            return QStringLiteral("%1: the page could not be read").arg(moment) + Context();
        const QString read =
            QStringLiteral("%1: %2 | %3 | %4")
                .arg(QLatin1String(moment), before->Describe(), (*shown)->Describe(), after->Describe());
        qInfo("%s", qPrintable(read));
        if (before->Lead != lead || after->Lead != lead)
            return read + QStringLiteral("\nthe window is not in the language asked for");
        if ((*shown)->Lost || !(*shown)->State.isEmpty())
            return read + QStringLiteral("\nthe page does not show a running run");
        const QString first = Mismatch(**shown, *before);
        const QString second = Mismatch(**shown, *after);
        return first.isEmpty() || second.isEmpty() ? QString()
                                                   : read + u'\n' + first + QStringLiteral(", or ") + second;
    }

    void Launch(std::unique_ptr<TLineClient> &client, const QStringList &args, bool onTheBuses)
    {
        client = std::make_unique<TLineClient>();
        if (onTheBuses) {
            live.Buses().LaunchClient(client->process, Python, args);
            return;
        }
        TDesktopSession::DiesWithParent(client->process);
        client->process.setProcessEnvironment(live.Desktop().Environment());
        client->process.setProcessChannelMode(QProcess::MergedChannels);
        client->process.start(Python, args);
    }

private slots:
    void cleanup()
    {
        if (page) {
            // The reader ends its browser itself; asked to, or by SIGTERM.
            page->process.write("quit\n");
            page->process.closeWriteChannel();
            if (!page->process.waitForFinished(15000))
                TDesktopSession::End(page->process);
        }
        page.reset();
        if (window)
            TDesktopSession::End(window->process);
        window.reset();
        live.End();
    }

    void pageFollowsTheRunAndItsLoss_data()
    {
        QTest::addColumn<QProcessEnvironment>("language");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("lead");  // the window's word before its countdown
        QTest::addColumn<QString>("remainCaption");
        QTest::addColumn<QString>("nextInCaption");
        QTest::addColumn<QString>("lostText");
        QTest::addColumn<QString>("stoppedText");
        QTest::addColumn<QStringList>("texts");

        QTest::newRow("English") << TWindowLayout::English() << "en"
                                 << "Next"
                                 << "Time remaining"
                                 << "Next announcement in"
                                 << "Connection lost"
                                 << "Stopped"
                                 << QStringList{"The exam has begun. Please write your name on the answer sheet now",
                                                "Halfway", "Pens down"};
        QTest::newRow("Japanese") << TWindowLayout::Japanese() << "ja"
                                  << "次まで"
                                  << "残り時間"
                                  << "次の読み上げまで"
                                  << "接続が切れました"
                                  << "停止中"
                                  << QStringList{"試験を始めます。解答用紙に受験番号と名前を書いてください。",
                                                 "半分が過ぎました", "筆記用具を置いてください"};
    }

    void pageFollowsTheRunAndItsLoss()
    {
        QFETCH(QProcessEnvironment, language);
        QFETCH(QString, lang);
        QFETCH(QString, lead);
        QFETCH(QString, remainCaption);
        QFETCH(QString, nextInCaption);
        QFETCH(QString, lostText);
        QFETCH(QString, stoppedText);
        QFETCH(QStringList, texts);

        const TProgramOnDesktop::TOptions options{.accessibilityBuses = true};
        VOXTIDE_REQUIRE_TOOL(TProgramOnDesktop::Missing(options, {"chromium", "chromedriver"}));
        VOXTIDE_REQUIRE_TOOL(MissingPython());
        QString error;
        QVERIFY2(live.StartDesktop(options, &error), qPrintable(error));

        // The display was left served at a free port under a token of its own.
        const quint16 port = FreePort();
        QVERIFY(port != 0);
        const QByteArray token = NewToken();
        const QString configHome = live.Desktop().Environment().value(QStringLiteral("XDG_CONFIG_HOME"));
        QVERIFY(QDir().mkpath(configHome + QStringLiteral("/Voxtide")));
        QFile settings(configHome + QStringLiteral("/Voxtide/Voxtide.conf"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[WebDisplay]\nServing=true\nPort=" + QByteArray::number(port) + "\nToken=" + token
                       + "\nRoom=Hall A\n");
        settings.close();

        events = Events(texts);
        QVERIFY2(live.StartProgram(ListFile(events), language, &error), qPrintable(error));
        TDesktopSession &desktop = live.Desktop();
        TRunningProgram &program = live.Program();

        Launch(window, {QStringLiteral(VOXTIDE_POLL_CLIENT)}, true);
        QVERIFY2(ReadWindow(),
                 qPrintable("the window's labels could not be read over the accessibility bus" + Context()));
        const QString url = QStringLiteral("http://127.0.0.1:%1/d/%2/").arg(port).arg(QString::fromLatin1(token));
        Launch(page, {QStringLiteral(VOXTIDE_PAGE_READER), url}, false);
        QVERIFY2(page->Next(QStringLiteral("ready"), ClientMs),
                 qPrintable("the browser did not open " + url + Context()));

        // Before the run: the whole list ahead, in the window's language.
        const auto stopped = [&](const TPage &shown) {
            return !shown.Lost && shown.Remain == MinSec(LastSec) && shown.NextIn == MinSec(events[0].Sec)
                   && shown.NextText == events[0].Text && shown.State == stoppedText;
        };
        std::optional<TPage> shown = WaitForPage(stopped, 10000);
        QVERIFY2(shown && stopped(*shown), qPrintable("the page does not show the stopped list\n"
                                                      + (shown ? shown->Describe() : "") + Context()));
        QVERIFY2(shown->Lang == lang && shown->RemainCaption == remainCaption && shown->NextInCaption == nextInCaption
                     && shown->LostText == lostText,
                 qPrintable("the page is not in the window's language\n" + shown->Describe()));

        // A run started from the keyboard; three moments: before the first announcement,
        // while it is being said, after the second.
        QVERIFY(desktop.PressKeys(program.Window(), QStringLiteral("F5")));
        QVERIFY2(WaitForElapsed(1), qPrintable("the run did not start" + Context()));
        QString why = PageAgainstWindow("before the first announcement", lead, &shown);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY2(WaitForElapsed(4), qPrintable("the run stopped" + Context()));
        why = PageAgainstWindow("while the first announcement is said", lead, &shown);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY2(shown->Speaking == events[0].Text,
                 qPrintable("the page does not show what is said\n" + shown->Describe()));
        QVERIFY2(WaitForElapsed(14), qPrintable("the run stopped" + Context()));
        why = PageAgainstWindow("after the second announcement", lead, &shown);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY2(shown->RemainCaption == remainCaption && shown->NextInCaption == nextInCaption,
                 qPrintable("the captions are not in the window's language\n" + shown->Describe()));

        // Killed: the page says the connection is lost.
        QElapsedTimer sinceKill;
        sinceKill.start();
        QCOMPARE(::kill(pid_t(program.Process().processId()), SIGKILL), 0);
        shown = WaitForPage([](const TPage &read) { return read.Lost; }, 10000);
        const qint64 lostAfterMs = sinceKill.elapsed();
        QVERIFY2(shown && shown->Lost, qPrintable("no connection lost 10 s after the kill\n"
                                                  + (shown ? shown->Describe() : QString()) + Context()));
        QVERIFY2(lostAfterMs <= LostWithinMs,
                 qPrintable(QStringLiteral("the connection lost was shown %1 ms after the kill").arg(lostAfterMs)));
        QCOMPARE(shown->LostText, lostText);
        qInfo("the connection lost shown %lld ms after the kill", lostAfterMs);
        QVERIFY(program.Process().state() == QProcess::NotRunning || program.Process().waitForFinished(AppearMs));

        // Started again: the page comes back by itself, with the list ahead as before the
        // run while the window offers to continue it.
        QProcessEnvironment onTheBuses = live.Buses().ProgramEnvironment();
        for (const QString &key : language.keys())
            onTheBuses.insert(key, language.value(key));
        QVERIFY2(program.Start(onTheBuses, &error), qPrintable(error));
        shown = WaitForPage([](const TPage &read) { return !read.Lost; }, 20000);
        QVERIFY2(shown && !shown->Lost,
                 qPrintable("the page did not reconnect\n" + (shown ? shown->Describe() : QString()) + Context()));
        shown = WaitForPage(stopped, 5000);
        QVERIFY2(shown && stopped(*shown),
                 qPrintable("the figures did not come back\n" + (shown ? shown->Describe() : "") + Context()));

        // The run continued: from its next tick on, the page shows the window's figures
        // again. (The window writes its countdown on the run's ticks only, so until the
        // first one it reads "--:--" where the page already counts down.)
        const QString offer = desktop.WaitForWindow(OfferTitle, AppearMs);
        QVERIFY2(!offer.isEmpty(), qPrintable("no offer to continue the run" + Context()));
        QVERIFY(desktop.PressKeys(offer, QStringLiteral("Return")));
        shown = WaitForPage([](const TPage &read) { return read.State.isEmpty() && !read.Lost; }, 10000);
        QVERIFY2(shown && shown->State.isEmpty(),
                 qPrintable("the continued run is not shown\n" + (shown ? shown->Describe() : "") + Context()));
        const std::optional<TWindow> continued = ReadWindow();
        QVERIFY2(continued && WaitForElapsed(continued->ElapsedSec + 1),
                 qPrintable("the continued run's clock does not go" + Context()));
        why = PageAgainstWindow("after the run was continued", lead, &shown);
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }
};

QTEST_MAIN(TestLiveWebDisplay)
#include "test_live_web_display.moc"
