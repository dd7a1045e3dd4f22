#include <QtTest>

#include "TFakeSpeechVoice.h"
#include "TStillPlayback.h"
#include "TTestClock.h"
#include "core/IShowListener.h"
#include "core/TEventList.h"
#include "core/TRoomBoard.h"
#include "core/TShow.h"
#include "core/TimeText.h"
#include "speech/TSpeechEngine.h"

namespace {
// The window's countdown as the engine hands it over.
class CountdownView : public TSilentPlaybackView
{
public:
    void ShowNextIn(std::optional<qint32> seconds) override { nextIn = seconds; }
    void SetEditingEnabled(bool enabled) override { editing = enabled; }
    std::optional<qint32> nextIn;
    bool editing = true;
};

// Notes what the show tells it, one entry a call; it can also try to call back into the
// show from inside a call, which a listener must never need to do.
class NotingListener : public IShowListener
{
public:
    explicit NotingListener(QStringList &heard, const TShow *show = nullptr, QString name = {})
        : heard(heard)
        , show(show)
        , name(std::move(name))
    {}
    void ListChanged(TListChange change) override
    {
        static const char *const kinds[] = {"edited", "switched", "replaced"};
        heard << name + "list " + kinds[int(change)]
                     + (show ? QStringLiteral(" (%1 events)").arg(show->Events().Count()) : QString());
    }
    void RunStarting() override
    {
        heard << name + "starting"
                     + (show ? QStringLiteral(" (%1)").arg(show->Events().IsSortedByTime() ? "sorted" : "unsorted")
                             : QString());
    }
    void CommandsChanged() override { heard << name + "commands"; }
    QStringList &heard;
    const TShow *show;
    QString name;
};

// What the run record's keeper hears: whether the run began after the list was told.
class RunNotes : public IRunListener
{
public:
    explicit RunNotes(QStringList &heard)
        : heard(heard)
    {}
    void RunStarted(qint64) override { heard << "run started"; }
    void RunTicked(qint32) override {}
    void RunPaused(bool paused) override { heard << (paused ? "run paused" : "run resumed"); }
    void RunListChanged() override { heard << "run list changed"; }
    void RunEnded() override { heard << "run ended"; }
    QStringList &heard;
};

struct Rig
{
    TFakeSpeechVoice::TRecord voice;
    CountdownView view;
    TStillPlaybackClock clock;
    std::shared_ptr<TTestClock> runTime = TTestClock::Make();
    TSpeechEngine speech{[this] { return std::make_unique<TFakeSpeechVoice>(voice); }};
    TShow show{view, clock, runTime};
    TRoomBoard board{show.Events(), show.Playback(), {}};

    Rig()
    {
        speech.Initialize();
        show.SetSpeechEngine(&speech);
        show.Playback().AddListener(&board);
    }
    ~Rig() { show.Playback().RemoveListener(&board); }
    void Add(int time, const QString &text, bool enabled = true)
    {
        TEventItem v;
        v.TimeSec = time;
        v.Text = text;
        v.Enabled = enabled;
        int row = 0;
        show.Add(v, row);
    }
    // One second on the run's clock, and its tick; what it said.
    QStringList Tick()
    {
        runTime->AdvanceMs(1000);
        voice.Calls.clear();
        show.Playback().PlaybackTick();
        QStringList said;
        for (const QString &call : voice.Calls)
            if (call.startsWith("Speak("))
                said << call.mid(6).chopped(1);
        return said;
    }
    QStringList TickTo(int sec)
    {
        QStringList heard;
        while (show.PlayState() != psStopped && show.Playback().ElapsedSec() < sec)
            for (const QString &text : Tick())
                heard << QString::number(show.Playback().ElapsedSec()) + ' ' + text;
        return heard;
    }
    QStringList Texts() const
    {
        QStringList texts;
        for (int i = 0; i < show.Events().Count(); ++i)
            texts << show.Events().At(i).Text;
        return texts;
    }
    int RowOf(const QString &text) const
    {
        for (int row = 1; row <= show.Events().Count(); ++row)
            if (show.Events().AtRow(row)->Text == text)
                return row;
        return 0;
    }
};
}  // namespace

