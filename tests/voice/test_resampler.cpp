// The rate conversion every rendered piece goes through: lengths, pitch and level kept,
// whatever the chunks it comes in.

#include <QtTest>

#include <cmath>

#include "voice/TResampler.h"

namespace {

// Yields rate * seconds samples, the fraction cut off; the peak of 10000 is what the level check
// in convertsWhole measures against.
std::vector<qint16> Tone(int rate, double hz, double seconds)
{
    std::vector<qint16> samples(size_t(rate * seconds));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = qint16(10000 * std::sin(2 * M_PI * hz * double(i) / rate));
    return samples;
}

// Estimates pitch from sign changes, two to a period, with zero counted as positive: 880 crossings
// in 48000 samples at 48000 Hz give 440.
double Frequency(const std::vector<qint16> &samples, int rate)
{
    int crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i)
        if ((samples[i - 1] < 0) != (samples[i] < 0))
            ++crossings;
    return crossings / 2.0 / (double(samples.size()) / rate);
}

}  // namespace

class TestResampler : public QObject
{
    Q_OBJECT

private slots:
    void convertsWhole_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("chunk");
        QTest::newRow("Flite 16 kHz, large chunks") << 16000 << 4096;
        QTest::newRow("espeak-ng 22.05 kHz, odd chunks") << 22050 << 333;
        QTest::newRow("sample by sample") << 22050 << 1;
        QTest::newRow("Open JTalk 48 kHz passes through") << 48000 << 4800;
    }
    void convertsWhole()
    {
        QFETCH(int, from);
        QFETCH(int, chunk);
        const std::vector<qint16> in = Tone(from, 440, 1.0);
        TResampler resampler(from, 48000);
        std::vector<qint16> out;
        // The last chunk may be short: 22050 samples in steps of 333 leave 72 for the final Push.
        for (size_t at = 0; at < in.size(); at += size_t(chunk))
            resampler.Push(in.data() + at, qint64(std::min(size_t(chunk), in.size() - at)), out);
        resampler.Flush(out);
        QVERIFY2(std::abs(qint64(out.size()) - 48000) <= 3, qPrintable(QString::number(out.size())));
        // One crossing more or less moves the estimate by about 0.5 Hz, so a few lost at the edges
        // still pass.
        QVERIFY(std::abs(Frequency(out, 48000) - 440) < 2);
        // Dereferencing is valid because the length check above has already returned on an empty
        // result.
        const auto loudest = *std::max_element(out.begin(), out.end());
        QVERIFY2(loudest > 9800 && loudest < 10200, qPrintable(QString::number(loudest)));
    }
};

QTEST_GUILESS_MAIN(TestResampler)
#include "test_resampler.moc"
