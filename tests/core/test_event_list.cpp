#include <QRandomGenerator>
#include <QtTest>

#include "core/TEventList.h"

namespace {
TEventItem Values(qint32 time, const QString &text = QString(), bool enabled = true, qint32 volume = 100,
                  qint32 rate = 0)
{
    TEventItem v;
    v.Enabled = enabled;
    v.TimeSec = time;
    v.Text = text;
    v.Volume = volume;
    v.Rate = rate;
    return v;
}

// A list of events whose texts are "a", "b", "c"... at times 10, 20, 30...
TEventList Letters(int count)
{
    TEventList list;
    int selected = 0;
    for (int i = 0; i < count; ++i)
        list.AddEvent(Values(10 * (i + 1), QString(QChar(u'a' + i))), selected);
    return list;
}

QString Texts(const TEventList &list)
{
    QString s;
    for (int i = 0; i < list.Count(); ++i)
        s += list.At(i).Text;
    return s;
}
}  // namespace

class TestEventList : public QObject
{
    Q_OBJECT

private slots:
    void addCopiesValuesOntoDefaults()
    {
        TEventList list;
        int selected = 0;
        TEventItem v = Values(-5, "hello", false, 150, -20);
        v.Fired = true;  // not a user value: must not be copied
        list.AddEvent(v, selected);
        QCOMPARE(selected, 1);
        const TEventItem &item = list.At(0);
        QCOMPARE(item.Enabled, false);
        QCOMPARE(item.TimeSec, -5);
        QCOMPARE(item.Text, QString("hello"));
        QCOMPARE(item.Volume, 150);
        QCOMPARE(item.Rate, -20);
        QCOMPARE(item.Fired, false);
        list.AddEvent(Values(1), selected);
        QCOMPARE(selected, 2);
    }

