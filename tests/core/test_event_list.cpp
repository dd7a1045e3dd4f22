#include <QRandomGenerator>
#include <QtTest>

#include <optional>

#include "core/TEventList.h"
#include "core/TimeText.h"

namespace {
// The defaults make an enabled event at volume 100 and rate 0, so a test names only the values it
// is about. Fields not set here, such as Fired, keep what TEventItem gives them.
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
    // AddEvent writes the new row into this variable; the helper has no use for it and drops it.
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

// A run's list written in one line: "30c 10a! 5x- 20_" is c at 30 s, a at 10 s fired, x at
// 5 s disabled and an empty text at 20 s.
TEventList RunList(const QString &written)
{
    TEventList list;
    int selected = 0;
    // The word is a copy on purpose, since the mark at its end is cut off below.
    for (QString word : written.split(u' ', Qt::SkipEmptyParts)) {
        TEventItem v;
        // One mark at most is read from a word, its last character, so an event written this way
        // is disabled or fired but never both.
        v.Enabled = !word.endsWith(u'-');
        const bool fired = word.endsWith(u'!');
        if (!v.Enabled || fired)
            word.chop(1);
        // With the mark gone, the last character is the text and all before it the time: "15y!"
        // becomes "15y", then text y at 15 s. Texts are therefore one character long, while times
        // may have a sign and several digits, as in "-5b".
        v.Text = word.right(1) == u"_" ? QString() : word.right(1);
        v.TimeSec = word.chopped(1).toInt();
        list.AddEvent(v, selected);
        // Fired has to be set on the stored event, after the add: AddEvent does not take it over
        // from the values it is given.
        list.At(list.Count() - 1).Fired = fired;
    }
    return list;
}

// The texts of `events`, an empty one written "_".
QString Written(const std::vector<const TEventItem *> &events)
{
    // Writing "_" for an empty text keeps an event without words visible in the result; otherwise
    // it would look the same as no event at all.
    QString s;
    for (const TEventItem *item : events)
        s += item->Text.isEmpty() ? QStringLiteral("_") : item->Text;
    return s;
}
}  // namespace

class TestEventList : public QObject
{
    Q_OBJECT

private slots:
    // Adding takes the values as they are, with no clamping of the negative time or the volume of
    // 150, and moves the selection to the new event's row: 1 after the first add, 2 after the
    // second.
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
        // Rows count from 1 and 0 means nothing selected. A row outside the list leaves both the
        // list and the selection alone, so 4 stays 4. After a delete the selection keeps its
        // number, now on the event that moved up, unless that was the last row: deleting row 3 of
        // 3 gives 2.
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
        // A new command name in the data needs its own branch here; a name that matches none
        // leaves the list as Letters built it.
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

    // The rule that a selection past the new end steps back by one gives 0 here, which is also the
    // value for nothing selected.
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
        // The new time of 999 s is later than the 20 s and 30 s of the others, yet the event stays
        // first: applying does not sort. Fired belongs to the run and not to the edited values, so
        // it survives.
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
        // The argument is a 1-based row while At counts from 0, so row 2 is At(1).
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

    // Moves and sorts must reorder the events without copying them into each other, so that a
    // pointer to an event still names the same event afterwards. The test compares addresses, as
    // equal contents would not prove it.
    void movesAndSortsKeepRecordIdentity()
    {
        TEventList list;
        int selected = 0;
        list.AddEvent(Values(30, "x"), selected);
        list.AddEvent(Values(10, "y"), selected);
        const TEventItem *x = &list.At(0);
        const TEventItem *y = &list.At(1);
        // The second add left row 2 selected, so y goes up to row 1 and the selection with it; the
        // move down then takes y back, and the sort has real work to do with 30 before 10.
        list.MoveEventUp(selected);
        QCOMPARE(&list.At(0), y);
        QCOMPARE(&list.At(1), x);
        list.MoveEventDown(selected);
        list.SortEventsByTime();
        QCOMPARE(&list.At(0), y);
        QCOMPARE(&list.At(1), x);
        // AtRow takes the 1-based row and gives null for row 0 and for rows past the end, where At
        // takes an index from 0.
        QCOMPARE(list.AtRow(1), y);
        QVERIFY(list.AtRow(0) == nullptr);
        QVERIFY(list.AtRow(3) == nullptr);
    }

