// The two committed cue sounds, both as compiled into the program and as files in
// resources/: exact WAVE layout, pitch direction, level, and the fade-out.

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "TestFiles.h"
#include "WaveFixture.h"

namespace {

constexpr int HeaderBytes = 44;
constexpr int SampleRate = 11025;
constexpr double FullScale = 32768.0;

// One channel of a canonical 16-bit stereo image, as values in [-1, 1).
QList<double> Channel(const QByteArray &image, int channel)
{
    QList<double> values;
    const char *bytes = image.constData() + HeaderBytes;
    const qsizetype frames = (image.size() - HeaderBytes) / 4;
    values.reserve(frames);
    for (qsizetype i = 0; i < frames; ++i)
        values.append(qFromLittleEndian<qint16>(bytes + i * 4 + channel * 2) / FullScale);
    return values;
}

// Pitch of the stretch [begin, end) from its zero crossings; exact zeros do not count
// as a change of sign.
double CrossingHz(const QList<double> &samples, qsizetype begin, qsizetype end)
{
    int crossings = 0;
    int lastSign = 0;
    for (qsizetype i = begin; i < end; ++i) {
        const int sign = samples[i] > 0 ? 1 : samples[i] < 0 ? -1 : 0;
        if (sign != 0) {
            if (lastSign != 0 && sign != lastSign)
                ++crossings;
            lastSign = sign;
        }
    }
    return crossings / 2.0 / (double(end - begin) / SampleRate);
}

double Peak(const QList<double> &samples, qsizetype begin, qsizetype end)
{
    double peak = 0;
    for (qsizetype i = begin; i < end; ++i)
        peak = std::max(peak, std::abs(samples[i]));
    return peak;
}

}  // namespace

class TestCueSounds : public QObject
{
    Q_OBJECT

private:
    // The compiled-in copy and the file on disk of each cue; expected pitch is the
    // mean frequency over the first and the last quarter.
    void AddCueRows()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("dataBytes");
        QTest::addColumn<double>("firstQuarterHz");
        QTest::addColumn<double>("lastQuarterHz");
        const QString files = QStringLiteral(VOXTIDE_RESOURCES_DIR);
        QTest::newRow("start, resource") << ":/cues/cue_start.wav" << 16512 << 450.0 << 750.0;
        QTest::newRow("start, file") << files + "/cue_start.wav" << 16512 << 450.0 << 750.0;
        QTest::newRow("stop, resource") << ":/cues/cue_stop.wav" << 17792 << 675.0 << 525.0;
        QTest::newRow("stop, file") << files + "/cue_stop.wav" << 17792 << 675.0 << 525.0;
    }

private slots:
    void header_data() { AddCueRows(); }
    void header()
    {
        QFETCH(QString, path);
        QFETCH(int, dataBytes);
        using namespace WaveFixture;
        const QByteArray image = ReadBytes(path);
        QCOMPARE(image.size(), HeaderBytes + dataBytes);

        const QByteArray expected = QByteArray("RIFF") + U32(36 + dataBytes) + QByteArray("WAVE") + QByteArray("fmt ")
                                    + U32(16) + FmtBody(1, 2, SampleRate, 16) + QByteArray("data") + U32(dataBytes);
        QCOMPARE(image.left(HeaderBytes).toHex(' '), expected.toHex(' '));
    }

    void pitch_data() { AddCueRows(); }
    void pitch()
    {
        QFETCH(QString, path);
        QFETCH(double, firstQuarterHz);
        QFETCH(double, lastQuarterHz);
        const QList<double> left = Channel(ReadBytes(path), 0);
        QVERIFY(left.size() > 1000);
        const qsizetype quarter = left.size() / 4;

        const double first = CrossingHz(left, 0, quarter);
        const double last = CrossingHz(left, left.size() - quarter, left.size());
        qInfo("first quarter %.0f Hz, last quarter %.0f Hz", first, last);
        QVERIFY2(std::abs(first - firstQuarterHz) < 40, qPrintable(QString::number(first)));
        QVERIFY2(std::abs(last - lastQuarterHz) < 40, qPrintable(QString::number(last)));
        // Rising for the start cue, falling for the stop cue, by a clearly audible step.
        QVERIFY((last - first) * (lastQuarterHz - firstQuarterHz) > 0);
        QVERIFY(std::abs(last - first) > 100);
    }

    void levelAndShape_data() { AddCueRows(); }
    void levelAndShape()
    {
        QFETCH(QString, path);
        const QByteArray image = ReadBytes(path);
        const QList<double> left = Channel(image, 0);
        QVERIFY(!left.isEmpty());
        QCOMPARE(Channel(image, 1), left);

        const double peak = Peak(left, 0, left.size());
        QVERIFY2(peak > 0.35 && peak < 0.55, qPrintable(QString::number(peak)));
        // No click at the start ...
        QVERIFY(std::abs(left.first()) < 0.02);
        // ... and no jump anywhere: a sweep that never goes above ~800 Hz cannot move
        // further between two samples than this.
        const double maxStep = 1.1 * 2 * peak * std::sin(std::numbers::pi * 850.0 / SampleRate);
        for (qsizetype i = 1; i < left.size(); ++i)
            QVERIFY2(std::abs(left[i] - left[i - 1]) <= maxStep, qPrintable(QString("at frame %1").arg(i)));
    }

    void fadeOut_data() { AddCueRows(); }
    void fadeOut()
    {
        QFETCH(QString, path);
        const QList<double> left = Channel(ReadBytes(path), 0);
        const qsizetype frames = left.size();
        QVERIFY(frames >= 64 * 8);
        const qsizetype fadeStart = frames - frames / 8;
        const double body = Peak(left, 0, fadeStart);
        QVERIFY(body > 0.1);

        // Full level right up to the last eighth.
        QVERIFY(Peak(left, fadeStart - frames / 32, fadeStart) > 0.95 * body);

        // Across the last eighth the envelope falls in a straight line to silence: split
        // it in eight blocks, each peak must be lower than the one before and near the line.
        const qsizetype block = (frames - fadeStart) / 8;
        double previous = 1.01;
        for (int b = 0; b < 8; ++b) {
            const qsizetype begin = fadeStart + b * block;
            const double peak = Peak(left, begin, b == 7 ? frames : begin + block) / body;
            const double line = 1.0 - b / 8.0;
            QVERIFY2(peak < previous, qPrintable(QString("block %1 rises: %2").arg(b).arg(peak)));
            QVERIFY2(std::abs(peak - line) < 0.08,
                     qPrintable(QString("block %1: %2 vs %3").arg(b).arg(peak).arg(line)));
            previous = peak;
        }
        QVERIFY(Peak(left, frames - 8, frames) < 0.01);
    }
};

QTEST_GUILESS_MAIN(TestCueSounds)
#include "test_cue_sounds.moc"
