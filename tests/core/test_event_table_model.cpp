/*
 * Checks how the grid model mirrors an event list. Row 0 holds the header texts and row r shows
 * list entry r - 1, so an empty list still gives one row. The row count catches up with the list
 * at RefreshGrid, while check states, flags and texts are read from the list when asked for.
 * Header texts belong to the model and outlast a refill, and a tooltip gives whole the text that
 * its cell may cut.
 */
#include <QSignalSpy>
#include <QtTest>

#include "core/TEventList.h"
#include "core/TEventTableModel.h"

class TestEventTableModel : public QObject
{
    Q_OBJECT

private slots:
    void rowsFollowTheListOnRefresh()
    {
        TEventList list;
        TEventTableModel model(list);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.columnCount(), 5);

        int selected = 0;
        TEventItem v;
        v.TimeSec = 65;
        v.Text = "hello, \"world\"";
        v.Volume = 250;
        v.Rate = -3;
        list.AddEvent(v, selected);
        list.AddEvent(v, selected);
        QCOMPARE(model.rowCount(), 1);  // until the grid is refilled

        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.RefreshGrid();
        QCOMPARE(model.rowCount(), 3);
        // Both new rows come in one insertion, so the signal count is 1 although the row count
        // grew by 2.
        QCOMPARE(inserted.count(), 1);

        // CellText takes the column first and the row second, the reverse of model.index(row,
        // column). Column 0 has no text; its state comes through CheckStateRole.
        QCOMPARE(model.CellText(0, 1), QString());
        // 65 s is 1 * 60 + 5.
        QCOMPARE(model.CellText(1, 1), QString("1:05"));
        QCOMPARE(model.CellText(2, 1), QString("hello, \"world\""));
        QCOMPARE(model.CellText(3, 1), QString("250"));
        QCOMPARE(model.CellText(4, 1), QString("-3"));
        QCOMPARE(model.data(model.index(1, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(model.data(model.index(1, 1), TEventTableModel::FiredRole).toBool(), false);

        // At counts from 0 and ToggleEventEnabled from 1, so both calls touch the event in row 2.
        // No refresh follows: the roles must show the change without one.
        list.At(1).Fired = true;
        list.ToggleEventEnabled(2);
        QCOMPARE(model.data(model.index(2, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(model.data(model.index(2, 3), TEventTableModel::FiredRole).toBool(), true);
        QCOMPARE(model.data(model.index(2, 2), TEventTableModel::MissedRole).toBool(), false);
        list.At(1).Missed = true;
        QCOMPARE(model.data(model.index(2, 2), TEventTableModel::MissedRole).toBool(), true);
        // Both rows were added from the same v, yet each keeps its own flags.
        QCOMPARE(model.data(model.index(1, 2), TEventTableModel::MissedRole).toBool(), false);

        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        list.DeleteAllEvents(selected);
        // Before the refill the stale rows read as empty, never as freed records.
        QCOMPARE(model.CellText(2, 2), QString());
        model.RefreshGrid();
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(removed.count(), 1);
    }

    void headerRowHoldsTheHeaderTexts()
    {
        TEventList list;
        TEventTableModel model(list);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.SetHeaderText(1, "Time");
        model.SetHeaderText(2, "&Text");
        QCOMPARE(changed.count(), 2);
        QCOMPARE(model.data(model.index(0, 1)).toString(), QString("Time"));
        QCOMPARE(model.data(model.index(0, 2)).toString(), QString("&Text"));
        QCOMPARE(model.data(model.index(0, 2), TEventTableModel::HeaderRole).toBool(), true);
        QVERIFY(!model.data(model.index(0, 0), Qt::CheckStateRole).isValid());
        // A refill must leave the header texts in place.
        model.RefreshGrid();
        QCOMPARE(model.CellText(1, 0), QString("Time"));
    }

    // A long text ends with an ellipsis in its cell; its tooltip holds it whole, as
    // text (markup in it is shown, not obeyed), with the warning when there is one.
    void tooltipHoldsTheWholeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("warning");
        QTest::newRow("short") << "Five minutes left." << QString();
        QTest::newRow("longer than the cell shows") << QString("Please stay seated. ").repeated(60) << QString();
        QTest::newRow("markup in the text") << "<b>Bold</b> & more" << QString();
        QTest::newRow("with a warning") << "시험 시작"
                                        << "No installed voice can read this text.";
    }

    void tooltipHoldsTheWholeText()
    {
        QFETCH(QString, text);
        QFETCH(QString, warning);
        TEventList list;
        TEventItem item;
        item.Text = text;
        int selected = 0;
        list.AddEvent(item, selected);
        TEventTableModel model(list);
        // The lambda refers to the local warning, which is declared before the model and so
        // outlives it.
        model.SetTextWarning([&](const QString &) { return warning; });
        model.RefreshGrid();
        const QString shown = model.data(model.index(1, 2)).toString();
        // Compares both ways: a text over the limit must end with the ellipsis, and one within it
        // must not.
        QCOMPARE(shown.endsWith(QChar(0x2026)), text.size() > TEventTableModel::ShownTextLimit);
        const QString tip = model.data(model.index(1, 2), Qt::ToolTipRole).toString();
        QVERIFY2(tip.contains(text.toHtmlEscaped()), qPrintable(tip));
        QCOMPARE(tip.contains("No installed voice"), !warning.isEmpty());
        QVERIFY(!model.data(model.index(1, 1), Qt::ToolTipRole).isValid());
    }
};

QTEST_APPLESS_MAIN(TestEventTableModel)
#include "test_event_table_model.moc"
