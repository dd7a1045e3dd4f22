// Measures espeak-ng's speaking rates as the program drives them: the length of one
// sentence rendered at each rate -10..+10, from its first to its last sample above the
// silence level (-44 dBFS), relative to rate 0. One English sentence with en-us and one
// Japanese sentence with the Japanese voice (read through MeCab, as the program does).
// Prints one table per voice and whether the lengths fall at every step.

#include <QCoreApplication>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "speech/TSpeechRange.h"
#include "synth/espeak/TEspeakSynthesizer.h"
#include "synth/espeak/TMecabReading.h"

namespace {

constexpr int SilenceLevel = 200;

// Notes the first and last loud sample.
class TLengthSink final : public ISampleSink
{
public:
    bool Begin(int rate) override
    {
        SampleRate = rate;
        return true;
    }
    bool Write(const qint16 *samples, qint64 count) override
    {
        for (qint64 i = 0; i < count; ++i) {
            if (std::abs(int(samples[i])) > SilenceLevel) {
                if (First < 0)
                    First = At + i;
                Last = At + i;
            }
        }
        At += count;
        return true;
    }
    bool Cancelled() const override { return false; }
    double Seconds() const { return SampleRate > 0 && First >= 0 ? double(Last - First) / SampleRate : 0; }

    int SampleRate = 0;
    qint64 At = 0;
    qint64 First = -1;
    qint64 Last = -1;
};

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    auto mecab = std::make_shared<TMecabReading>();
    auto espeak = TEspeakSynthesizer::Create(QString(), [mecab](const QString &text) { return mecab->Reading(text); });
    if (!espeak) {
        std::fprintf(stderr, "espeak-ng cannot start\n");
        return 1;
    }
    const struct
    {
        const char *Voice;
        QString Text;
    } cases[] = {
        {"gmw/en-US", QStringLiteral("Please put your pens down and wait for the papers to be collected.")},
        {"jpx/ja", QStringLiteral("筆記用具を置いて、答案用紙が回収されるまでお待ちください。")},
    };
    int faults = 0;
    for (const auto &c : cases) {
        double base = 0;
        double lengths[TSpeechRange::MaxRate - TSpeechRange::MinRate + 1] = {};
        for (int rate = TSpeechRange::MinRate; rate <= TSpeechRange::MaxRate; ++rate) {
            TLengthSink sink;
            espeak->Render({QString::fromLatin1(c.Voice), c.Text, rate}, sink);
            lengths[rate - TSpeechRange::MinRate] = sink.Seconds();
        }
        base = lengths[-TSpeechRange::MinRate];
        std::printf("%s (rate 0: %.2f s)\n  rate   length  wanted\n", c.Voice, base);
        bool falls = true;
        for (int rate = TSpeechRange::MinRate; rate <= TSpeechRange::MaxRate; ++rate) {
            const double length = lengths[rate - TSpeechRange::MinRate];
            if (rate > TSpeechRange::MinRate && length >= lengths[rate - 1 - TSpeechRange::MinRate])
                falls = false;
            std::printf("  %+4d   %5.2f   %5.2f\n", rate, base > 0 ? length / base : 0,
                        TSpeechRange::LengthFactor(rate));
        }
        std::printf("  falls at every step: %s\n", falls ? "yes" : "NO");
        faults += falls ? 0 : 1;
    }
    return faults == 0 ? 0 : 2;
}
