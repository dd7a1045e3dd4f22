#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include "FormFixture.h"
#include "core/TDriftFreeTimer.h"

namespace {
int Px(int v)
{
    return TForm1Layout::Px(v);
}
}  // namespace

class TestFormDesign : public QObject
{
    Q_OBJECT

private slots:
    void windowIsFixedAtTheDesignedSize()
    {
        FormFixture f;
        QCOMPARE(f->windowTitle(), QString("Voxtide ver 1.1.0"));
        QCOMPARE(f->centralWidget()->size(), QSize(Px(942), Px(728)));
        // Equal minimum and maximum sizes are what stop the user from resizing the window; the
        // flag checks below cover the title bar buttons.
        QCOMPARE(f->minimumSize(), f->maximumSize());
        QVERIFY(!(f->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(f->windowFlags() & Qt::WindowMinimizeButtonHint);
    }

    void controlsSitWhereDesigned_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("design");
        const QString top = "Client";
        // The control's name doubles as the row tag, so a failure report names the control. The
        // rectangle is relative to the named parent, not to the window.
        auto row = [](const char *name, const QString &parent, int x, int y, int w, int h) {
            QTest::newRow(name) << QString(name) << parent << QRect(x, y, w, h);
        };
        row("GroupBoxEventList", top, 9, 9, 924, 392);
        row("GroupBoxEventEdit", top, 10, 409, 923, 132);
        row("GroupBoxPlayback", top, 9, 549, 392, 90);
        row("GroupBoxVoice", top, 409, 549, 319, 90);
        row("RichEditAdsText", top, 9, 647, 924, 72);
        row("PanelTime", top, 736, 549, 197, 90);
        row("ButtonUp", "GroupBoxEventList", 886, 141, 30, 30);
        row("ButtonDown", "GroupBoxEventList", 886, 221, 30, 30);
        row("LabelEnabled", "GroupBoxEventEdit", 16, 28, 58, 20);
        row("LabelEventTime", "GroupBoxEventEdit", 82, 28, 99, 20);
        row("LabelText", "GroupBoxEventEdit", 199, 28, 442, 20);
        row("LabelVolume", "GroupBoxEventEdit", 750, 28, 90, 20);
        row("LabelRate", "GroupBoxEventEdit", 836, 28, 59, 20);
        row("LabelTimeSec", "GroupBoxEventEdit", 149, 52, 42, 20);
        row("LabelTimeMinSec", "GroupBoxEventEdit", 82, 77, 79, 20);
        row("CheckBoxEnabled", "GroupBoxEventEdit", 25, 54, 28, 21);
        row("EditTime", "GroupBoxEventEdit", 82, 50, 59, 28);
        row("EditText", "GroupBoxEventEdit", 199, 50, 442, 28);
        row("ButtonSpeak", "GroupBoxEventEdit", 649, 50, 82, 28);
        row("SpinEditVolume", "GroupBoxEventEdit", 750, 50, 71, 31);
        row("SpinEditRate", "GroupBoxEventEdit", 836, 50, 71, 31);
        row("ButtonAdd", "GroupBoxEventEdit", 529, 89, 114, 31);
        row("ButtonApply", "GroupBoxEventEdit", 661, 89, 114, 31);
        row("ButtonDelete", "GroupBoxEventEdit", 793, 89, 114, 31);
        row("ButtonStart", "GroupBoxPlayback", 9, 30, 176, 41);
        row("ButtonStop", "GroupBoxPlayback", 200, 30, 176, 41);
        row("ComboBoxVoice", "GroupBoxVoice", 16, 40, 286, 28);
        // The two labels fill the panel without a gap: 52 + 38 = 90, the height given for
        // PanelTime above. A change to one of these heights needs the others changed too.
        row("LabelTime", "PanelTime", 0, 0, 197, 52);
        row("LabelNextRemain", "PanelTime", 0, 52, 197, 38);
    }
    void controlsSitWhereDesigned()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, design);
        FormFixture f;
        // The search is recursive, so a control placed under the wrong parent is still found here
        // and then fails on the parent check with a clearer message.
        auto *w = f->findChild<QWidget *>(name);
        QVERIFY2(w, qPrintable(name));
        QCOMPARE(w->parentWidget()->objectName(), parent);
        // The four values are converted separately. Converting the right edge, Px(x + width),
        // could differ by a pixel through rounding.
        QCOMPARE(w->geometry(), QRect(Px(design.x()), Px(design.y()), Px(design.width()), Px(design.height())));
    }

    // The grid sits inside its group box's frame: as designed across, and from the
    // designed top or just below the frame line, whichever is lower, to the designed bottom.
    void gridSitsInsideItsFrame()
    {
        FormFixture f;
        const QRect grid = f->Ui().StringGridEvents->geometry();
        const QRect inside = f->Ui().GroupBoxEventList->contentsRect();
        QVERIFY2(inside.contains(grid), qPrintable(QStringLiteral("grid %1,%2 %3x%4 in %5,%6 %7x%8")
                                                       .arg(grid.x())
                                                       .arg(grid.y())
                                                       .arg(grid.width())
                                                       .arg(grid.height())
                                                       .arg(inside.x())
                                                       .arg(inside.y())
                                                       .arg(inside.width())
                                                       .arg(inside.height())));
        QCOMPARE(grid.left(), Px(4));
        QCOMPARE(grid.width(), Px(877));
        QCOMPARE(grid.top(), std::max(Px(22), inside.top()));
        QCOMPARE(grid.bottom(), std::min(Px(22) + Px(359) - 1, inside.bottom()));
    }

    void tabOrderFollowsTheDesign()
    {
        FormFixture f;
        const QStringList expected{"StringGridEvents", "ButtonUp",   "ButtonDown",    "CheckBoxEnabled",
                                   "EditTime",         "EditText",   "ButtonSpeak",   "SpinEditVolume",
                                   "SpinEditRate",     "ButtonAdd",  "ButtonApply",   "ButtonDelete",
                                   "ButtonStart",      "ButtonStop", "ComboBoxVoice", "RichEditAdsText"};
        QStringList seen;
        QWidget *w = f->Ui().StringGridEvents;
        for (int guard = 0; guard < 500 && seen.size() < expected.size(); ++guard) {
            if (expected.contains(w->objectName()) && !seen.contains(w->objectName()))
                seen << w->objectName();
            w = w->nextInFocusChain();
        }
        QCOMPARE(seen, expected);
    }

    // The clock's readings are never cut off: a paused run's longer reading is drawn
    // smaller, in Japanese too, and the designed size comes back when the run goes on.
    void clockReadingsFitTheirLabels_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::newRow("English") << false;
        QTest::newRow("Japanese") << true;
    }
    void clockReadingsFitTheirLabels()
    {
        QFETCH(bool, japanese);
        FormFixture f;
        if (japanese)
            f->Ui().MainMenuLanguageJapanese->trigger();
        f.Add("12:05", "later");
        TStatusLabel *next = f->Ui().LabelNextRemain;
        const int designed = next->font().pixelSize();
        const auto fits = [next] {
            return QFontMetrics(next->font()).horizontalAdvance(next->text()) <= next->contentsRect().width();
        };
        f->Ui().ButtonStart->click();
        f.Tick();
        QVERIFY2(fits(), qPrintable(next->text()));
        QCOMPARE(next->font().pixelSize(), designed);
        f->Ui().ButtonStart->click();  // paused
        QVERIFY2(next->text().size() > 12 && fits(), qPrintable(next->text()));
        f->Ui().ButtonStart->click();  // going on
        QCOMPARE(next->font().pixelSize(), designed);
    }

    void menusAndComponents()
    {
        FormFixture f;
        const QList<QAction *> bar = f->Ui().MainMenu1->actions();
        QCOMPARE(bar.size(), 5);
        QCOMPARE(bar[0]->menu()->objectName(), QString("MainMenuFile"));
        QCOMPARE(bar[1]->menu()->objectName(), QString("MainMenuEdit"));  // undo and redo, where they always are
        QCOMPARE(bar[2]->menu()->objectName(), QString("MainMenuLanguage"));
        QCOMPARE(bar[3]->menu()->objectName(), QString("MainMenuPlayback"));  // the keyboard's, after the designed ones
        QCOMPARE(bar[4]->menu()->objectName(), QString("MainMenuView"));      // the room display's
        QCOMPARE(f->Ui().MainMenuEdit->actions(),
                 (QList<QAction *>{f->Ui().MainMenuEditUndo, f->Ui().MainMenuEditRedo}));
        QCOMPARE(f->Ui().MainMenuEditUndo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
        QCOMPARE(
            f->Ui().MainMenuEditRedo->shortcuts(),
            (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}));
        // Each menu's access key is its own (Alt+E is the event list's).
        QSet<QChar> letters;
        for (QAction *menu : bar) {
            const QString title = menu->text();
            const qsizetype amp = title.indexOf(u'&');
            QVERIFY2(amp >= 0 && amp + 1 < title.size(), qPrintable(title));
            const QChar letter = title[amp + 1].toLower();
            QVERIFY2(!letters.contains(letter) && letter != u'e', qPrintable(title));
            letters << letter;
        }
        QCOMPARE(f->Ui().MainMenuView->actions(),
                 (QList<QAction *>{f->Ui().MainMenuViewRoomDisplay, f->Ui().MainMenuViewRoomScreen->menuAction(),
                                   f->Ui().MainMenuViewWebDisplay}));
        QCOMPARE(f->Ui().MainMenuFile->actions(),
                 (QList<QAction *>{f->Ui().MainMenuCsvImport, f->Ui().MainMenuCsvExport}));
        QCOMPARE(f->Ui().MainMenuLanguage->actions(),
                 (QList<QAction *>{f->Ui().MainMenuLanguageJapanese, f->Ui().MainMenuLanguageEnglish}));
        QCOMPARE(f->Ui().MainMenuLanguageJapanese->text(), QString("&Japanese"));
        QCOMPARE(f->Ui().MainMenuLanguageEnglish->text(), QString("&English"));
        QCOMPARE(f->Ui().PopupMenuEvents->actions(), QList<QAction *>{f->Ui().MenuItemDeleteAll});
        for (QAction *a : {f->Ui().MainMenuCsvImport, f->Ui().MainMenuCsvExport, f->Ui().MainMenuLanguageJapanese,
                           f->Ui().MainMenuLanguageEnglish, f->Ui().MenuItemDeleteAll})
            QVERIFY2(a->shortcut().isEmpty(), qPrintable(a->objectName()));

        QCOMPARE(f->Ui().TimerMain->IntervalMs(), 1000);
        QVERIFY(!f->Ui().TimerMain->IsActive());
        QCOMPARE(f->Ui().AdsTimer->interval(), 20000);
        QVERIFY(!f->Ui().AdsTimer->isActive());
        for (QFileDialog *d : {f->Ui().OpenDialog(), f->Ui().SaveDialog()}) {
            QCOMPARE(d->nameFilters(), QStringList{"CSV files (*.csv)"});
            QCOMPARE(d->defaultSuffix(), QString("csv"));
        }
        QVERIFY(f->Ui().SaveDialog()->testOption(QFileDialog::DontConfirmOverwrite));
        QCOMPARE(f->Ui().SpinEditVolume->minimum(), 0);
        QCOMPARE(f->Ui().SpinEditVolume->maximum(), 100);
        QCOMPARE(f->Ui().SpinEditRate->minimum(), -10);
        QCOMPARE(f->Ui().SpinEditRate->maximum(), 10);
        QVERIFY(f->Ui().ComboBoxVoice->isEditable());
        QVERIFY(f->Ui().RichEditAdsText->isReadOnly());
        QCOMPARE(f->Ui().ButtonUp->text(), QString("▲"));
        QCOMPARE(f->Ui().ButtonDown->text(), QString("▼"));
        QCOMPARE(f->Ui().LabelTime->text(), QString("00:00"));
    }
};

// Supplies main() for this test program. The include after it is needed because a class with
// Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(TestFormDesign)
#include "test_form_design.moc"
