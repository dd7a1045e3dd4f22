// The run's state as screens other than the window receive it: one JSON line for each
// state of a run, sent once per tick and per change, and only while someone receives it.

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "TFakeSpeechVoice.h"
#include "TStillPlayback.h"
#include "TTestClock.h"
#include "core/TEventList.h"
#include "core/TPlaybackEngine.h"
#include "speech/TSpeechEngine.h"
#include "web/TRoomFeed.h"

namespace {
// An engine over a recording voice, a feed over it, and what its one receiver got.
struct Rig
{
    TFakeSpeechVoice::TRecord voice;
    TEventList events;
    TSilentPlaybackView view;
    TStillPlaybackClock clock;
    TSpeechEngine speech{[this] { return std::make_unique<TFakeSpeechVoice>(voice); }};
    std::shared_ptr<TTestClock> runTime = TTestClock::Make();
    TPlaybackEngine engine{events, view, clock, runTime};
    TRoomFeed feed{engine, events, [this] { return speech.IsSpeaking(); }};
    QList<QByteArray> received;

    Rig()
    {
        speech.Initialize();
        engine.SetSpeechEngine(&speech);
        feed.SetRoom(QStringLiteral("Hall A"));
    }
    void Receive()
    {
        feed.AddReceiver(1, [this](const QByteArray &state) { received.append(state); });
    }
    void Tick()
    {
        runTime->AdvanceMs(1000);
        engine.PlaybackTick();
    }
    void Add(int time, const QString &text)
    {
        TEventItem values;
        values.TimeSec = time;
        values.Text = text;
        int selected = 0;
        events.AddEvent(values, selected);
    }
    QJsonObject Latest() const { return QJsonDocument::fromJson(received.last()).object(); }
};

enum class TStep
{
    None,
    Start,
    Pause,
    AddMinute,
    RunToEnd,
};
}  // namespace

Q_DECLARE_METATYPE(TStep)

