// The room display beside the main window: its texts follow the run tick by tick in
// both languages, its print grows with its window, closing it leaves the run alone, it
// opens where it was last, and F11 and Escape switch full screen. Two screens side by
// side ("Left" 1280 x 720, primary, and "Right" 1920 x 1080); the settings are Qt's test
// settings, never the user's.

#include <QSettings>
#include <QtTest>

#include "FormFixture.h"
#include "core/TPlaybackEngine.h"
#include "ui/room/TRoomDisplay.h"

namespace {
const QRect LeftScreen(0, 0, 1280, 720);
const QRect RightScreen(1280, 0, 1920, 1080);

// "time remaining | countdown | next text | being spoken", as the room shows them.
QString Shown(const TRoomDisplay *room)
{
    return QStringList{room->RemainDigits->text(), room->NextDigits->text(), room->NextText->text(),
                       room->SpeakingText->text()}
        .join(QStringLiteral(" | "));
}

QList<QLabel *> Labels(const TRoomDisplay *room)
{
    return {room->RemainCaption, room->RemainDigits, room->NextCaption,
            room->NextDigits,    room->NextText,     room->SpeakingText};
}

// What the voice was asked to say, in order.
QStringList Spoken(const QStringList &calls)
{
    return calls.filter(QRegularExpression(QStringLiteral("^Speak\\(")));
}

TRoomDisplay *OpenRoom(FormFixture &f)
{
    f->Ui().MainMenuViewRoomDisplay->trigger();
    TRoomDisplay *room = f->RoomDisplay();
    return room && room->isVisible() ? room : nullptr;
}

QStringList ScreenItems(FormFixture &f)
{
    emit f->Ui().MainMenuViewRoomScreen->aboutToShow();
    QStringList items;
    for (const QAction *item : f->Ui().MainMenuViewRoomScreen->actions())
        items << item->text() + (item->isChecked() ? QStringLiteral(" *") : QString());
    return items;
}
}  // namespace

