// The web room display with its server on a thread of its own, as the window uses it:
// started, handed states, given a new token, stopped, and refused a port that is taken.

#include <QTcpServer>
#include <QtTest>

#include "TRawHttpClient.h"
#include "web/TWebDisplay.h"

class TestWebDisplay : public QObject
{
    Q_OBJECT

private slots:
    void servesStatesFromItsOwnThread()
    {
        TWebDisplay display;
        display.Publish(R"({"v":1,"elapsed":0})");  // before Start: kept for the first viewer
        const QByteArray token = TWebDisplay::NewToken();
        QString error;
        QVERIFY2(display.Start(0, token, &error), qPrintable(error));
        QVERIFY(display.Running());
        QVERIFY(display.Port() != 0);

        TRawHttpClient stream(display.Port());
        QVERIFY(stream.WaitConnected());
        stream.Get("/d/" + token + "/events");
        QVERIFY(stream.WaitFor(R"(data: {"v":1,"elapsed":0})"));
        display.Publish(R"({"v":1,"elapsed":1})");
        QVERIFY(stream.WaitFor(R"(data: {"v":1,"elapsed":1})"));
        QVERIFY(QTest::qWaitFor([&] { return display.Viewers() == 1; }, 3000));

        const QByteArray next = TWebDisplay::NewToken();
        QVERIFY(next != token);
        display.SetToken(next);
        QVERIFY(stream.WaitClosed());

        TRawHttpClient page(display.Port());
        QVERIFY(page.WaitConnected());
        page.Get("/d/" + next + "/state");
        QVERIFY(page.WaitAnswer());
        QCOMPARE(page.Body(), QByteArray(R"({"v":1,"elapsed":1})"));

        TRawHttpClient last(display.Port());
        QVERIFY(last.WaitConnected());
        last.Get("/d/" + next + "/events");
        QVERIFY(last.WaitFor("data: "));
        display.Stop();
        QVERIFY(!display.Running());
        QVERIFY(last.WaitClosed());
    }

    void portTakenIsRefused()
    {
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::Any, 0));
        TWebDisplay display;
        QString error;
        QVERIFY(!display.Start(taken.serverPort(), TWebDisplay::NewToken(), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!display.Running());
    }

    // Tokens are 22 URL-safe characters (128 bits) and never repeat.
    void tokensAreUnguessable()
    {
        QSet<QByteArray> seen;
        static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_-]{22}$"));
        for (int i = 0; i < 1000; ++i) {
            const QByteArray token = TWebDisplay::NewToken();
            QVERIFY(form.match(QString::fromLatin1(token)).hasMatch());
            seen.insert(token);
        }
        QCOMPARE(seen.size(), 1000);
    }
};

QTEST_GUILESS_MAIN(TestWebDisplay)
#include "test_web_display.moc"
