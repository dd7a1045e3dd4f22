#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

#include "core/TDriftFreeTimer.h"

class TestDriftFreeTimer : public QObject
{
    Q_OBJECT

private slots:
    // A handler that takes a third of the interval still gets every tick, and no tick
    // comes before its place on the grid, Start + n intervals. How late the ticks come,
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
            QVERIFY2(at[n] >= (n + 1) * 100 - 5, qPrintable(QStringLiteral("tick %1 at %2").arg(n + 1).arg(at[n])));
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
        QVERIFY(t.elapsed() >= 45);  // a full interval after the restart
    }
};

QTEST_GUILESS_MAIN(TestDriftFreeTimer)
#include "test_drift_free_timer.moc"