    // What is still to come after a time, earliest first: enabled, not fired, later than
    // the time; equal times in list order; empty texts only when asked for.
    void stillToCome_data()
    {
        QTest::addColumn<QString>("events");
        QTest::addColumn<qint64>("after");
        QTest::addColumn<bool>("spokenOnly");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("toCome");
        const QString sorted = QStringLiteral("5x- 10a 10b 15y! 20_ 30c 40d");
        QTest::newRow("earliest first, empty text counted") << sorted << qint64(0) << false << 9 << "ab_cd";
        QTest::newRow("empty text left out") << sorted << qint64(15) << true << 9 << "cd";
        QTest::newRow("a time equal to the clock is not to come") << sorted << qint64(10) << false << 9 << "_cd";
        QTest::newRow("limit keeps the earliest") << sorted << qint64(0) << true << 3 << "abc";
        QTest::newRow("unsorted") << QStringLiteral("30c 10a 20b") << qint64(0) << false << 9 << "abc";
        QTest::newRow("limit among equal times keeps list order")
            << QStringLiteral("5a 5b 1c") << qint64(0) << false << 2 << "ca";
        QTest::newRow("a later time replaces nothing once full")
            << QStringLiteral("1a 2b 9c 3d") << qint64(0) << false << 2 << "ab";
        QTest::newRow("before all: 0 s and negative times count")
            << QStringLiteral("0a -5b 3c -2147483648d") << TEventList::BeforeAll << false << 9 << "dbac";
        QTest::newRow("nothing after the last") << sorted << qint64(40) << false << 9 << "";
        QTest::newRow("limit 0") << sorted << qint64(0) << false << 0 << "";
    }
    void stillToCome()
    {
        QFETCH(QString, events);
        QFETCH(qint64, after);
        QFETCH(bool, spokenOnly);
        QFETCH(int, limit);
        QFETCH(QString, toCome);
        const TEventList list = RunList(events);
        const TEventList::TTexts texts = spokenOnly ? TEventList::TTexts::SpokenOnly : TEventList::TTexts::Any;
        QCOMPARE(Written(list.StillToCome(after, texts, limit)), toCome);
    }

    // The next announcement, as the window, the room display, the page and the broker
    // all show it: the earliest event not handled yet, whatever its time and place.
    void next_data()
    {
        QTest::addColumn<QString>("events");
        QTest::addColumn<qint32>("clockSec");
        QTest::addColumn<QString>("next");
        QTest::addColumn<int>("inSec");  // -1: none left
        QTest::newRow("earliest first") << QStringLiteral("30c 10a! 20b") << 12 << "b" << 8;
        QTest::newRow("a row switched on after its time is next, said on the next tick")
            << QStringLiteral("5x 10a! 30c") << 12 << "x" << 1;
        QTest::newRow("a row moved up the list is not next before its time")
            << QStringLiteral("30c 20b 10a!") << 12 << "b" << 8;
        QTest::newRow("an empty text counts") << QStringLiteral("20_ 30c") << 0 << "_" << 20;
        QTest::newRow("equal times in list order") << QStringLiteral("20b 20a") << 0 << "b" << 20;
        QTest::newRow("due now: a second away") << QStringLiteral("12a") << 12 << "a" << 1;
        QTest::newRow("off and fired rows are not next") << QStringLiteral("5x- 10a! 30c") << 12 << "c" << 18;
        QTest::newRow("none left") << QStringLiteral("5x- 10a!") << 12 << "" << -1;
    }
    void next()
    {
        QFETCH(QString, events);
        QFETCH(qint32, clockSec);
        QFETCH(QString, next);
        QFETCH(int, inSec);
        const TEventList list = RunList(events);
        const TEventItem *found = list.Next();
        QCOMPARE(found ? Written({found}) : QString(), next);
        QCOMPARE(list.SecondsToNext(clockSec), inSec < 0 ? std::nullopt : std::optional<qint32>(inSec));
    }

