// The room display in browsers as the user turns it on: View > "Room display in
// browsers…" serves it at the port chosen, shows the address with its QR code, copies
// it, makes a new one that shuts out the old, follows the window's language, says when
// the port cannot be had, and serves again at the next start when left on.

#include <QClipboard>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTcpServer>
#include <QtTest>

#include "FormFixture.h"
#include "FreePort.h"
#include "TRawHttpClient.h"
#include "ui/web/TWebDisplayDialog.h"
#include "ui/web/TWebDisplayMenu.h"

namespace {
TWebDisplayDialog *OpenDialog(FormFixture &f)
{
    f->Ui().MainMenuViewWebDisplay->trigger();
    TWebDisplayDialog *dialog = f->WebDisplayMenu()->Dialog();
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

void Serve(TWebDisplayDialog &dialog, quint16 port)
{
    dialog.WebDisplayPort->setValue(port);
    emit dialog.WebDisplayPort->editingFinished();
    dialog.WebDisplayServe->setChecked(true);
}

// The path of an address shown, and its answer on loopback.
struct TAnswer
{
    int status = 0;
    QByteArray body;
};
TAnswer Fetch(quint16 port, const QByteArray &path)
{
    TRawHttpClient client(port);
    if (!client.WaitConnected())
        return {};
    client.Get(path);
    if (!client.WaitAnswer())
        return {};
    return {client.Status(), client.Body()};
}
QByteArray PathOf(const QString &address)
{
    return QUrl(address).path().toLatin1();
}
}  // namespace

class TestWebDisplayMenu : public QObject
{
    Q_OBJECT

    QTemporaryDir home;

private slots:
    void initTestCase() { QVERIFY(UseOwnHome(home)); }
    void init()
    {
        QSettings(QStringLiteral("Voxtide"), QStringLiteral("Voxtide")).remove(TWebDisplayMenu::SettingsGroup);
    }
    void cleanupTestCase() { init(); }

    void servesWhatTheDialogShows()
    {
        FormFixture f;
        f.Add("0:10", "ten seconds");
        TWebDisplayDialog *dialog = OpenDialog(f);
        QVERIFY(dialog);
        QVERIFY(!dialog->WebDisplayServe->isChecked());
        QVERIFY(!dialog->WebDisplayCopy->isEnabled());
        QVERIFY(!f->WebDisplayMenu()->Serving());

        const quint16 port = FreePort();
        dialog->WebDisplayRoom->setText(QStringLiteral("Hall A"));
        emit dialog->WebDisplayRoom->editingFinished();
        Serve(*dialog, port);
        QVERIFY(f->WebDisplayMenu()->Serving());
        const QString address = dialog->WebDisplayAddress->text();
        QCOMPARE(address, f->WebDisplayMenu()->Address());
        QVERIFY2(QRegularExpression(QStringLiteral("^http://[^/]+:%1/d/[A-Za-z0-9_-]{22}/$").arg(port))
                     .match(address)
                     .hasMatch(),
                 qPrintable(address));
        QVERIFY(!dialog->WebDisplayQr->pixmap().isNull());
        dialog->WebDisplayCopy->click();
        QCOMPARE(QApplication::clipboard()->text(), address);

        // The state the page gets is the window's run.
        const TAnswer state = Fetch(port, PathOf(address) + "state");
        QCOMPARE(state.status, 200);
        const QJsonObject json = QJsonDocument::fromJson(state.body).object();
        QCOMPARE(json.value(QStringLiteral("room")).toString(), QStringLiteral("Hall A"));
        QCOMPARE(json.value(QStringLiteral("next")).toString(), QStringLiteral("ten seconds"));
        QCOMPARE(json.value(QStringLiteral("state")).toString(), QStringLiteral("stopped"));
        f->Ui().ButtonStart->click();
        f.Tick();
        QVERIFY(QTest::qWaitFor([&] {
            const QJsonObject now = QJsonDocument::fromJson(Fetch(port, PathOf(address) + "state").body).object();
            return now.value(QStringLiteral("state")).toString() == QLatin1String("running")
                   && now.value(QStringLiteral("nextIn")).toInt() == 9;
        }));

        // A new address: the old one is refused from then on.
        // A new address is asked for first, No by default: No keeps the address.
        QString question;
        QMessageBox::StandardButton byDefault = QMessageBox::NoButton;
        AnswerNextQuestion(QMessageBox::No, &question, &byDefault);
        dialog->WebDisplayNewAddress->click();
        QVERIFY(question.startsWith(QStringLiteral("Make a new address?")));
        QCOMPARE(byDefault, QMessageBox::No);
        QCOMPARE(dialog->WebDisplayAddress->text(), address);
        AnswerNextQuestion(QMessageBox::Yes);
        dialog->WebDisplayNewAddress->click();
        const QString renewed = dialog->WebDisplayAddress->text();
        QVERIFY(renewed != address);
        QCOMPARE(Fetch(port, PathOf(address) + "state").status, 403);
        QCOMPARE(Fetch(port, PathOf(renewed) + "state").status, 200);

        dialog->WebDisplayServe->setChecked(false);
        QVERIFY(!f->WebDisplayMenu()->Serving());
        QCOMPARE(dialog->WebDisplayAddress->text(), QStringLiteral("Off"));
        QCOMPARE(Fetch(port, PathOf(renewed) + "state").status, 0);
    }