class TestShow : public QObject
{
    Q_OBJECT

private slots:
    // The window's countdown, the room display (and with it the page and the broker) and
    // the clock agree on what is next, whatever is switched on or moved during the run.
    void everyDisplayNamesTheNextTheClockSays_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("nextIn");
        QTest::addColumn<QString>("nextText");
        QTest::addColumn<QStringList>("heard");
        const QStringList rest{"20 twenty", "30 thirty"};
        QTest::newRow("a row switched on after its time")
            << "switch five" << 1 << "five" << QStringList{"13 five"} + rest;
        QTest::newRow("the last row moved to the top") << "move thirty up" << 8 << "twenty" << rest;
        QTest::newRow("nothing changed") << "" << 8 << "twenty" << rest;
    }
    void everyDisplayNamesTheNextTheClockSays()
    {
        QFETCH(QString, change);
        QFETCH(int, nextIn);
        QFETCH(QString, nextText);
        QFETCH(QStringList, heard);
        Rig rig;
        rig.Add(5, "five", false);
        rig.Add(10, "ten");
        rig.Add(20, "twenty");
        rig.Add(30, "thirty");
        rig.show.StartOrPause();
        QCOMPARE(rig.view.nextIn, std::nullopt);  // "Next --:--" until the first tick
        QCOMPARE(rig.TickTo(12), QStringList{"10 ten"});
        if (change == "switch five") {
            rig.show.Switch(rig.RowOf("five"));
        } else if (change == "move thirty up") {
            int row = rig.RowOf("thirty");
            while (row > 1)
                QVERIFY(rig.show.MoveUp(row));
            QCOMPARE(rig.Texts().front(), QString("thirty"));
        }
        QCOMPARE(rig.view.nextIn, std::optional<qint32>(nextIn));
        QCOMPARE(rig.board.SecondsToNext(), std::optional<qint32>(nextIn));
        QCOMPARE(rig.board.NextText(), nextText);
        QCOMPARE(rig.TickTo(40), heard);
    }

    // Each command tells every listener once what changed, then what the commands allow;
    // the file's listener hears of a change before the run follows it (the run's record
    // then names a list on disk), and of a run before it begins, sorted.
    void listenersHearEachChangeOnceAndFirst()
    {
        Rig rig;
        QStringList heard;
        NotingListener file(heard, &rig.show);
        RunNotes run(heard);
        rig.show.AddListener(&file);
        rig.show.Playback().AddListener(&run);
        rig.Add(20, "b");
        rig.Add(10, "a");
        QCOMPARE(heard, (QStringList{"list edited (1 events)", "commands", "list edited (2 events)", "commands"}));

        heard.clear();
        rig.show.StartOrPause();
        QCOMPARE(heard,
                 (QStringList{"list edited (2 events)", "commands", "starting (sorted)", "commands", "run started"}));
        QCOMPARE(rig.Texts(), (QStringList{"a", "b"}));

        heard.clear();
        rig.show.Switch(1);
        QCOMPARE(heard, (QStringList{"list switched (2 events)", "run list changed", "commands"}));

        heard.clear();
        rig.show.AddTime(60);
        QCOMPARE(heard, (QStringList{"run list changed", "list edited (2 events)", "commands"}));

        heard.clear();
        rig.show.StartOrPause();
        QCOMPARE(heard, (QStringList{"commands", "run paused"}));

        heard.clear();
        int row = 1;
        rig.show.DeleteAll(row);
        QCOMPARE(heard, (QStringList{"commands", "run ended", "list replaced (0 events)", "commands"}));
        QCOMPARE(row, 0);
        rig.show.RemoveListener(&file);
        rig.show.Playback().RemoveListener(&run);
    }

    // What the Playback and Edit menus offer, asked of the show in each state.
    void commandsFollowTheRun()
    {
        Rig rig;
        QVERIFY(rig.show.Editable());
        QVERIFY(rig.show.CanStartFrom());
        QVERIFY(!rig.show.CanAddTime());
        QVERIFY(!rig.show.CanContinueStopped());
        QVERIFY(!rig.show.CanUndo());
        rig.Add(3, "a");
        rig.Add(8, "b");
        QVERIFY(rig.show.CanUndo());
        QCOMPARE(rig.show.UndoLabel(), QString("Undo.Add"));

        rig.show.StartOrPause();
        QVERIFY(!rig.show.Editable());
        QVERIFY(!rig.view.editing);
        QVERIFY(!rig.show.CanStartFrom());
        QVERIFY(rig.show.CanAddTime());
        // The steps before the run wait for its end.
        QVERIFY(!rig.show.CanUndo());
        // The editor's commands are not taken during a run.
        rig.Add(9, "refused");
        QCOMPARE(rig.show.Events().Count(), 2);
        rig.show.AddTime(5);
        QVERIFY(rig.show.CanUndo());
        QCOMPARE(rig.show.UndoLabel(), QString("Undo.AddTime"));
        rig.show.Undo();
        QCOMPARE(rig.show.Events().At(1).TimeSec, 8);

        rig.TickTo(4);
        rig.show.Stop();
        QVERIFY(rig.show.Editable());
        QVERIFY(rig.view.editing);
        QVERIFY(rig.show.CanContinueStopped());
        QVERIFY(rig.show.CanUndo());
        // A change of an event's content forgets the stopped run.
        rig.Add(20, "c");
        QVERIFY(!rig.show.CanContinueStopped());
    }

    // Delete All during a run: the run ends without the stop cue and without a run to
    // continue, the editor opens, the list is empty, and one Undo brings it back.
    void deleteAllEndsTheRunAsOneStep()
    {
        Rig rig;
        rig.Add(2, "a");
        rig.Add(9, "b");
        rig.show.StartOrPause();
        QCOMPARE(rig.TickTo(3), QStringList{"2 a"});
        int row = 2;
        rig.show.DeleteAll(row);
        QCOMPARE(rig.show.PlayState(), psStopped);
        QVERIFY(rig.view.editing);
        QVERIFY(!rig.show.CanContinueStopped());
        QCOMPARE(rig.show.Events().Count(), 0);
        QCOMPARE(rig.show.Playback().ElapsedSec(), 0);
        QVERIFY(rig.show.CanUndo());
        rig.show.Undo();
        QCOMPARE(rig.Texts(), (QStringList{"a", "b"}));
        QVERIFY(!rig.show.Events().At(0).Fired);
    }

    // A replaced list (an import) ends the run; the voice prepares only the new list's
    // texts; an import is one step, the list left last time none.
    void replaceEndsTheRunAndPreparesTheNewList_data()
    {
        QTest::addColumn<bool>("undoable");
        QTest::newRow("an import") << true;
        QTest::newRow("the list left last time") << false;
    }
    void replaceEndsTheRunAndPreparesTheNewList()
    {
        QFETCH(bool, undoable);
        Rig rig;
        rig.Add(2, "old");
        rig.show.StartOrPause();
        rig.voice.Ahead.clear();
        std::vector<std::unique_ptr<TEventItem>> items;
        items.push_back(std::make_unique<TEventItem>(TEventItem{true, 4, QStringLiteral("new")}));
        rig.show.Replace(std::move(items), undoable, QStringLiteral("Undo.Import"));
        QCOMPARE(rig.show.PlayState(), psStopped);
        QCOMPARE(rig.Texts(), QStringList{"new"});
        for (const QString &ahead : std::as_const(rig.voice.Ahead))
            QVERIFY2(!ahead.contains("old"), qPrintable(ahead));
        QCOMPARE(rig.show.UndoLabel(), QString(undoable ? "Undo.Import" : "Undo.Add"));
    }

    // A run cut off at 4 s and continued at the time passed: what fell due while the
    // program was down is said at once, in order, unless it is more than a minute late
    // (missed, with a log line); what the run had said before is not said again; later
    // announcements keep their own seconds.
    void continuingSaysWhatFellDueWhileDown_data()
    {
        QTest::addColumn<qint64>("continuedMs");
        QTest::addColumn<QStringList>("atOnce");
        QTest::addColumn<QStringList>("missed");
        QTest::addColumn<QStringList>("later");
        QTest::newRow("back 2.6 s later")
            << qint64(7'100) << QStringList{"five"} << QStringList{} << QStringList{"10 ten", "80 eighty"};
        QTest::newRow("back within the same second")
            << qint64(4'050) << QStringList{} << QStringList{} << QStringList{"5 five", "10 ten", "80 eighty"};
        QTest::newRow("back after a minute and more")
            << qint64(68'200) << QStringList{"ten"} << QStringList{"five"} << QStringList{"80 eighty"};
    }
    void continuingSaysWhatFellDueWhileDown()
    {
        QFETCH(qint64, continuedMs);
        QFETCH(QStringList, atOnce);
        QFETCH(QStringList, missed);
        QFETCH(QStringList, later);
        Rig rig;
        rig.Add(2, "two");
        rig.Add(5, "five");
        rig.Add(10, "ten");
        rig.Add(80, "eighty");
        rig.voice.Calls.clear();
        if (!missed.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("announcement\\(s\\) due then were missed"));
        rig.show.ContinueAtMs(continuedMs, std::nullopt, 4);
        QStringList said;
        for (const QString &call : std::as_const(rig.voice.Calls))
            if (call.startsWith("Speak("))
                said << call.mid(6).chopped(1);
        QCOMPARE(said, atOnce);
        QStringList markedMissed;
        for (int i = 0; i < rig.show.Events().Count(); ++i)
            if (rig.show.Events().At(i).Missed)
                markedMissed << rig.show.Events().At(i).Text;
        QCOMPARE(markedMissed, missed);
        QCOMPARE(rig.TickTo(90), later);
    }

    // A run's start names, in one log line, the enabled texts that will pass in silence.
    void silentTextsByTheRule()
    {
        Rig rig;
        rig.Add(1, "said");
        rig.Add(2, "quiet");
        rig.Add(3, "quiet too", false);
        QVERIFY(rig.show.SilentTexts().empty());
        rig.show.SetSilentRule([](const QString &text) { return text.startsWith("quiet"); });
        const std::vector<const TEventItem *> silent = rig.show.SilentTexts();
        QCOMPARE(silent.size(), size_t(1));
        QCOMPARE(silent.front()->Text, QString("quiet"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("1 texts .* pass in silence.*0:02 \"quiet\"$"));
        rig.show.StartOrPause();
    }
};

QTEST_GUILESS_MAIN(TestShow)
#include "test_show.moc"