    // The other questions a run asks of the list, each on a list written as above:
    // "first" the first event of a run from the start, "latest" the texts spoken last,
    // "due <t>" the indexes due by t and whether anything is left after it, "mark <t>"
    // the fired flags after marking through t.
    void runQueries_data()
    {
        QTest::addColumn<QString>("events");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("answer");
        // The disabled x at 5 s is passed over, and a and b tie at 10 s, where the earlier one in
        // the list wins although it has fired.
        QTest::newRow("first: earliest of an unsorted list, fired or not") << "30c 10a! 5x- 10b"
                                                                           << "first"
                                                                           << "a";
        QTest::newRow("first: an empty text counts") << "30c 2_ 10b"
                                                     << "first"
                                                     << "_";
        QTest::newRow("first: none enabled") << "3a- 4b-"
                                             << "first"
                                             << "";
        QTest::newRow("latest: every text at the latest fired time, in list order") << "9b! 5a! 9_! 9c! 12d 20e-"
                                                                                    << "latest"
                                                                                    << "bc";
        QTest::newRow("latest: a disabled fired event was not spoken") << "5a! 9b-"
                                                                       << "latest"
                                                                       << "a";
        QTest::newRow("latest: nothing fired yet") << "5a 9b"
                                                   << "latest"
                                                   << "";
        // The indexes count from 0. The disabled c and the fired d are not due, and e at 6 s is
        // what is left.
        QTest::newRow("due: at and before the time, unfired, enabled") << "3a 5b 5c- 1d! 6e"
                                                                       << "due 5"
                                                                       << "0 1 | left";
        // The later event a has fired already, so it does not count as left.
        QTest::newRow("due: an empty text falls due too") << "3_ 9a!"
                                                          << "due 5"
                                                          << "0 | none left";
        // Through includes the time itself: b at 5 s is marked, c at 6 s is not, and the disabled
        // d stays unmarked though its time has passed.
        QTest::newRow("mark: enabled events through the time") << "3a 5b 6c 2d-"
                                                               << "mark 5"
                                                               << "!!..";
    }
    void runQueries()
    {
        QFETCH(QString, events);
        QFETCH(QString, query);
        QFETCH(QString, answer);
        TEventList list = RunList(events);
        const QStringList words = query.split(u' ');
        QString got;
        if (query == "first") {
            const TEventItem *first = list.FirstEnabled();
            got = first ? Written({first}) : QString();
            QCOMPARE(list.AnyEnabled(), first != nullptr);
        } else if (query == "latest") {
            got = Written(list.LatestSpoken());
        } else if (words[0] == "due") {
            std::vector<int> due{99};  // replaced, not added to
            const bool left = list.CollectDue(words[1].toInt(), due);
            for (const int i : due)
                got += QString::number(i) + u' ';
            // Each index is followed by a space, so the answer reads "0 1 | left".
            got += left ? QStringLiteral("| left") : QStringLiteral("| none left");
        } else if (words[0] == "mark") {
            list.MarkFiredThrough(words[1].toInt());
            for (int i = 0; i < list.Count(); ++i)
                got += list.At(i).Fired ? u'!' : u'.';
        }
        QCOMPARE(got, answer);
    }

