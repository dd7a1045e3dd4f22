// The window as a screen reader reads it: its accessibility tree walked from the window
// down, in both languages, during a run and with the client area scrolling.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QtTest>

#include "FormFixture.h"
#include "core/TEventList.h"
#include "core/TPlaybackEngine.h"
#include "ui/TUiTexts.h"
#include "ui/banner/TBannerText.h"
#include "ui/playback/TStatusLabel.h"

namespace {
// Every interface below `iface`, depth first, the window's own included.
void Walk(QAccessibleInterface *iface, QList<QAccessibleInterface *> &found)
{
    if (!iface || !iface->isValid())
        return;
    found << iface;
    for (int i = 0; i < iface->childCount(); ++i)
        Walk(iface->child(i), found);
}

QList<QAccessibleInterface *> Tree(TForm1 *form)
{
    QList<QAccessibleInterface *> found;
    Walk(QAccessible::queryAccessibleInterface(form), found);
    return found;
}

QAccessibleInterface *Of(const QList<QAccessibleInterface *> &tree, const QObject *object)
{
    for (QAccessibleInterface *iface : tree) {
        if (iface->object() == object)
            return iface;
    }
    return nullptr;
}

// What a user meets: controls, texts and the grid's cells (containers and scroll bars
// are not read for themselves).
bool IsControl(const QAccessibleInterface *iface)
{
    switch (iface->role()) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::ComboBox:
    case QAccessible::StaticText:
    case QAccessible::Table:
    case QAccessible::Cell:
    case QAccessible::ColumnHeader:
        return true;
    default:
        return false;
    }
}