class TestRoomFeed : public QObject
{
    Q_OBJECT

private slots:
    // A list of a 2 s and a 30:00 announcement, in each state of a run: the message says
    // what the room display shows, the figures as seconds and as the window writes them.
    void stateOfEachRun_data()
    {
        QTest::addColumn<TStep>("step");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("stopped") << TStep::None << 0 << QByteArray(R"({"state":"stopped","elapsed":0,"remaining":1800,
                                    "remainingText":"30:00","nextIn":2,"nextInText":"0:02","next":"two",
                                    "speaking":""})");
        QTest::newRow("running, the first text spoken")
            << TStep::Start << 2
            << QByteArray(R"({"state":"running","elapsed":2,"remaining":1798,"remainingText":"29:58",
                "nextIn":1798,"nextInText":"29:58","next":"the end","speaking":"two"})");
        QTest::newRow("paused") << TStep::Pause << 1 << QByteArray(R"({"state":"paused","elapsed":1,"remaining":1799,
                                   "remainingText":"29:59","nextIn":1,"nextInText":"0:01","next":"two",
                                   "speaking":""})");
        QTest::newRow("after a minute added")
            << TStep::AddMinute << 1
            << QByteArray(R"({"state":"running","elapsed":1,"remaining":1859,"remainingText":"30:59",
                "nextIn":61,"nextInText":"1:01","next":"two","speaking":""})");
        QTest::newRow("after the end: the next run")
            << TStep::RunToEnd << 0
            << QByteArray(R"({"state":"stopped","elapsed":0,"remaining":1800,"remainingText":"30:00",
                "nextIn":2,"nextInText":"0:02","next":"two","speaking":""})");
    }
    void stateOfEachRun()
    {
        QFETCH(TStep, step);
        QFETCH(int, ticks);
        QFETCH(QByteArray, expected);
        Rig rig;
        rig.Add(1800, QStringLiteral("the end"));
        rig.Add(2, QStringLiteral("two"));
        rig.Receive();
        if (step != TStep::None)
            rig.engine.TogglePlayback();
        for (int i = 0; i < ticks; ++i) {
            rig.voice.Speaking = i == 1;
            rig.Tick();
        }
        if (step == TStep::Pause)
            rig.engine.TogglePlayback();
        if (step == TStep::AddMinute)
            rig.engine.AddTime(60);
        if (step == TStep::RunToEnd) {
            rig.voice.Speaking = false;
            for (int i = 0; i < 1801 && rig.engine.PlayState() != psStopped; ++i)
                rig.Tick();
            QCOMPARE(rig.engine.PlayState(), psStopped);
        }

        QJsonObject wanted = QJsonDocument::fromJson(expected).object();
        QVERIFY(!wanted.isEmpty());
        wanted.insert(QStringLiteral("v"), 1);
        wanted.insert(QStringLiteral("room"), QStringLiteral("Hall A"));
        wanted.insert(QStringLiteral("lang"), QStringLiteral("en"));
        QCOMPARE(rig.Latest(), wanted);
    }

    // Nothing ahead and nothing enabled: the figures are null and the texts "--:--".
    void emptyListHasNoFigures()
    {
        Rig rig;
        rig.Receive();
        const QJsonObject state = rig.Latest();
        QVERIFY(state.value(QStringLiteral("remaining")).isNull());
        QVERIFY(state.value(QStringLiteral("nextIn")).isNull());
        QCOMPARE(state.value(QStringLiteral("remainingText")).toString(), QStringLiteral("--:--"));
        QCOMPARE(state.value(QStringLiteral("nextInText")).toString(), QStringLiteral("--:--"));
    }

    // The texts are data, whatever they hold: quotes, line breaks and markup come back
    // as typed, and the message stays one line (an event stream's message ends at one).
    void textsStayDataOnOneLine()
    {
        Rig rig;
        const QString text = QStringLiteral("\"quoted\"\n<script>alert(1)</script>\r\n残り五分");
        rig.Add(3, text);
        rig.Receive();
        QVERIFY(!rig.received.last().contains('\n'));
        QVERIFY(!rig.received.last().contains('\r'));
        QCOMPARE(rig.Latest().value(QStringLiteral("next")).toString(), text);
    }

    // A list may hold a text of 100,000 characters; the state carries its start, so it
    // stays small enough for every screen.
    void longTextsAreCut()
    {
        Rig rig;
        rig.Add(3, QString(100000, u'長'));
        rig.Receive();
        const QString next = rig.Latest().value(QStringLiteral("next")).toString();
        QCOMPARE(next.size(), 500);
        QVERIFY(next.endsWith(u'…'));
        QVERIFY(rig.received.last().size() < 4000);
    }

    // A receiver hears the state at once, then once per tick and per change, and from
    // the keep-alive when nothing else went out; a feed with no receiver does not follow
    // the run, and one added mid-run gets its state.
    void sendsOncePerTickAndChange()
    {
        Rig rig;
        rig.Add(10, QStringLiteral("ten"));
        rig.engine.TogglePlayback();
        rig.Tick();
        rig.Tick();
        QVERIFY(!rig.feed.HasReceivers());

        rig.Receive();
        QCOMPARE(rig.received.size(), 1);
        QCOMPARE(rig.Latest().value(QStringLiteral("elapsed")).toInt(), 2);
        rig.Tick();
        QCOMPARE(rig.received.size(), 2);
        rig.engine.AddTime(5);
        QCOMPARE(rig.received.size(), 3);
        QCOMPARE(rig.Latest().value(QStringLiteral("nextIn")).toInt(), 12);
        rig.feed.SetLangCode(QStringLiteral("ja"));
        QCOMPARE(rig.received.size(), 4);
        QCOMPARE(rig.Latest().value(QStringLiteral("lang")).toString(), QStringLiteral("ja"));
        // The keep-alive sends only when nothing went out since its last call: a run
        // still sends one state a tick.
        rig.feed.KeepAlive();
        QCOMPARE(rig.received.size(), 4);
        rig.feed.KeepAlive();
        QCOMPARE(rig.received.size(), 5);
        rig.feed.KeepAlive();
        QCOMPARE(rig.received.size(), 6);
        rig.Tick();
        rig.feed.KeepAlive();
        QCOMPARE(rig.received.size(), 7);

        rig.feed.RemoveReceiver(1);
        rig.Tick();
        QCOMPARE(rig.received.size(), 7);
    }
};

QTEST_GUILESS_MAIN(TestRoomFeed)
#include "test_room_feed.moc"