    void sortExamples_data()
    {
        QTest::addColumn<QList<int>>("times");
        QTest::addColumn<QString>("order");  // texts are the letters in input order
        // The sort is not stable, and that is expected: exchanging the first 5 with the 3 carries
        // it behind its equal, giving c b a where a stable sort would give c a b.
        QTest::newRow("5 5' 3") << QList<int>{5, 5, 3} << "cba";
        QTest::newRow("5 3 3'") << QList<int>{5, 3, 3} << "bca";
        QTest::newRow("sorted stays") << QList<int>{1, 2, 2, 3} << "abcd";
        // Exchange by exchange: a with b gives b a c d, a with d gives b d c a, and c with a gives
        // b d a c.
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
        // The fixed seed gives the same lists on every run, so a failure can be repeated.
        QRandomGenerator rng(12345);
        for (int round = 0; round < 200; ++round) {
            // The upper bound is exclusive, so lists have 0 to 119 events. The count is signed
            // because the loop below runs to n - 2, which is negative for an empty list and must
            // then run no rounds.
            const int n = int(rng.bounded(0, 120));
            const int spread = int(rng.bounded(1, 6));
            TEventList list;
            std::vector<std::pair<int, int>> ref;  // (time, identity)
            int selected = 0;
            for (int i = 0; i < n; ++i) {
                // Times lie between -2 and spread - 1, so at most seven different values occur,
                // and longer lists are full of ties.
                const int t = int(rng.bounded(-2, spread));
                list.AddEvent(Values(t, QString::number(i)), selected);
                ref.emplace_back(t, i);
            }
            // The strict comparison never exchanges two equal times directly, yet an exchange with
            // a third event can reverse them. A stable library sort in its place would give
            // another order of the ties.
            for (int i = 0; i <= n - 2; ++i)
                for (int j = i + 1; j <= n - 1; ++j)
                    if (ref[size_t(i)].first > ref[size_t(j)].first)
                        std::swap(ref[size_t(i)], ref[size_t(j)]);
            list.SortEventsByTime();
            for (int i = 0; i < n; ++i) {
                QCOMPARE(list.At(i).TimeSec, ref[size_t(i)].first);
                // The text holds the position at which the event was added, so this compares the
                // order among equal times, which the times alone cannot show.
                QCOMPARE(list.At(i).Text, QString::number(ref[size_t(i)].second));
            }
        }
    }

    // Where time added to a run takes an event still to come: never before the earliest
    // second allowed, never past the longest run, never against the time added.
    void movedTime_data()
    {
        QTest::addColumn<int>("time");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("moved");
        const int max = TimeText::MaxRunSec;
        QTest::newRow("later") << 100 << 60 << 160;
        QTest::newRow("earlier") << 100 << -60 << 40;
        // 100 - 99 would be 1, which is raised to the earliest second allowed, 20.
        QTest::newRow("more taken away than is left") << 100 << -99 << 20;
        // Raising 5 to 20 would move the event later although time was taken away, so it stays
        // where it is; the event past the longest run stays for the same reason.
        QTest::newRow("already before the earliest") << 5 << -60 << 5;
        QTest::newRow("to the longest run") << max - 10 << 60 << max;
        QTest::newRow("already past the longest run") << max + 5 << 60 << max + 5;
        // The plain sum does not fit in an int, so the limit has to hold without relying on that
        // sum.
        QTest::newRow("no overflow") << max << std::numeric_limits<int>::max() << max;
        QTest::newRow("no underflow") << 100 << std::numeric_limits<int>::min() << 20;
    }
    void movedTime()
    {
        QFETCH(int, time);
        QFETCH(int, delta);
        QFETCH(int, moved);
        // The last argument is the earliest second allowed, 20 for all rows; the expected values
        // of 20 above come from it.
        QCOMPARE(TEventList::MovedTime(time, delta, 20), moved);
    }
};

// This main creates no application object, which is enough as long as no test here needs an event
// loop.
QTEST_APPLESS_MAIN(TestEventList)
#include "test_event_list.moc"
