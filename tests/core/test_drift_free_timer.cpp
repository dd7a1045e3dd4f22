#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

#include "core/TDriftFreeTimer.h"

class TestDriftFreeTimer : public QObject
{
    Q_OBJECT

private slots:
    // A handler that takes a third of the interval must not push later ticks back:
    // tick n still comes about n intervals after Start.
    void slowHandlerDoesNotAccumulateLateness()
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
        // Without compensation each tick would come 35 ms later than the one before it, so
        // from the second tick to the eighth the lateness would grow by 6 * 35 ms. With it,
        // lateness does not add up: what a busy machine adds to one tick is not carried on.
        const qint64 lateSecond = at[1] - 2 * 100;
        const qint64 lateEighth = at[7] - 8 * 100;
        QVERIFY2(lateEighth - lateSecond < 3 * 35,
                 qPrintable(QStringLiteral("%1 then %2").arg(lateSecond).arg(lateEighth)));
        QVERIFY(at.first() >= 95);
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