    // Each command on a list a, b, c: the selection before, the order and selection after.
    void commands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("before");
        QTest::addColumn<QString>("order");
        QTest::addColumn<int>("after");
        QTest::newRow("delete middle") << "delete" << 2 << "ac" << 2;
        QTest::newRow("delete last") << "delete" << 3 << "ab" << 2;
        QTest::newRow("delete first") << "delete" << 1 << "bc" << 1;
        QTest::newRow("delete nothing selected") << "delete" << 0 << "abc" << 0;
        QTest::newRow("delete past end") << "delete" << 4 << "abc" << 4;
        QTest::newRow("up from 2") << "up" << 2 << "bac" << 1;
        QTest::newRow("up from 3") << "up" << 3 << "acb" << 2;
        QTest::newRow("up from 1") << "up" << 1 << "abc" << 1;
        QTest::newRow("up from 0") << "up" << 0 << "abc" << 0;
        QTest::newRow("down from 1") << "down" << 1 << "bac" << 2;
        QTest::newRow("down from 2") << "down" << 2 << "acb" << 3;
        QTest::newRow("down from last") << "down" << 3 << "abc" << 3;
        QTest::newRow("down from 0") << "down" << 0 << "abc" << 0;
        QTest::newRow("delete all") << "deleteAll" << 2 << "" << 0;
        QTest::newRow("apply row 2") << "apply" << 2 << "aXc" << 2;
        QTest::newRow("apply nothing selected") << "apply" << 0 << "abc" << 0;
        QTest::newRow("apply past end") << "apply" << 4 << "abc" << 4;
    }
    void commands()
    {
        QFETCH(QString, command);
        QFETCH(int, before);
        QFETCH(QString, order);
        QFETCH(int, after);
        TEventList list = Letters(3);
        int selected = before;
        if (command == "delete")
            list.DeleteEvent(selected);
        else if (command == "up")
            list.MoveEventUp(selected);
        else if (command == "down")
            list.MoveEventDown(selected);
        else if (command == "deleteAll")
            list.DeleteAllEvents(selected);
        else if (command == "apply")
            list.ApplyEvent(selected, Values(5, "X"));
        QCOMPARE(Texts(list), order);
        QCOMPARE(selected, after);
    }

    void deleteOnlyEventLeavesNoSelection()
    {
        TEventList list = Letters(1);
        int selected = 1;
        list.DeleteEvent(selected);
        QVERIFY(list.IsEmpty());
        QCOMPARE(selected, 0);
    }

    void applyKeepsPlaceAndFired()
    {
        TEventList list = Letters(3);
        list.At(0).Fired = true;
        int selected = 1;
        list.ApplyEvent(selected, Values(999, "late", false, 7, 3));
        QCOMPARE(Texts(list), QString("latebc"));
        QCOMPARE(list.At(0).TimeSec, 999);
        QCOMPARE(list.At(0).Enabled, false);
        QCOMPARE(list.At(0).Volume, 7);
        QCOMPARE(list.At(0).Rate, 3);
        QCOMPARE(list.At(0).Fired, true);
    }

    void toggleTwiceRestores()
    {
        TEventList list = Letters(2);
        list.At(1).Fired = true;
        list.ToggleEventEnabled(2);
        QCOMPARE(list.At(1).Enabled, false);
        QCOMPARE(list.At(1).Fired, true);
        list.ToggleEventEnabled(2);
        QCOMPARE(list.At(1).Enabled, true);
        QCOMPARE(list.At(0).Enabled, true);
        list.ToggleEventEnabled(0);  // the header: nothing
        list.ToggleEventEnabled(3);  // past the end: nothing
        QCOMPARE(list.At(0).Enabled, true);
        QCOMPARE(list.At(1).Enabled, true);
    }

    void movesAndSortsKeepRecordIdentity()
    {
        TEventList list;
        int selected = 0;
        list.AddEvent(Values(30, "x"), selected);
        list.AddEvent(Values(10, "y"), selected);
        const TEventItem *x = &list.At(0);
        const TEventItem *y = &list.At(1);
        list.MoveEventUp(selected);
        QCOMPARE(&list.At(0), y);
        QCOMPARE(&list.At(1), x);
        list.MoveEventDown(selected);
        list.SortEventsByTime();
        QCOMPARE(&list.At(0), y);
        QCOMPARE(&list.At(1), x);
        QCOMPARE(list.AtRow(1), y);
        QVERIFY(list.AtRow(0) == nullptr);
        QVERIFY(list.AtRow(3) == nullptr);
    }

    void sortExamples_data()
    {
        QTest::addColumn<QList<int>>("times");
        QTest::addColumn<QString>("order");  // texts are the letters in input order
        QTest::newRow("5 5' 3") << QList<int>{5, 5, 3} << "cba";
        QTest::newRow("5 3 3'") << QList<int>{5, 3, 3} << "bca";
        QTest::newRow("sorted stays") << QList<int>{1, 2, 2, 3} << "abcd";
        QTest::newRow("negative and zero") << QList<int>{0, -5, 10, -5} << "bdac";
        QTest::newRow("one") << QList<int>{7} << "a";
    }
    void sortExamples()
    {
        QFETCH(QList<int>, times);
        QFETCH(QString, order);
        TEventList list;
        int selected = 0;
        for (int i = 0; i < times.size(); ++i)
            list.AddEvent(Values(times[i], QString(QChar(u'a' + i))), selected);
        list.SortEventsByTime();
        QCOMPARE(Texts(list), order);
    }

    // The sort against a plain transcription of the exchange loop, on random lists
    // with many equal times.
    void sortMatchesReferenceLoop()
    {
        QRandomGenerator rng(12345);
        for (int round = 0; round < 200; ++round) {
            const int n = int(rng.bounded(0, 120));
            const int spread = int(rng.bounded(1, 6));
            TEventList list;
            std::vector<std::pair<int, int>> ref;  // (time, identity)
            int selected = 0;
            for (int i = 0; i < n; ++i) {
                const int t = int(rng.bounded(-2, spread));
                list.AddEvent(Values(t, QString::number(i)), selected);
                ref.emplace_back(t, i);
            }
            for (int i = 0; i <= n - 2; ++i)
                for (int j = i + 1; j <= n - 1; ++j)
                    if (ref[size_t(i)].first > ref[size_t(j)].first)
                        std::swap(ref[size_t(i)], ref[size_t(j)]);
            list.SortEventsByTime();
            for (int i = 0; i < n; ++i) {
                QCOMPARE(list.At(i).TimeSec, ref[size_t(i)].first);
                QCOMPARE(list.At(i).Text, QString::number(ref[size_t(i)].second));
            }
        }
    }
};

QTEST_APPLESS_MAIN(TestEventList)
#include "test_event_list.moc"
