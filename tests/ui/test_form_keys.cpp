// Every command of the window from the keyboard: the grid's keys, the Playback menu's
// function keys, the editor's Alt+letter keys and the banner's Enter and Space, each
// pressed as the window system delivers keys (through the window, to the focus), in a
// window that fits its screen and in one that scrolls its client area.

#include <QDesktopServices>
#include <QScrollArea>
#include <QtTest>

#include "FormFixture.h"
#include "core/TEventList.h"
#include "core/TPlaybackEngine.h"

class TestFormKeys : public QObject
{
    Q_OBJECT

public slots:
    // QDesktopServices calls this by its name, "open", so a rename must also reach initTestCase(),
    // and it has to stay invokable with one QUrl.
    void open(const QUrl &url) { opened << url.toString(); }

private:
    QStringList opened;

    // One string per event in row order; rows count from 1. A disabled event gets a suffix, so a
    // single comparison covers order, texts and switches: with b off the result is a, b (off), c.
    static QStringList Texts(const TEventList &events)
    {
        QStringList texts;
        for (int r = 1; r <= events.Count(); ++r)
            texts << events.AtRow(r)->Text + (events.AtRow(r)->Enabled ? "" : " (off)");
        return texts;
    }

private slots:
    void initTestCase()
    {
        // Handlers are kept per scheme and for the whole process, so both schemes are taken over
        // here and given back in cleanupTestCase(), while this object still exists.
        for (const char *scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    void cleanupTestCase()
    {
        for (const char *scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    void init()
    {
        opened.clear();
        // The window picks its language from the environment when it is built, so this must come
        // before the fixture. The "ja" rows start in English too and switch through the menu.
        qputenv("LC_ALL", "en_US.UTF-8");
    }
    void cleanup() { qunsetenv("LC_ALL"); }

    void keys_data()
    {
        QTest::addColumn<QString>("focus");  // object name of the control with the focus
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("selected");  // grid row selected before the key; 0: none
        QTest::addColumn<bool>("running");  // a run is playing when the key is pressed
        QTest::addColumn<QString>("lang");
        // Picks the branch in keys(); a "focus " entry also carries the object name of the control
        // that must end up with the focus.
        QTest::addColumn<QString>("expect");
        QTest::addColumn<bool>("scrolls");

        const int none = Qt::NoModifier;
        const int shift = Qt::ShiftModifier;
        const int alt = Qt::AltModifier;
        const int ctrl = Qt::ControlModifier;
        const QString grid = "StringGridEvents";
        // `name` is a plain C string because addRow() formats it through %s.
        struct Row
        {
            const char *name;
            QString focus;
            int key;
            int modifiers;
            int selected;
            bool running;
            QString lang;
            QString expect;
        };
        // With `selected` 2 the key acts on b, which has a neighbour on either side, so a toggle,
        // deletion or move that hits the wrong row gives a different list.
        const Row rows[] = {
            {"grid: Space toggles the row", grid, Qt::Key_Space, none, 2, false, "en", "toggled"},
            {"grid: Space toggles during a run", grid, Qt::Key_Space, none, 2, true, "en", "toggled"},
            {"grid: Space without a selection", grid, Qt::Key_Space, none, 0, false, "en", "unchanged"},
            {"grid: Delete deletes the row", grid, Qt::Key_Delete, none, 2, false, "en", "deleted"},
            {"grid: Delete does nothing in a run", grid, Qt::Key_Delete, none, 2, true, "en", "unchanged"},
            {"grid: Shift+F10 opens the pop-up", grid, Qt::Key_F10, shift, 2, false, "en", "popup"},
            {"grid: Shift+F10 without a selection", grid, Qt::Key_F10, shift, 0, false, "en", "popup"},
            {"grid: Menu opens the pop-up in a run", grid, Qt::Key_Menu, none, 1, true, "en", "popup"},
            {"F5 starts", grid, Qt::Key_F5, none, 2, false, "en", "playing"},
            {"F5 pauses", grid, Qt::Key_F5, none, 2, true, "en", "paused"},
            {"Shift+F5 stops", "ComboBoxVoice", Qt::Key_F5, shift, 2, true, "en", "stopped"},
            {"F9 previews the editor's text", "EditText", Qt::Key_F9, none, 2, false, "en", "spoke"},
            {"F9 does nothing in a run", grid, Qt::Key_F9, none, 2, true, "en", "silent"},
            {"Alt+A adds", "EditTime", Qt::Key_A, alt, 2, false, "en", "added"},
            {"Alt+A does nothing in a run", grid, Qt::Key_A, alt, 2, true, "en", "unchanged"},
            {"Alt+Y applies", grid, Qt::Key_Y, alt, 2, false, "en", "applied"},
            {"Alt+D deletes", "EditText", Qt::Key_D, alt, 2, false, "en", "deleted"},
            {"Alt+V previews", grid, Qt::Key_V, alt, 2, false, "en", "spoke"},
            {"Alt+T focuses the time", grid, Qt::Key_T, alt, 2, false, "en", "focus EditTime"},
            {"Alt+X focuses the text", grid, Qt::Key_X, alt, 2, false, "en", "focus EditText"},
            {"Alt+U focuses the volume", grid, Qt::Key_U, alt, 2, false, "en", "focus SpinEditVolume"},
            {"Alt+R focuses the rate", "EditText", Qt::Key_R, alt, 2, false, "en", "focus SpinEditRate"},
            {"Alt+O focuses the voices", "EditText", Qt::Key_O, alt, 2, false, "en", "focus ComboBoxVoice"},
            {"Alt+Up moves the row up", "EditText", Qt::Key_Up, alt, 2, false, "en", "moved up"},
            {"Alt+Down moves the row down in a run", grid, Qt::Key_Down, alt, 2, true, "en", "moved down"},
            {"Alt+Up at the top does nothing", grid, Qt::Key_Up, alt, 1, false, "en", "unchanged"},
            {"Alt+E focuses the list", "EditText", Qt::Key_E, alt, 2, false, "en", "focus StringGridEvents"},
            {"Alt+E focuses the list in Japanese", "SpinEditRate", Qt::Key_E, alt, 2, false, "ja",
             "focus StringGridEvents"},
            {"Ctrl+Z undoes the last edit", grid, Qt::Key_Z, ctrl, 2, false, "en", "undone"},
            {"Ctrl+Z in a run leaves the Adds", grid, Qt::Key_Z, ctrl, 2, true, "en", "unchanged"},
            {"Enter in the text field adds", "EditText", Qt::Key_Return, none, 2, false, "en", "added"},
            {"banner: Enter opens the link", "RichEditAdsText", Qt::Key_Return, none, 2, false, "en", "link"},
            {"banner: Space opens the link", "RichEditAdsText", Qt::Key_Space, none, 2, false, "en", "link"},
            {"Japanese: F5 starts, texts follow", grid, Qt::Key_F5, none, 2, false, "ja", "japanese"},
        };
        for (const Row &r : rows) {
            // Both runs share one expectation, e.g. "F5 starts" and "F5 starts (scrolling)":
            // putting the client area into a scroll area must not change what a key does.
            for (const bool scrolls : {false, true})
                QTest::addRow("%s%s", r.name, scrolls ? " (scrolling)" : "")
                    << r.focus << r.key << r.modifiers << r.selected << r.running << r.lang << r.expect << scrolls;
        }
    }

    void keys()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, selected);
        QFETCH(bool, running);
        QFETCH(QString, lang);
        QFETCH(QString, expect);
        QFETCH(bool, scrolls);

        FormFixture f;
        QApplication::setActiveWindow(f.form.get());
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        if (scrolls) {
            f->Ui().FitToScreen(QRect(0, 0, 640, 512), QMargins(1, 30, 1, 1));
            QVERIFY(f->Ui().ClientScroll);
            QCoreApplication::processEvents();  // the scroll area is shown
        }
        if (lang == "ja")
            f->Ui().MainMenuLanguageJapanese->trigger();
        f.Add("1", "a");
        f.Add("2", "b");
        f.Add("3", "c");
        if (selected > 0)
            QVERIFY(f->Ui().StringGridEvents->TrySelectRow(selected));
        else
            f->Ui().StringGridEvents->SetRow(0);
        f->Ui().EditText->setText("typed");
        if (running) {
            f->Ui().ButtonStart->click();
            QCOMPARE(f->Playback()->PlayState(), psPlaying);
        }
        QWidget *focused = f->findChild<QWidget *>(focus);
        QVERIFY(focused);
        focused->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(focused->hasFocus());
        f.voice.Calls.clear();

        QTest::keyClick(f->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        const TPlayState stateBefore = running ? psPlaying : psStopped;
        const QStringList three{"a", "b", "c"};
        if (expect == "toggled") {
            QCOMPARE(Texts(*f->Events()), (QStringList{"a", "b (off)", "c"}));
            QCOMPARE(f->SelectedRow(), selected);
            QCOMPARE(f->Playback()->PlayState(), stateBefore);
        } else if (expect == "unchanged") {
            QCOMPARE(Texts(*f->Events()), three);
            QCOMPARE(f->SelectedRow(), selected);
        } else if (expect == "deleted") {
            QCOMPARE(Texts(*f->Events()), (QStringList{"a", "c"}));
            QCOMPARE(f->SelectedRow(), 2);
        } else if (expect == "moved up") {
            QCOMPARE(Texts(*f->Events()), (QStringList{"b", "a", "c"}));
            QCOMPARE(f->SelectedRow(), 1);
        } else if (expect == "moved down") {
            QCOMPARE(Texts(*f->Events()), (QStringList{"a", "c", "b"}));
            QCOMPARE(f->SelectedRow(), 3);
        } else if (expect == "undone") {
            QCOMPARE(Texts(*f->Events()), (QStringList{"a", "b"}));
        } else if (expect == "added") {
            QCOMPARE(Texts(*f->Events()), (QStringList{"a", "b", "c", "typed"}));
        } else if (expect == "applied") {
            QCOMPARE(Texts(*f->Events()), (QStringList{"a", "typed", "c"}));
        } else if (expect == "popup") {
            QMenu *popup = f->Ui().PopupMenuEvents;
            QTRY_VERIFY(popup->isVisible());
            // Below the selected row's left end, or at the rows' top-left without one.
            TStringGrid *g = f->Ui().StringGridEvents;
            const QPoint at = selected > 0 ? g->visualRect(g->model()->index(selected, 0)).bottomLeft() : QPoint(0, 0);
            QCOMPARE(popup->pos(), g->viewport()->mapToGlobal(at));
            popup->close();
            QTRY_VERIFY(!popup->isVisible());
            QCOMPARE(Texts(*f->Events()), three);
        } else if (expect == "playing") {
            QCOMPARE(f->Playback()->PlayState(), psPlaying);
            QCOMPARE(f->Ui().ButtonStart->text(), f->GetLangText("Playback", "Pause"));
        } else if (expect == "paused") {
            QCOMPARE(f->Playback()->PlayState(), psPaused);
            QCOMPARE(f->Ui().ButtonStart->text(), f->GetLangText("Playback", "Start"));
        } else if (expect == "stopped") {
            QCOMPARE(f->Playback()->PlayState(), psStopped);
            QVERIFY(f->Ui().GroupBoxEventEdit->isEnabled());
            QVERIFY(f->Ui().MainMenuPlaybackPreview->isEnabled());
        } else if (expect == "spoke") {
            QVERIFY2(f.voice.Calls.contains("Speak(typed)"), qPrintable(f.voice.Calls.join(", ")));
        } else if (expect == "silent") {
            QVERIFY(!f.voice.Calls.contains("Speak(typed)"));
            QVERIFY(!f->Ui().MainMenuPlaybackPreview->isEnabled());
        } else if (expect.startsWith("focus ")) {
            QWidget *target = f->findChild<QWidget *>(expect.mid(6));
            QVERIFY(target);
            QTRY_VERIFY(target->hasFocus());
            QCOMPARE(Texts(*f->Events()), three);
            if (scrolls)  // brought into view
                QVERIFY(f->Ui().ClientScroll->viewport()->rect().contains(
                    target->mapTo(f->Ui().ClientScroll->viewport(), target->rect().center())));
        } else if (expect == "link") {
            QCOMPARE(opened, QStringList{f->AdLink()});
            QCOMPARE(Texts(*f->Events()), three);  // Enter here is not the Add button's
        } else if (expect == "japanese") {
            QCOMPARE(f->Playback()->PlayState(), psPlaying);
            QCOMPARE(f->Ui().MainMenuPlayback->title(), QString("再生(&P)"));
            QCOMPARE(f->Ui().MainMenuPlaybackStart->text(), QString("再生・一時停止(&S)"));
            QCOMPARE(f->Ui().ButtonStart->toolTip(), QString("再生・一時停止 (F5)"));
            QCOMPARE(f->Ui().ButtonStop->toolTip(), QString("停止 (Shift+F5)"));
            QCOMPARE(f->Ui().ButtonAdd->toolTip(), QString("イベントを追加 (Alt+A, Enter)"));
            QCOMPARE(f->Ui().ButtonSpeak->toolTip(), QString("読み上げ文を試聴 (Alt+V, F9)"));
            QCOMPARE(f->Ui().GroupBoxVoice->toolTip(), QString("ボイス (Alt+O)"));
            // Back in English, so are they.
            f->Ui().ButtonStop->click();
            f->Ui().MainMenuLanguageEnglish->trigger();
            QCOMPARE(f->Ui().MainMenuPlayback->title(), QString("&Playback"));
            QCOMPARE(f->Ui().ButtonStart->toolTip(), QString("Start or pause (F5)"));
            QCOMPARE(f->Ui().EditTime->toolTip(), QString("Time in seconds (Alt+T)"));
        } else {
            QFAIL(qPrintable("unknown expectation " + expect));
        }
    }
};

QTEST_MAIN(TestFormKeys)
#include "test_form_keys.moc"
