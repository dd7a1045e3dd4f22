// The voice's queue on its own, without threads: which piece a family renders next,
// within the memory bound and beyond it, and which text plays next while the head waits
// for its first samples. Each text is written as its pieces, one word each:
//   "a"        a piece for family a, not rendered yet
//   "a:1500"   rendered, 1.5 s of samples (done)
//   "a:h"      wholly handed to the output
//   "a:f"      failed, nothing rendered
// and a text may begin with "!" (abandoned) or "*" (has begun playing).

#include <QtTest>

#include "voice/TSpeechQueue.h"

namespace {

constexpr int Rate = 48000;

using TTexts = std::vector<std::shared_ptr<TSpeechQueue::TText>>;

std::shared_ptr<TSpeechQueue::TText> Text(TSpeechQueue &queue, QString written)
{
    auto text = std::make_shared<TSpeechQueue::TText>();
    written.remove(u'*');
    if (written.startsWith(u'!')) {
        text->Abandoned = true;
        written.remove(0, 1);
    }
    for (const QString &word : written.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = word.split(u':');
        TSpeechQueue::TPiece piece{word, parts[0], QString(), nullptr, false, {}};
        if (parts.size() > 1) {
            if (parts[1] == "h") {
                piece.HandedOver = true;
            } else {
                piece.Audio = queue.NewSamples();
                piece.Audio->SampleRate = Rate;
                piece.Audio->Done = true;
                if (parts[1] == "f")
                    piece.Audio->Failed = true;
                else
                    piece.Audio->Append(std::vector<qint16>(size_t(parts[1].toInt()) * Rate / 1000, 1000));
            }
        }
        text->Pieces.push_back(std::move(piece));
    }
    return text;
}

// Queues the texts at the clock's 0 and sets those due next; returns both, queued first.
void Fill(TSpeechQueue &queue, const QStringList &queued, const QStringList &ahead, TTexts &queuedTexts,
          TTexts &aheadTexts)
{
    for (const QString &written : queued) {
        queuedTexts.push_back(Text(queue, written));
        queue.Push(queuedTexts.back(), 0, std::nullopt);
        if (written.startsWith(u'*'))
            queue.FindItem(quint64(queuedTexts.size()))->Started = true;
    }
    for (const QString &written : ahead)
        aheadTexts.push_back(Text(queue, written));
    queue.SetAhead(aheadTexts);
}

// "q1/0": piece 0 of the second queued text; "a0/2": piece 2 of the first text due next.
QString Where(const TSpeechQueue::TWork &work, const TTexts &queued, const TTexts &ahead)
{
    for (size_t i = 0; i < queued.size(); ++i)
        if (queued[i] == work.Text)
            return QStringLiteral("q%1/%2").arg(i).arg(work.Piece);
    for (size_t i = 0; i < ahead.size(); ++i)
        if (ahead[i] == work.Text)
            return QStringLiteral("a%1/%2").arg(i).arg(work.Piece);
    return QStringLiteral("elsewhere");
}

}  // namespace

class TestSpeechQueue : public QObject
{
    Q_OBJECT

private slots:
    // The piece family a renders next; "" when it waits.
    void renderOrderUnderTheMemoryBound_data()
    {
        QTest::addColumn<bool>("beyondBound");
        QTest::addColumn<QStringList>("queued");
        QTest::addColumn<QStringList>("ahead");
        QTest::addColumn<QString>("expected");

        QTest::newRow("queued before ahead") << false << QStringList{"a:100 a"} << QStringList{"a"} << "q0/1";
        QTest::newRow("ahead once the queue is rendered")
            << false << QStringList{"a:100", "a:h"} << QStringList{"a:100", "a"} << "a1/0";
        QTest::newRow("another family's piece is left to it") << false << QStringList{"b a"} << QStringList{} << "q0/1";
        QTest::newRow("an abandoned text is skipped") << false << QStringList{"!a"} << QStringList{"a"} << "a0/0";
        QTest::newRow("nothing to render") << false << QStringList{"a:100"} << QStringList{"b"} << "";
        QTest::newRow("beyond: the head goes on") << true << QStringList{"a:100 a", "a"} << QStringList{"a"} << "q0/1";
        QTest::newRow("beyond: nothing ahead renders") << true << QStringList{} << QStringList{"a"} << "";
        QTest::newRow("beyond: a text behind the head waits")
            << true << QStringList{"a:100", "a"} << QStringList{} << "";
        QTest::newRow("beyond: the head stops 20 s ahead of its playing")
            << true << QStringList{"a:12000 a:8000 a"} << QStringList{} << "";
        QTest::newRow("beyond: what was handed over counts no more")
            << true << QStringList{"a:h a:19900 a"} << QStringList{} << "q0/2";
        QTest::newRow("beyond: the text playing behind a stalled head goes on")
            << true << QStringList{"b", "*a:100 a"} << QStringList{"a"} << "q1/1";
    }