bool SaysSomething(const QString &name)
{
    return std::any_of(name.begin(), name.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

// Role, name and description of every control, in the tree's order.
QStringList Reading(const QList<QAccessibleInterface *> &tree)
{
    QStringList reading;
    for (QAccessibleInterface *iface : tree) {
        if (IsControl(iface))
            reading << QStringLiteral("%1|%2|%3")
                           .arg(iface->role())
                           .arg(iface->text(QAccessible::Name), iface->text(QAccessible::Description));
    }
    return reading;
}

QString Description(QAccessibleTableInterface *table, int row)
{
    return table->cellAt(row, 2)->text(QAccessible::Description);
}
}  // namespace

Q_DECLARE_METATYPE(TStatusLabel::TReading)

class TestFormAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void treeReadsTheWindowAsShown()
    {
        FormFixture f;
        f.Add("1", "first");
        f.Add("2", "second");
        f.Add("30", "third");
        f->Ui().StringGridEvents->TrySelectRow(1);
        const char *const headerKeys[] = {"Enabled", "Time", "Text", "Volume", "Rate"};
        const QList<std::pair<QObject *, const char *>> names{
            {f->Ui().ButtonUp, "Screen.MoveUp"},         {f->Ui().ButtonDown, "Screen.MoveDown"},
            {f->Ui().CheckBoxEnabled, "Screen.Enabled"}, {f->Ui().EditTime, "Screen.Time"},
            {f->Ui().EditText, "Screen.Text"},           {f->Ui().ButtonSpeak, "Screen.Preview"},
            {f->Ui().SpinEditVolume, "Screen.Volume"},   {f->Ui().SpinEditRate, "Screen.Rate"},
            {f->Ui().ButtonAdd, "Screen.Add"},           {f->Ui().ButtonApply, "Screen.Apply"},
            {f->Ui().ButtonDelete, "Screen.Delete"},     {f->Ui().ButtonStart, "Screen.Start"},
            {f->Ui().ButtonStop, "Screen.Stop"},         {f->Ui().ComboBoxVoice, "Screen.Voice"},
            {f->Ui().RichEditAdsText, "Screen.Banner"},  {f->Ui().StringGridEvents, "Screen.EventGrid"}};
        QStringList previousNames;

        for (QAction *language : {f->Ui().MainMenuLanguageJapanese, f->Ui().MainMenuLanguageEnglish}) {
            language->trigger();
            const QString code = f->LangCode();
            const auto text = [&code](const char *key) { return TUiTexts::Text(key, code); };
            QList<QAccessibleInterface *> tree = Tree(f.form.get());

            // Every control says what it is, in words, in the window's language.
            for (QAccessibleInterface *iface : tree) {
                if (IsControl(iface))
                    QVERIFY2(SaysSomething(iface->text(QAccessible::Name)),
                             qPrintable(QStringLiteral("%1 \"%2\"")
                                            .arg(iface->role())
                                            .arg(iface->object() ? iface->object()->objectName() : QString())));
            }
            QStringList currentNames;
            for (const auto &[object, key] : names) {
                QAccessibleInterface *iface = Of(tree, object);
                QVERIFY2(iface, qPrintable(object->objectName()));
                QCOMPARE(iface->text(QAccessible::Name), text(key));
                currentNames << iface->text(QAccessible::Name);
            }
            QVERIFY(currentNames != previousNames);
            previousNames = currentNames;
            QCOMPARE(Of(tree, f->Ui().LabelTime)->text(QAccessible::Description), text("Screen.Elapsed"));
            QCOMPARE(Of(tree, f->Ui().LabelNextRemain)->text(QAccessible::Description), text("Screen.NextRemain"));
            QCOMPARE(Of(tree, f->Ui().LabelNextRemain)->text(QAccessible::Name), f->GetLangText("Time", "NextNone"));

            // The grid: one row per event under the five captions of the language file.
            QAccessibleTableInterface *table = Of(tree, f->Ui().StringGridEvents)->tableInterface();
            QVERIFY(table);
            QCOMPARE(table->rowCount(), 3);
            QCOMPARE(table->columnCount(), 5);
            for (int c = 0; c < 5; ++c) {
                const QString caption = f->GetLangText("EventList", headerKeys[c]);
                QVERIFY(!caption.isEmpty());
                QCOMPARE(table->columnDescription(c), caption);
                const QList<QAccessibleInterface *> header =
                    table->cellAt(0, c)->tableCellInterface()->columnHeaderCells();
                QCOMPARE(header.size(), 1);
                QCOMPARE(header[0]->role(), QAccessible::ColumnHeader);
                QCOMPARE(header[0]->text(QAccessible::Name), caption);
                QVERIFY(tree.contains(header[0]));
            }
            QCOMPARE(table->cellAt(2, 2)->text(QAccessible::Name), QString("third"));
            QCOMPARE(table->cellAt(1, 1)->text(QAccessible::Name), QString("0:02"));
            QCOMPARE(table->selectedRows(), QList<int>{0});
            QVERIFY(table->cellAt(0, 3)->state().selected && !table->cellAt(1, 3)->state().selected);

            // The check boxes: named by their column, checked as the event is enabled, and
            // toggled by their action as a click in column 0 toggles, the selection kept.
            QAccessibleInterface *check = table->cellAt(2, 0);
            QCOMPARE(check->text(QAccessible::Name), f->GetLangText("EventList", "Enabled"));
            QVERIFY(check->state().checkable && check->state().checked);
            QVERIFY(!table->cellAt(2, 1)->state().checkable);
            QCOMPARE(check->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::toggleAction()});
            check->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            QVERIFY(!f->Events()->AtRow(3)->Enabled);
            QVERIFY(!check->state().checked);
            QCOMPARE(f->SelectedRow(), 1);
            QCOMPARE(Description(table, 2), text("Screen.RowOff"));

            // During a run each row says whether it is being spoken or has been.
            f->Ui().ButtonStart->click();
            QCOMPARE(Of(tree, f->Ui().ButtonStart)->text(QAccessible::Name), text("Screen.Pause"));
            f.Tick();
            QCOMPARE(Description(table, 0), text("Screen.RowFiring"));
            QCOMPARE(Description(table, 1), QString());
            f.Tick();
            QCOMPARE(Description(table, 0), text("Screen.RowFired"));
            QCOMPARE(Description(table, 1), text("Screen.RowFiring"));
            QCOMPARE(table->cellAt(1, 4)->text(QAccessible::Description), text("Screen.RowFiring"));
            QVERIFY(f.voice.Calls.contains("Speak(second)"));
            // The clock is read as it reads now, and says what it is.
            QCOMPARE(Of(tree, f->Ui().LabelTime)->text(QAccessible::Name), QString("0:02"));
            // Toggled off after it was spoken: both apply.
            table->cellAt(0, 0)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            QCOMPARE(Description(table, 0),
                     text("Screen.RowFired") + text("Screen.ListSeparator") + text("Screen.RowOff"));
            f->Ui().ButtonStop->click();
            QCOMPARE(Description(table, 0), text("Screen.RowOff"));
            QCOMPARE(Description(table, 1), QString());
            QCOMPARE(Of(tree, f->Ui().ButtonStart)->text(QAccessible::Name), text("Screen.Start"));
            for (int row : {0, 2})
                table->cellAt(row, 0)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());

            // Selecting a row through the table asks the window, as a click does.
            QVERIFY(table->selectRow(2));
            QCOMPARE(f->SelectedRow(), 3);
            QCOMPARE(f->Ui().EditText->text(), QString("third"));
            QVERIFY(f->Ui().StringGridEvents->TrySelectRow(1));
        }
    }

    // The clock and the countdown are read at every second, but announce only what is
    // new: a whole minute, a run starting or stopping, a new next announcement. (Qt sends
    // no events without an accessibility bus; the built program's announcements are
    // counted over the bus by test_live_long_run.)
    void announcementRule_data()
    {
        using R = TStatusLabel::TReading;
        QTest::addColumn<R>("previous");
        QTest::addColumn<R>("current");
        QTest::addColumn<bool>("down");
        QTest::addColumn<bool>("announced");
        const R none{"Next --:--", std::nullopt};
        QTest::newRow("a second on") << R{"", 41} << R{"", 42} << false << false;
        QTest::newRow("a whole minute") << R{"", 59} << R{"", 60} << false << true;
        QTest::newRow("back to the start") << R{"", 754} << R{"", 0} << false << true;
        QTest::newRow("a second skipped") << R{"", 41} << R{"", 43} << false << true;
        QTest::newRow("hours of minutes") << R{"", 5999} << R{"", 6000} << false << true;
        QTest::newRow("the same") << R{"", 41} << R{"", 41} << false << false;
        QTest::newRow("counting down") << R{"次まで", 9} << R{"次まで", 8} << true << false;
        QTest::newRow("down to a whole minute") << R{"Next", 61} << R{"Next", 60} << true << true;
        QTest::newRow("up while counting down") << R{"Next", 1} << R{"Next", 2} << true << true;
        QTest::newRow("a new lead") << R{"Next", 9} << R{"次まで", 8} << true << true;
        QTest::newRow("from no count") << none << R{"Next", 9} << true << true;
        QTest::newRow("to no count") << R{"Next", 1} << none << true << true;
    }

    void announcementRule()
    {
        QFETCH(TStatusLabel::TReading, previous);
        QFETCH(TStatusLabel::TReading, current);
        QFETCH(bool, down);
        QFETCH(bool, announced);
        QCOMPARE(TStatusLabel::IsWorthAnnouncing(previous, current,
                                                 down ? TStatusLabel::TCount::Down : TStatusLabel::TCount::Up),
                 announced);
    }

    // The reading's text is what the label shows and a screen reader reads.
    void readingText_data()
    {
        QTest::addColumn<TStatusLabel::TReading>("reading");
        QTest::addColumn<QString>("text");
        QTest::newRow("clock") << TStatusLabel::TReading{"", 65} << QString("1:05");
        QTest::newRow("countdown") << TStatusLabel::TReading{"Next", 600} << QString("Next 10:00");
        QTest::newRow("no count") << TStatusLabel::TReading{"Next --:--", std::nullopt} << QString("Next --:--");
    }
    void readingText()
    {
        QFETCH(TStatusLabel::TReading, reading);
        QFETCH(QString, text);
        QCOMPARE(reading.Text(), text);
    }

    // A window too small for the screen scrolls its client area, the playback buttons and
    // the clock in a strip of their own below it; a screen reader reads the same controls.
    void scrollingClientReadsTheSame()
    {
        FormFixture f;
        f.Add("1", "first");
        QStringList fitting = Reading(Tree(f.form.get()));
        f->Ui().FitToScreen(QRect(0, 0, 500, 400), QMargins());
        QVERIFY(f->Ui().ClientScroll);
        QStringList scrolling = Reading(Tree(f.form.get()));
        fitting.sort();
        scrolling.sort();
        QCOMPARE(scrolling, fitting);
    }

    // The clock is a named group, the banner is described in plain words, the voice box
    // and ▲ ▼ say what they are and which key they take, and the Start button of a paused
    // run says it resumes; in both languages.
    void namesGroupsAndKeys_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("English") << "en";
        QTest::newRow("Japanese") << "ja";
    }
    void namesGroupsAndKeys()
    {
        QFETCH(QString, lang);
        FormFixture f({TVoiceToken{"en-us", "Voice en-us", "409"}, TVoiceToken{"ja", "Voice ja", "411"}});
        QCOMPARE(f->UseLanguage(lang), TForm1::TLangLoad::Loaded);
        const auto text = [&lang](const char *key) { return TUiTexts::Text(key, lang); };
        f.Add("1", "first");
        f->Ui().RichEditAdsText->ShowEntry("Tom & Jerry <b>live</b>");
        QList<QAccessibleInterface *> tree = Tree(f.form.get());

        QAccessibleInterface *clock = Of(tree, f->Ui().PanelTime);
        QVERIFY(clock);
        QCOMPARE(clock->role(), QAccessible::Grouping);
        QCOMPARE(clock->text(QAccessible::Name), text("Screen.Clock"));
        QCOMPARE(Of(tree, f->Ui().RichEditAdsText)->text(QAccessible::Description), QString("Tom & Jerry <b>live</b>"));
        QCOMPARE(Of(tree, f->Ui().ComboBoxVoice)->text(QAccessible::Name),
                 lang == "ja" ? QString::fromUtf8("ボイス") : "Voice");
        QCOMPARE(f->Ui().ButtonUp->toolTip(), text("Keyboard.MoveUpTip").arg("Alt+Up"));
        QCOMPARE(f->Ui().ButtonDown->toolTip(), text("Keyboard.MoveDownTip").arg("Alt+Down"));
        QVERIFY2(f->Ui().ButtonUp->toolTip().contains("Alt+Up"), qPrintable(f->Ui().ButtonUp->toolTip()));
        QCOMPARE(f->Ui().GroupBoxEventList->title(),
                 lang == "ja" ? QString::fromUtf8("イベントリスト(&E)") : QString("&Event List"));
        // The editor's message is a text a screen reader finds beside the fields.
        QVERIFY(Of(tree, f->Ui().LabelEditMessage));

        f->Ui().ButtonStart->click();
        QCOMPARE(Of(tree, f->Ui().ButtonStart)->text(QAccessible::Name), text("Screen.Pause"));
        f->Ui().ButtonStart->click();
        QCOMPARE(f->Playback()->PlayState(), psPaused);
        QCOMPARE(Of(tree, f->Ui().ButtonStart)->text(QAccessible::Name), text("Screen.Resume"));
        QCOMPARE(text("Screen.Resume"), lang == "ja" ? QString::fromUtf8("再開") : "Resume");
        f->Ui().ButtonStop->click();
        QCOMPARE(Of(tree, f->Ui().ButtonStart)->text(QAccessible::Name), text("Screen.Start"));
    }
};

QTEST_MAIN(TestFormAccessibility)
#include "test_form_accessibility.moc"