    // Every control of the window has a key of its own (Alt+letter), in both languages.
    void eachControlHasItsOwnKey_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::newRow("English") << false;
        QTest::newRow("Japanese") << true;
    }
    void eachControlHasItsOwnKey()
    {
        QFETCH(bool, japanese);
        FormFixture f;
        (japanese ? f->Ui().MainMenuLanguageJapanese : f->Ui().MainMenuLanguageEnglish)->trigger();
        TWebDisplayDialog *dialog = OpenDialog(f);
        QVERIFY(dialog);
        QStringList texts;
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            texts << label->text();
        for (const QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
            texts << button->text();
        QMap<QChar, QString> keys;
        for (const QString &text : std::as_const(texts)) {
            const qsizetype amp = text.indexOf(u'&');
            if (amp < 0 || amp + 1 >= text.size())
                continue;
            const QChar key = text[amp + 1].toLower();
            QVERIFY2(!keys.contains(key), qPrintable(text + QStringLiteral(" and ") + keys.value(key)));
            keys.insert(key, text);
        }
        QVERIFY(keys.size() >= 12);
    }

    // Left on, it is served again at the next start, at the same address.
    void leftOnServesAtTheNextStart()
    {
        const quint16 port = FreePort();
        QString address;
        {
            FormFixture f;
            TWebDisplayDialog *dialog = OpenDialog(f);
            QVERIFY(dialog);
            Serve(*dialog, port);
            address = f->WebDisplayMenu()->Address();
            QVERIFY(!address.isEmpty());
            f->close();
        }
        // The page's token is kept where only the user reads it.
        const QString settings = QSettings(QStringLiteral("Voxtide"), QStringLiteral("Voxtide")).fileName();
        QCOMPARE(QFileInfo(settings).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());
        QCOMPARE(QFileInfo(QFileInfo(settings).absolutePath()).permissions()
                     & (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther),
                 QFileDevice::Permissions());
        FormFixture again;
        QVERIFY(again->WebDisplayMenu()->Serving());
        QCOMPARE(again->WebDisplayMenu()->Address(), address);
        QCOMPARE(Fetch(port, PathOf(address) + "state").status, 200);
    }

    // A port another program holds: the dialog says so and nothing is served.
    void portTakenIsSaid()
    {
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::Any, 0));
        FormFixture f;
        TWebDisplayDialog *dialog = OpenDialog(f);
        QVERIFY(dialog);
        Serve(*dialog, holder.serverPort());
        QVERIFY(!f->WebDisplayMenu()->Serving());
        QVERIFY(!dialog->WebDisplayServe->isChecked());
        QVERIFY(dialog->WebDisplayProblem->isVisible());
        QVERIFY(dialog->WebDisplayProblem->text().contains(QString::number(holder.serverPort())));
        f->close();

        // The wish stays: once the port is free, the next start serves there.
        const quint16 port = holder.serverPort();
        holder.close();
        FormFixture again;
        QVERIFY(again->WebDisplayMenu()->Serving());
        QVERIFY(again->WebDisplayMenu()->Address().contains(QStringLiteral(":%1/").arg(port)));
    }

    // The page and the state follow the Language menu; the page holds "Connection lost"
    // in both languages, for when the program cannot be reached to ask.
    void followsTheWindowsLanguage()
    {
        FormFixture f;
        f->Ui().MainMenuLanguageEnglish->trigger();
        TWebDisplayDialog *dialog = OpenDialog(f);
        QVERIFY(dialog);
        const quint16 port = FreePort();
        Serve(*dialog, port);
        const QByteArray path = PathOf(f->WebDisplayMenu()->Address());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Room display in browsers"));

        f->Ui().MainMenuLanguageJapanese->trigger();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("ブラウザで会場表示"));
        QVERIFY(QTest::qWaitFor([&] {
            return QJsonDocument::fromJson(Fetch(port, path + "state").body).object().value("lang").toString()
                   == QLatin1String("ja");
        }));
        const TAnswer page = Fetch(port, path);
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains("<html lang=\"ja\">"));
        QVERIFY(page.body.contains("接続が切れました"));
        QVERIFY(page.body.contains("Connection lost"));
        QVERIFY(page.body.contains("残り時間"));
    }
};

QTEST_MAIN(TestWebDisplayMenu)
#include "test_web_display_menu.moc"