    void renderOrderUnderTheMemoryBound()
    {
        QFETCH(bool, beyondBound);
        QFETCH(QStringList, queued);
        QFETCH(QStringList, ahead);
        QFETCH(QString, expected);

        TSpeechQueue queue;
        TTexts queuedTexts, aheadTexts;
        Fill(queue, queued, ahead, queuedTexts, aheadTexts);
        // Beyond the bound even with nothing held; within it with all there is held.
        queue.SetMemoryLimit(beyondBound ? 0 : queue.HeldBytes() + 1);
        TSpeechQueue::TWork work;
        const bool found = queue.FindWork("a", work);
        QCOMPARE(found ? Where(work, queuedTexts, aheadTexts) : QString(), expected);
    }

    // The item that plays next, `afterMs` after every text was queued; -1 for none yet.
    void playOrder_data()
    {
        QTest::addColumn<QStringList>("queued");
        QTest::addColumn<int>("afterMs");
        QTest::addColumn<int>("expected");

        QTest::newRow("nothing queued") << QStringList{} << 0 << -1;
        QTest::newRow("the head when ready") << QStringList{"a:100", "a:100"} << 0 << 0;
        QTest::newRow("the head waits for its first samples") << QStringList{"a", "a:100"} << 999 << -1;
        QTest::newRow("a head late by StallMs lets a ready text go first")
            << QStringList{"a", "a:100"} << TSpeechQueue::StallMs << 1;
        QTest::newRow("late, and nothing else ready") << QStringList{"a", "a"} << 5000 << -1;
        QTest::newRow("a text that has begun plays to its end") << QStringList{"a:100", "*a"} << 0 << 1;
        QTest::newRow("a failed piece is passed over") << QStringList{"a:f a:100"} << 0 << 0;
        QTest::newRow("failed, then one still rendering") << QStringList{"a:f a"} << 0 << -1;
        QTest::newRow("nothing left to play ends at once") << QStringList{"a:h"} << 0 << 0;
    }

    void playOrder()
    {
        QFETCH(QStringList, queued);
        QFETCH(int, afterMs);
        QFETCH(int, expected);

        TSpeechQueue queue;
        TTexts queuedTexts, aheadTexts;
        Fill(queue, queued, {}, queuedTexts, aheadTexts);
        constexpr qint64 Unset = -1;
        qint64 recheckNs = Unset;
        const TSpeechQueue::TItem *item = queue.NextItem(qint64(afterMs) * 1'000'000, recheckNs);
        QCOMPARE(item ? int(item->Serial) - 1 : -1, expected);
        // A head that may still stall says when to look again: when it does.
        const bool waitsForStall = !item && !queued.isEmpty() && afterMs < TSpeechQueue::StallMs;
        QCOMPARE(recheckNs, waitsForStall ? qint64(TSpeechQueue::StallMs) * 1'000'000 : Unset);
    }

    // A purge drops every queued text and abandons those not due next; Withdraw takes
    // back the placed texts that have not begun, to be due next with their speech.
    void purgeAndWithdraw()
    {
        TSpeechQueue queue;
        TTexts queuedTexts, aheadTexts;
        Fill(queue, {"a:100", "a:100"}, {}, queuedTexts, aheadTexts);
        queue.SetAhead({queuedTexts[1]});
        const quint64 purges = queue.FindItem(1)->PurgesWhenQueued;
        queue.Purge();
        QVERIFY(queue.IsEmpty());
        QVERIFY(queue.IsPurged(purges));
        QVERIFY(queuedTexts[0]->Abandoned);
        QVERIFY(!queuedTexts[0]->Pieces[0].Audio);  // let go at once
        QVERIFY(!queuedTexts[1]->Abandoned);        // still due next
        QCOMPARE(queue.AheadReady(), 1);

        const auto placed = Text(queue, "a:100");
        queue.Push(Text(queue, "a:100"), 0, std::nullopt);
        queue.Push(placed, 0, 500'000'000);
        queue.Withdraw();
        QCOMPARE(queue.Size(), 1);
        QCOMPARE(queue.TakeAhead(placed->Key), placed);
        QVERIFY(!placed->Abandoned);
    }
};

QTEST_GUILESS_MAIN(TestSpeechQueue)
#include "test_speech_queue.moc"