class TestRoomDisplay : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings(QStringLiteral("Voxtide"), QStringLiteral("Voxtide")).remove(TRoomDisplay::SettingsGroup); }
    void cleanupTestCase() { init(); }

    // Opened from the View menu before a run, the room shows the run's length, the first
    // announcement and "Stopped"; then every tick's time remaining, countdown, next text
    // and the text being spoken, on the same tick as the main window; a pause says so;
    // Stop goes back to the start. Its texts follow the Language menu.
    void followsTheRunInBothLanguages_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QStringList>("texts");  // menu, item, title, two captions, stopped, paused
        QTest::addColumn<QString>("switchedTitle");
        const QStringList english{"V&iew",          "&Room display",        "Voxtide – Room display",
                                  "Time remaining", "Next announcement in", "Stopped",
                                  "Paused"};
        const QStringList japanese{"表示(&I)",         "会場表示(&R)", "Voxtide – 会場表示", "残り時間",
                                   "次の読み上げまで", "停止中",       "一時停止中"};
        QTest::newRow("English, then Japanese") << false << english << japanese[2];
        QTest::newRow("Japanese, then English") << true << japanese << english[2];
    }
    void followsTheRunInBothLanguages()
    {
        QFETCH(bool, japanese);
        QFETCH(QStringList, texts);
        QFETCH(QString, switchedTitle);
        FormFixture f;
        (japanese ? f->Ui().MainMenuLanguageJapanese : f->Ui().MainMenuLanguageEnglish)->trigger();
        f.Add("2", "Doors open");
        f.Add("4", "Pens down");
        QCOMPARE(f->Ui().MainMenuView->title(), texts[0]);
        QCOMPARE(f->Ui().MainMenuViewRoomDisplay->text(), texts[1]);
        QVERIFY(!f->Ui().MainMenuViewRoomDisplay->isChecked());

        TRoomDisplay *room = OpenRoom(f);
        QVERIFY(room);
        QVERIFY(f->Ui().MainMenuViewRoomDisplay->isChecked());
        QCOMPARE(room->objectName(), QString("RoomDisplay"));
        QCOMPARE(room->windowTitle(), texts[2]);
        QCOMPARE(room->RemainCaption->text(), texts[3]);
        QCOMPARE(room->NextCaption->text(), texts[4]);
        // The digits and texts have names that say what they show; the captions are read as they are.
        const QString accessibleRemain = room->RemainDigits->accessibleName();
        for (const QLabel *label :
             QList<QLabel *>{room->RemainDigits, room->NextDigits, room->NextText, room->SpeakingText, room->StateText})
            QVERIFY2(!label->accessibleName().isEmpty(), qPrintable(label->objectName()));
        QCOMPARE(Shown(room), "0:04 | 0:02 | Doors open | ");
        QCOMPARE(room->StateText->text(), texts[5]);

        f->Ui().ButtonStart->click();
        const struct
        {
            bool speaking;
            const char *shown;
        } ticks[] = {
            {false, "0:03 | 0:01 | Doors open | "},
            {true, "0:02 | 0:02 | Pens down | Doors open"},
            {false, "0:01 | 0:01 | Pens down | "},
            {true, "0:00 | --:-- |  | Pens down"},
        };
        for (const auto &tick : ticks) {
            f.voice.Speaking = tick.speaking;
            f.Tick();
            QCOMPARE(Shown(room), QString::fromUtf8(tick.shown));
            QCOMPARE(room->StateText->text(), QString());
        }
        f->Ui().ButtonStart->click();
        QCOMPARE(room->StateText->text(), texts[6]);
        // The main window says so too, where its countdown stands still.
        QVERIFY2(f->Ui().LabelNextRemain->text().startsWith(texts[6]), qPrintable(f->Ui().LabelNextRemain->text()));
        f->Ui().ButtonStop->click();
        QVERIFY(!f->Ui().LabelNextRemain->text().startsWith(texts[6]));
        QCOMPARE(Shown(room), "0:04 | 0:02 | Doors open | ");
        QCOMPARE(room->StateText->text(), texts[5]);

        (japanese ? f->Ui().MainMenuLanguageEnglish : f->Ui().MainMenuLanguageJapanese)->trigger();
        QCOMPARE(room->windowTitle(), switchedTitle);
        QVERIFY(room->RemainCaption->text() != texts[3]);
        QVERIFY(room->RemainDigits->accessibleName() != accessibleRemain);
        QVERIFY(room->StateText->text() != texts[5]);
        QVERIFY(f->Ui().MainMenuView->title() != texts[0]);
    }

    // Opened during a run, the room shows the run as it stands, with the text the voice
    // is still speaking.
    void opensMidRunWithTheRunsState()
    {
        FormFixture f;
        f.Add("2", "Doors open");
        f.Add("9", "Pens down");
        f->Ui().ButtonStart->click();
        f.voice.Speaking = true;
        for (int tick = 0; tick < 3; ++tick)
            f.Tick();
        TRoomDisplay *room = OpenRoom(f);
        QVERIFY(room);
        QCOMPARE(Shown(room), "0:06 | 0:06 | Pens down | Doors open");
    }

    // The texts fill their bands without being cut, whatever the window's size: a
    // larger window gives larger print.
    void scalesWithItsWindow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("English") << "Five minutes are left. Please check that your name and number are written on "
                                    "every page of the answer sheet.";
        QTest::newRow("Japanese") << "残り五分です。解答用紙のすべてのページに名前と受験番号が書かれているか確認して"
                                     "ください。";
    }
    void scalesWithItsWindow()
    {
        QFETCH(QString, text);
        FormFixture f;
        f.Add("1", text);
        f.Add("600", text);
        TRoomDisplay *room = OpenRoom(f);
        QVERIFY(room);
        f->Ui().ButtonStart->click();
        f.voice.Speaking = true;
        f.Tick();
        QCOMPARE(room->SpeakingText->text(), text);
        QCOMPARE(room->NextText->text(), text);

        QMap<QString, int> smaller;
        for (const QSize size : {QSize(480, 270), QSize(1600, 900)}) {
            room->resize(size);
            QCOMPARE(room->size(), size);
            for (QLabel *label : Labels(room)) {
                const QString name = label->objectName();
                QVERIFY2(room->rect().contains(label->geometry()), qPrintable(name));
                const int flags = Qt::AlignCenter | (label->wordWrap() ? Qt::TextWordWrap : 0);
                const QRect needed = QFontMetrics(label->font()).boundingRect(label->rect(), flags, label->text());
                QVERIFY2(needed.width() <= label->width() && needed.height() <= label->height(),
                         qPrintable(QStringLiteral("%1 cut at %2x%3").arg(name).arg(size.width()).arg(size.height())));
                // As large as its band allows: it fills the band's height or its width.
                QVERIFY2(
                    needed.height() * 10 >= label->height() * 6 || needed.width() * 10 >= label->width() * 6,
                    qPrintable(QStringLiteral("%1 small at %2x%3").arg(name).arg(size.width()).arg(size.height())));
                if (smaller.contains(name))
                    QVERIFY2(label->font().pixelSize() > smaller[name], qPrintable(name));
                else
                    smaller[name] = label->font().pixelSize();
            }
            // A caption is read from as far as its figure.
            QVERIFY(room->RemainCaption->font().pixelSize() * 3 >= room->RemainDigits->font().pixelSize());
            QVERIFY(room->NextCaption->font().pixelSize() * 3 >= room->NextDigits->font().pixelSize());
            // The time remaining is the largest figure.
            QVERIFY(room->RemainDigits->font().pixelSize() > room->NextDigits->font().pixelSize());
        }
        QVERIFY(room->RemainDigits->font().bold());
        QVERIFY(room->RemainDigits->font().pixelSize() > 2 * smaller["RoomRemain"]);
    }

    // However the room is closed during a run, the run goes on as it would without it:
    // the same texts spoken at the same ticks, the same cues, the same end; the room
    // hears no more of the run.
    void closingDuringARunChangesNothingElse_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("its close button") << "close";
        QTest::newRow("the View menu") << "menu";
        QTest::newRow("the View menu's key") << "key";
    }
    void closingDuringARunChangesNothingElse()
    {
        QFETCH(QString, how);
        FormFixture with;
        FormFixture without;
        for (FormFixture *f : {&with, &without}) {
            f->Add("1", "one");
            f->Add("3", "three");
            f->Add("5", "five");
        }
        TRoomDisplay *room = OpenRoom(with);
        QVERIFY(room);
        for (FormFixture *f : {&with, &without}) {
            f->form->Ui().ButtonStart->click();
            f->Tick();
            f->Tick();
        }
        const QString shownAtClose = Shown(room);
        QCOMPARE(shownAtClose, "0:03 | 0:01 | three | ");

        if (how == "close") {
            QVERIFY(room->close());
        } else if (how == "menu") {
            with->Ui().MainMenuViewRoomDisplay->trigger();
        } else {
            with->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(with.form.get()));
            QTest::keyClick(with->windowHandle(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        }
        QVERIFY(!room->isVisible());
        QVERIFY(!with->Ui().MainMenuViewRoomDisplay->isChecked());

        for (int tick = 0; tick < 8; ++tick) {
            for (FormFixture *f : {&with, &without}) {
                if (f->form->Playback()->PlayState() != psStopped)
                    f->Tick();
            }
            QCOMPARE(with->Ui().LabelTime->text(), without->Ui().LabelTime->text());
            QCOMPARE(with->Playback()->PlayState(), without->Playback()->PlayState());
            QCOMPARE(Spoken(with.voice.Calls), Spoken(without.voice.Calls));
        }
        QCOMPARE(with->Playback()->PlayState(), psStopped);
        QCOMPARE(Spoken(with.voice.Calls), (QStringList{"Speak(one)", "Speak(three)", "Speak(five)"}));
        QCOMPARE(with.cues, without.cues);
        QCOMPARE(Shown(room), shownAtClose);
        QCOMPARE(room->Board().ElapsedSec(), 2);
    }

    // The room opens where it was closed, at the next start of the program too: the screen,
    // the window's place and full screen. A screen that is gone gives a window in the
    // middle of the primary screen, not full screen over the main window.
    void placementIsRemembered_data()
    {
        QTest::addColumn<int>("screenItem");      // the "Room display on" item chosen; 0: none
        QTest::addColumn<bool>("pressF11");       // after choosing
        QTest::addColumn<QRect>("placeAt");       // the window moved there; null: not moved
        QTest::addColumn<QString>("screenGone");  // the screen saved, then renamed to one not there
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("first opening") << 0 << false << QRect() << ""
                                       << "Left" << false << QRect(160, 90, 960, 540);
        QTest::newRow("a window moved") << 0 << false << QRect(100, 120, 800, 450) << ""
                                        << "Left" << false << QRect(100, 120, 800, 450);
        QTest::newRow("full screen on the second screen") << 2 << false << QRect() << ""
                                                          << "Right" << true << RightScreen;
        QTest::newRow("back from full screen on the second screen") << 2 << true << QRect() << ""
                                                                    << "Right" << false << QRect(1760, 270, 960, 540);
        QTest::newRow("the screen is gone") << 2 << false << QRect() << "Right"
                                            << "Left" << false << QRect(160, 90, 960, 540);
    }
    void placementIsRemembered()
    {
        QFETCH(int, screenItem);
        QFETCH(bool, pressF11);
        QFETCH(QRect, placeAt);
        QFETCH(QString, screenGone);
        QFETCH(QString, screen);
        QFETCH(bool, fullScreen);
        QFETCH(QRect, geometry);
        {
            FormFixture f;
            TRoomDisplay *room = OpenRoom(f);
            QVERIFY(room);
            if (screenItem > 0) {
                ScreenItems(f);
                auto *item = f->Ui().MainMenuViewRoomScreen->findChild<QAction *>(
                    QStringLiteral("MainMenuViewRoomScreen%1").arg(screenItem));
                QVERIFY(item);
                item->trigger();
                QVERIFY(room->isVisible());
                QVERIFY(room->isFullScreen());
            }
            if (pressF11)
                QTest::keyClick(room, Qt::Key_F11);
            if (!placeAt.isNull())
                room->setGeometry(placeAt);
            f.form->close();  // as the program ends
            QVERIFY(!room->isVisible());
        }
        if (!screenGone.isEmpty()) {
            QSettings settings(QStringLiteral("Voxtide"), QStringLiteral("Voxtide"));
            settings.beginGroup(TRoomDisplay::SettingsGroup);
            QCOMPARE(settings.value("Screen").toString(), screenGone);
            settings.setValue("Screen", "Projector");
        }

        // Left open, it opens again by itself at the next start.
        FormFixture f;
        QCoreApplication::processEvents();
        TRoomDisplay *room = f->RoomDisplay();
        QVERIFY(room && room->isVisible());
        QCOMPARE(room->screen()->name(), screen);
        QCOMPARE(room->isFullScreen(), fullScreen);
        QCOMPARE(room->geometry(), geometry);
    }

    // Left open as the program closed, the room opens again at the next start without
    // taking the focus; closed by the user first, it stays closed.
    void reopensWhenLeftOpen_data()
    {
        QTest::addColumn<bool>("closedFirst");
        QTest::newRow("left open") << false;
        QTest::newRow("closed by the user") << true;
    }
    void reopensWhenLeftOpen()
    {
        QFETCH(bool, closedFirst);
        {
            FormFixture f;
            TRoomDisplay *room = OpenRoom(f);
            QVERIFY(room);
            if (closedFirst)
                QVERIFY(room->close());
            f.form->close();
        }
        FormFixture f;
        QCoreApplication::processEvents();
        TRoomDisplay *room = f->RoomDisplay();
        QCOMPARE(room && room->isVisible(), !closedFirst);
        QCOMPARE(f->Ui().MainMenuViewRoomDisplay->isChecked(), !closedFirst);
        if (!closedFirst)
            QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
    }

    // The run's keys work while the room has the focus, as in the main window.
    void playbackKeysWorkInTheRoom()
    {
        FormFixture f;
        f.Add("5", "Pens down");
        TRoomDisplay *room = OpenRoom(f);
        QVERIFY(room);
        room->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(room));
        QTest::keyClick(room->windowHandle(), Qt::Key_F5);
        QCOMPARE(f->Playback()->PlayState(), psPlaying);
        QTest::keyClick(room->windowHandle(), Qt::Key_F5);
        QCOMPARE(f->Playback()->PlayState(), psPaused);
        QTest::keyClick(room->windowHandle(), Qt::Key_F5, Qt::ShiftModifier);
        QCOMPARE(f->Playback()->PlayState(), psStopped);
    }

    // A projector unplugged: the room leaves full screen and stands on the primary
    // screen beside the main window, never over it, and keeps following the run.
    void leavesAScreenThatGoesAway()
    {
        FormFixture f;
        f->setGeometry(QRect(20, 20, 600, 500));
        f.Add("5", "Pens down");
        ScreenItems(f);
        f->Ui().MainMenuViewRoomScreen->actions().at(1)->trigger();
        TRoomDisplay *room = f->RoomDisplay();
        QVERIFY(room && room->isFullScreen());
        room->ScreenGone(room->screen());
        QVERIFY(room->isVisible());
        QVERIFY(!room->isFullScreen());
        QCOMPARE(room->screen()->name(), QString("Left"));
        QVERIFY(LeftScreen.contains(room->geometry()));
        QVERIFY(!room->frameGeometry().intersects(f->frameGeometry()));
        f->Ui().ButtonStart->click();
        f.Tick();
        QCOMPARE(Shown(room), "0:04 | 0:04 | Pens down | ");

        // A screen the room does not stand on changes nothing.
        const QRect placed = room->geometry();
        room->ScreenGone(QGuiApplication::screens().at(1));
        QCOMPARE(room->geometry(), placed);
    }

    // The "Room display on" menu names every screen with its size, in the window's
    // language, and checks the one the room fills.
    void screenMenuListsTheScreens()
    {
        FormFixture f;
        f->Ui().MainMenuLanguageEnglish->trigger();
        QCOMPARE(ScreenItems(f), (QStringList{"Left (1280 × 720)", "Right (1920 × 1080)"}));
        QCOMPARE(f->Ui().MainMenuViewRoomScreen->title(), QString("Room display &on"));
        f->Ui().MainMenuViewRoomScreen->actions().at(1)->trigger();
        QVERIFY(f->RoomDisplay() && f->RoomDisplay()->isVisible());
        QVERIFY(f->Ui().MainMenuViewRoomDisplay->isChecked());
        QCOMPARE(f->RoomDisplay()->geometry(), RightScreen);
        f->Ui().MainMenuLanguageJapanese->trigger();
        QCOMPARE(ScreenItems(f), (QStringList{"Left (1280×720)", "Right (1920×1080) *"}));
        QCOMPARE(f->Ui().MainMenuViewRoomScreen->title(), QString("表示する画面(&O)"));
        f->Ui().MainMenuViewRoomScreen->actions().at(0)->trigger();
        QCOMPARE(f->RoomDisplay()->geometry(), LeftScreen);
        QCOMPARE(ScreenItems(f), (QStringList{"Left (1280×720) *", "Right (1920×1080)"}));
    }

    // F11 switches full screen on and off; Escape leaves it and does nothing more.
    void keysSwitchFullScreen_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<bool>("fullScreen");
        QTest::newRow("F11") << QList<int>{Qt::Key_F11} << true;
        QTest::newRow("F11 twice") << QList<int>{Qt::Key_F11, Qt::Key_F11} << false;
        QTest::newRow("F11, Escape") << QList<int>{Qt::Key_F11, Qt::Key_Escape} << false;
        QTest::newRow("Escape in a window") << QList<int>{Qt::Key_Escape} << false;
    }
    void keysSwitchFullScreen()
    {
        QFETCH(QList<int>, keys);
        QFETCH(bool, fullScreen);
        FormFixture f;
        TRoomDisplay *room = OpenRoom(f);
        QVERIFY(room);
        const QRect window = room->geometry();
        for (const int key : keys)
            QTest::keyClick(room, Qt::Key(key));
        QVERIFY(room->isVisible());
        QCOMPARE(room->isFullScreen(), fullScreen);
        QCOMPARE(room->geometry(), fullScreen ? LeftScreen : window);
    }
};

// The two screens are the offscreen platform's, set before the application starts, with
// window system events delivered at once (a window goes full screen within the call);
// the settings go to Qt's test location.
int main(int argc, char *argv[])
{
    QTemporaryDir folder;
    QFile config(folder.filePath(QStringLiteral("screens.json")));
    if (!config.open(QIODevice::WriteOnly))
        return 1;
    config.write(R"({"windowFrameMargins": false, "synchronousWindowSystemEvents": true, "screens": [
        {"name": "Left", "x": 0, "y": 0, "width": 1280, "height": 720},
        {"name": "Right", "x": 1280, "y": 0, "width": 1920, "height": 1080}]})");
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    TestRoomDisplay test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_room_display.moc"
