/*
 * Checks undo and redo of event list edits. Each test fills a list, builds a TListHistory over it
 * and passes changes to Edit as lambdas; Edit runs the change and returns whether it became a
 * step. Undo and Redo then restore the list in place, which the tests compare through the compact
 * text made by Shown. The bool given to the undo and redo calls says whether the list is locked
 * for a run.
 */
#include <QtTest>

#include <memory>

#include "core/TEventList.h"
#include "core/TListHistory.h"

namespace {
// The list as "text/time/on" entries, Fired marked with "*".
QString Shown(const TEventList &events)
{
    // An enabled, fired event "a" at 10 s reads "a/10/1*", and an empty list gives an empty
    // string. Volume and Rate are left out, so a change to them needs its own check.
    QStringList rows;
    for (int i = 0; i < events.Count(); ++i) {
        const TEventItem &e = events.At(i);
        rows << QStringLiteral("%1/%2/%3%4").arg(e.Text).arg(e.TimeSec).arg(e.Enabled ? 1 : 0).arg(e.Fired ? "*" : "");
    }
    return rows.join(u' ');
}

// Hands a new event over to the list, which then owns it. Fields not set here keep their defaults;
// the tests count on Enabled being true and Volume 100.
void Append(TEventList &events, const QString &text, qint32 time)
{
    auto item = std::make_unique<TEventItem>();
    item->Text = text;
    item->TimeSec = time;
    events.Append(std::move(item));
}
}  // namespace

class TestListHistory : public QObject
{
    Q_OBJECT

private slots:
    // Each kind of edit is undone and redone whole; its label names it.
    void undoAndRedoEachEdit_data()
    {
        QTest::addColumn<int>("edit");
        QTest::addColumn<QString>("after");
        // The number picks the case in the switch of the test below, so the two must be kept in
        // step.
        QTest::newRow("add") << 0 << "a/10/1 b/20/1 c/30/1";
        QTest::newRow("apply") << 1 << "a/10/1 B/25/1";
        QTest::newRow("delete") << 2 << "b/20/1";
        QTest::newRow("move") << 3 << "b/20/1 a/10/1";
        QTest::newRow("delete all") << 4 << "";
        // The text equals the starting one because Shown omits the volume; the result of Edit and
        // the check of Volume after Undo cover this row.
        QTest::newRow("volume only") << 5 << "a/10/1 b/20/1";
    }
    void undoAndRedoEachEdit()
    {
        QFETCH(int, edit);
        QFETCH(QString, after);
        TEventList events;
        Append(events, "a", 10);
        Append(events, "b", 20);
        // The history is built after the first events are in, so they are its starting point and
        // not steps to undo.
        TListHistory history(events);
        QVERIFY(!history.CanUndo(false));
        QVERIFY(history.UndoLabel().isEmpty());
        // Rows count from 1 here: row 1 is "a", which is deleted or moved below "b", while apply
        // switches to row 2 to change "b".
        int row = 1;
        const bool kept = history.Edit(QStringLiteral("step"), [&] {
            switch (edit) {
            case 0:
                Append(events, "c", 30);
                break;
            case 1: {
                TEventItem values;
                values.Text = "B";
                values.TimeSec = 25;
                row = 2;
                events.ApplyEvent(row, values);
                break;
            }
            case 2:
                events.DeleteEvent(row);
                break;
            case 3:
                events.MoveEventDown(row);
                break;
            case 4:
                events.DeleteAllEvents(row);
                break;
            case 5:
                events.At(1).Volume = 40;
                break;
            }
        });
        QVERIFY(kept);
        QCOMPARE(Shown(events), after);
        QCOMPARE(history.UndoLabel(), QString("step"));
        QVERIFY(history.Undo(false));
        QCOMPARE(Shown(events), QString("a/10/1 b/20/1"));
        // For the volume edit this is the check that 40 went back to 100.
        QCOMPARE(events.At(1).Volume, 100);
        QVERIFY(!history.CanUndo(false));
        QCOMPARE(history.RedoLabel(), QString("step"));
        QVERIFY(history.Redo(false));
        QCOMPARE(Shown(events), after);
        QVERIFY(!history.CanRedo(false));
    }

    // An edit that changes nothing (Apply of the same values, a move at the end) is no
    // step; a new step drops what could be redone.
    void onlyChangesAreSteps()
    {
        TEventList events;
        Append(events, "a", 10);
        TListHistory history(events);
        int row = 1;
        // The list has a single event, so moving row 1 up leaves it as it was.
        QVERIFY(!history.Edit("up", [&] { events.MoveEventUp(row); }));
        QVERIFY(!history.CanUndo(false));
        QVERIFY(history.Edit("first", [&] { Append(events, "b", 20); }));
        QVERIFY(history.Edit("second", [&] { Append(events, "c", 30); }));
        QVERIFY(history.Undo(false));
        QVERIFY(history.CanRedo(false));
        // Undoing "second" left "a b" with "c" to redo; this new step discards that redo.
        QVERIFY(history.Edit("third", [&] { events.ToggleEventEnabled(1); }));
        QVERIFY(!history.CanRedo(false));
        QVERIFY(!history.Redo(false));
        QCOMPARE(Shown(events), QString("a/10/0 b/20/1"));
        QCOMPARE(history.UndoLabel(), QString("third"));
        history.Clear();
        QVERIFY(!history.CanUndo(false));
    }

    // A run's state stays with its row when the count does not change, and is cleared
    // when it does; Fired alone is never a step.
    void runStateAcrossRestores()
    {
        TEventList events;
        Append(events, "a", 10);
        Append(events, "b", 20);
        TListHistory history(events);
        QVERIFY(!history.Edit("fired", [&] { events.At(0).Fired = true; }));
        QVERIFY(history.Edit(
            "off", [&] { events.ToggleEventEnabled(2); }, true));
        QVERIFY(history.Undo(false));
        QCOMPARE(Shown(events), QString("a/10/1* b/20/1"));
        QVERIFY(history.Redo(false));
        QCOMPARE(Shown(events), QString("a/10/1* b/20/0"));
        // The count goes from 2 to 3, and undoing it back to 2 clears the mark on "a". The earlier
        // "off" step stays applied.
        QVERIFY(history.Edit("add", [&] { Append(events, "c", 30); }));
        QVERIFY(history.Undo(false));
        QCOMPARE(Shown(events), QString("a/10/1 b/20/0"));
    }

    // While the list is locked for a run, only the steps a run allows move.
    void lockedHistory()
    {
        TEventList events;
        Append(events, "a", 10);
        TListHistory history(events);
        QVERIFY(history.Edit("add", [&] { Append(events, "b", 20); }));
        // The last argument marks the step as one that may be undone and redone during a run;
        // "add" above lacks it.
        QVERIFY(history.Edit(
            "off", [&] { events.ToggleEventEnabled(1); }, true));
        QVERIFY(history.CanUndo(true));
        QVERIFY(history.Undo(true));
        // The next step to undo is now "add", so a locked Undo is refused and leaves the list
        // alone.
        QVERIFY(!history.CanUndo(true));
        QVERIFY(!history.Undo(true));
        QCOMPARE(Shown(events), QString("a/10/1 b/20/1"));
        QVERIFY(history.CanRedo(true));
        QVERIFY(history.Undo(false));
        // "add" is now first in line for redo and blocks the locked Redo, even though the allowed
        // "off" waits behind it.
        QVERIFY(!history.CanRedo(true));
        QVERIFY(history.CanRedo(false));
        QCOMPARE(Shown(events), QString("a/10/1"));
    }
};

QTEST_MAIN(TestListHistory)
#include "test_list_history.moc"
