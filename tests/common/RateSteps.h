#pragma once

// The rate check every synthesiser family's test shares: rates -10..10 span the same
// range everywhere, 2.5^(-rate/10) times the length at rate 0 within a fifth, each step
// a different speed.

#include <QtTest>

#include <cmath>
#include <functional>

// A table of the steps -10 -> -9 ... 9 -> 10, for a test's data function.
inline void RateStepRows()
{
    QTest::addColumn<int>("rate");
    for (int rate = -10; rate < 10; ++rate)
        QTest::addRow("%d slower than %d", rate, rate + 1) << rate;
}

// Checks the step from rate to rate + 1 with spokenSeconds(rate), the length of the
// speech without the silence around it.
inline void CheckRateStep(int rate, const std::function<double(int)> &spokenSeconds, double shortestNormal)
{
    const double normal = spokenSeconds(0);
    const double slower = spokenSeconds(rate);
    const double faster = spokenSeconds(rate + 1);
    QVERIFY(normal > shortestNormal);
    const QString lengths =
        QStringLiteral("%1 s, %2 s at the next rate, %3 s at 0").arg(slower).arg(faster).arg(normal);
    QVERIFY2(slower > faster, qPrintable(lengths));
    const double expected = std::pow(2.5, -rate / 10.0);
    QVERIFY2(slower / normal > 0.8 * expected && slower / normal < 1.2 * expected, qPrintable(lengths));
    if (rate == 9)
        QVERIFY2(faster / normal > 0.33 && faster / normal < 0.5, qPrintable(lengths));
}
