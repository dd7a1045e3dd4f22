#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

#include "core/TDriftFreeTimer.h"

class TestDriftFreeTimer : public QObject
{
    Q_OBJECT

private slots:
    // A handler that takes a third of the interval still gets every tick, and no tick
    // comes before its place on the grid, Start + n intervals (the test's clock starts
    // before Start, so a tick on time reads at least its place). How late the ticks come,
    // and that the lateness does not add up, is measured by bench_clock.
    void slowHandlerKeepsTheGrid()
    {
        TDriftFreeTimer timer(100);
        QElapsedTimer sinceStart;
        QList<qint64> at;
        timer.SetTickHandler([&] {
            at << sinceStart.elapsed();
            QThread::msleep(35);
            if (at.size() == 8)
                timer.Stop();
        });
        sinceStart.start();
        timer.Start();
        QTRY_VERIFY_WITH_TIMEOUT(!timer.IsActive(), 5000);
        QCOMPARE(at.size(), 8);
        for (int n = 0; n < at.size(); ++n)
            QVERIFY2(at[n] >= (n + 1) * 100, qPrintable(QStringLiteral("tick %1 at %2").arg(n + 1).arg(at[n])));
    }

    // A stall longer than an interval is not caught up with a burst of ticks.
    void stallDoesNotBurst()
    {
        TDriftFreeTimer timer(100);
        QElapsedTimer sinceStart;
        QList<qint64> at;
        timer.SetTickHandler([&] {
            at << sinceStart.elapsed();
            if (at.size() == 1)
                QThread::msleep(350);
            if (at.size() == 3)
                timer.Stop();
        });
        sinceStart.start();
        timer.Start();
        QTRY_VERIFY_WITH_TIMEOUT(!timer.IsActive(), 5000);
        QCOMPARE(at.size(), 3);
        QVERIFY2(at[2] - at[1] >= 90, qPrintable(QString::number(at[2] - at[1])));
    }

    void stopInsideHandlerAndRestartStartsAFreshGrid()
    {
        TDriftFreeTimer timer(50);
        int ticks = 0;
        timer.SetTickHandler([&] {
            ++ticks;
            timer.Stop();
        });
        timer.Start();
        QTRY_COMPARE_WITH_TIMEOUT(ticks, 1, 2000);
        QTest::qWait(150);
        QCOMPARE(ticks, 1);
        QVERIFY(!timer.IsActive());
        QElapsedTimer t;
        t.start();
        timer.Start();
        QTRY_COMPARE_WITH_TIMEOUT(ticks, 2, 2000);
        QVERIFY(t.elapsed() >= 50);  // a full interval after the restart
    }

    // A tick that fell due while the thread was busy, and was not delivered yet, is
    // dropped by Stop: the restarted clock's first tick is a full interval away.
    void tickDueAtStopNeverArrivesAfterIt()
    {
        TDriftFreeTimer timer(50);
        QElapsedTimer sinceRestart;
        QList<qint64> at;
        timer.SetTickHandler([&] { at << sinceRestart.elapsed(); });
        timer.Start();
        QThread::msleep(80);  // the first tick falls due here, unseen
        timer.Stop();
        sinceRestart.start();
        timer.Start();
        QTRY_COMPARE_WITH_TIMEOUT(at.size(), 1, 2000);
        timer.Stop();
        QVERIFY2(at[0] >= 50, qPrintable(QString::number(at[0])));
    }

    // Align puts the next tick `ms` from the call, never before, and the grid goes on a
    // whole interval from there: earlier than the grid's next place, later, or at once.
    void alignMovesTheGrid_data()
    {
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<int>("alignMs");
        QTest::newRow("earlier than the next place") << 1000 << 30;
        QTest::newRow("later than the next place") << 100 << 250;
        QTest::newRow("at once") << 1000 << 0;
        QTest::newRow("negative is at once") << 1000 << -40;
    }
    void alignMovesTheGrid()
    {
        QFETCH(int, intervalMs);
        QFETCH(int, alignMs);
        TDriftFreeTimer timer(intervalMs);
        QElapsedTimer sinceAlign;
        QList<qint64> at;
        timer.SetTickHandler([&] {
            at << sinceAlign.elapsed();
            if (at.size() == 2)
                timer.Stop();
        });
        timer.Start();
        sinceAlign.start();
        timer.Align(alignMs);
        QTRY_VERIFY_WITH_TIMEOUT(!timer.IsActive(), 5000);
        const QString ticks = QStringLiteral("ticks at %1 and %2 ms").arg(at.value(0)).arg(at.value(1));
        QCOMPARE(at.size(), 2);
        QVERIFY2(at[0] >= qMax(0, alignMs), qPrintable(ticks));
        QVERIFY2(at[1] >= qMax(0, alignMs) + intervalMs, qPrintable(ticks));
        if (alignMs < intervalMs)  // the tick of the old grid is not waited for
            QVERIFY2(at[0] < intervalMs, qPrintable(ticks));
    }

    void alignWhileStoppedDoesNothing()
    {
        TDriftFreeTimer timer(1000);
        int ticks = 0;
        timer.SetTickHandler([&] { ++ticks; });
        timer.Align(0);
        QVERIFY(!timer.IsActive());
        QTest::qWait(50);
        QCOMPARE(ticks, 0);
    }
};

QTEST_GUILESS_MAIN(TestDriftFreeTimer)
#include "test_drift_free_timer.moc"
