// Measures, for each synthesiser, how long an announcement takes from Speak to its first
// samples reaching the audio output's Write: rendered on demand, and rendered ahead (the
// playback engine names it before its tick). Also the real-time factor of rendering: the
// time a whole announcement takes to render, over the length of its audio. The output is
// a recording silent one: the first recorded chunk starts at the moment of the Write that
// brought it, as the output is idle before each run. And the placed onset: a text
// rendered ahead and queued with SpeakAt 400 ms ahead, as the playback engine hands it
// over, against the moment it was due, on the machine's clock (the unit test asserts it
// on a clock it sets). Prints medians and maxima.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchVoice.h"
#include "app/TEspeakVoice.h"
#include "app/TInstalledVoices.h"
#include "audio/TSilentAudioOutput.h"
#include "synth/espeak/TMecabReading.h"
#include "synth/flite/TFliteModule.h"
#include "synth/flite/TFliteSynthesizer.h"
#include "synth/openjtalk/TOpenJTalkSynthesizer.h"

namespace {

constexpr int Runs = 15;
// SpeakAt's moment, as the playback engine hands a text over before its second.
constexpr qint64 PlacedInUs = 400'000;
const QString English = QStringLiteral("Please proceed to gate twelve where flight two nine four is boarding.");
const QString Japanese = QStringLiteral("試験を開始します。残り時間は五十分です。");

// Nanoseconds from `since` to the first sample written to the output, or -1 on timeout.
qint64 WaitForFirstSample(const TSilentAudioOutput &output, qint64 since)
{
    while (output.NowNs() - since < 5'000'000'000) {
        const auto played = output.Played();
        if (!played.isEmpty())
            return played.first().StartNs - since;
        QThread::usleep(100);
    }
    return -1;
}

struct TFigures
{
    std::vector<double> Ms;
    double Median()
    {
        std::sort(Ms.begin(), Ms.end());
        return Ms.empty() ? -1 : Ms[Ms.size() / 2];
    }
    double Max() { return Ms.empty() ? -1 : *std::max_element(Ms.begin(), Ms.end()); }
};

void Silence(TEspeakVoice &voice)
{
    voice.Purge();
    while (voice.IsSpeaking())
        QThread::msleep(1);
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    auto recorder = std::make_unique<TSilentAudioOutput>(true);
    TSilentAudioOutput *output = recorder.get();
    const std::unique_ptr<TEspeakVoice> voice = MakeBenchVoice(std::move(recorder));
    if (!voice)
        return 1;

    // The default voice of each family for each language, as the voice box offers them.
    struct TCase
    {
        const char *Name;
        QString Family;
        QString Language;
        QString Text;
        int Rate;
    };
    const std::vector<TCase> cases{
        {"Open JTalk (Japanese)", TVoiceToken::OpenJTalkFamily, "411", Japanese, 48000},
        {"Flite slt (English)", TVoiceToken::FliteFamily, "409", English, 16000},
        {"espeak-ng (English)", TVoiceToken::EspeakFamily, "409", English, 22050},
        {"espeak-ng + MeCab (Japanese)", TVoiceToken::EspeakFamily, "411", Japanese, 22050},
    };
    const QList<TVoiceToken> voices = TInstalledVoices::List();
    std::printf("speak to first sample, %d runs each (target with rendering ahead: < 10 ms)\n", Runs);
    for (const TCase &c : cases) {
        const auto token = std::find_if(voices.begin(), voices.end(), [&](const TVoiceToken &t) {
            return t.Family == c.Family && t.Language.contains(c.Language);
        });
        if (token == voices.end() || !voice->SetVoice(*token)) {
            std::printf("  %-30s no voice installed\n", c.Name);
            continue;
        }
        TFigures onDemand, ahead, factor, placed;
        double audioSeconds = 0;
        for (int run = -1; run < Runs; ++run) {  // run -1 loads the voice and is not counted
            Silence(*voice);
            voice->RenderAhead({});
            output->ClearRecording();
            const qint64 start = output->NowNs();
            voice->Speak(c.Text);
            const qint64 cold = WaitForFirstSample(*output, start);
            Silence(*voice);

            QElapsedTimer render;
            render.start();
            voice->RenderAhead({{c.Text, 100, 0}});
            while (voice->AheadReady() < 1 && render.elapsed() < 10000)
                QThread::usleep(200);
            const double renderMs = render.nsecsElapsed() / 1e6;
            const double audioMs = voice->HeldBytes() / 2.0 / c.Rate * 1000;
            audioSeconds = audioMs / 1000;
            output->ClearRecording();
            const qint64 warmStart = output->NowNs();
            voice->Speak(c.Text);
            const qint64 warm = WaitForFirstSample(*output, warmStart);
            Silence(*voice);
            voice->RenderAhead({{c.Text, 100, 0}});
            while (voice->AheadReady() < 1 && render.elapsed() < 20000)
                QThread::usleep(200);
            output->ClearRecording();
            const qint64 queuedAt = output->NowNs();
            voice->SpeakAt(c.Text, PlacedInUs);
            // The first sample is placed the lead-in (20 ms) before the moment.
            const qint64 placedAt = WaitForFirstSample(*output, queuedAt);
            if (cold < 0 || warm < 0 || placedAt < 0) {
                std::fprintf(stderr, "%s: no samples within 5 s\n", c.Name);
                return 1;
            }
            if (run < 0)
                continue;
            onDemand.Ms.push_back(cold / 1e6);
            ahead.Ms.push_back(warm / 1e6);
            factor.Ms.push_back(renderMs / audioMs);
            placed.Ms.push_back(std::abs(placedAt + 20'000'000 - PlacedInUs * 1000) / 1e6);
        }
        std::printf("  %-30s on demand: median %7.2f ms, max %7.2f ms | rendered ahead: median %5.2f ms, max %5.2f ms"
                    " | real-time factor %.3f (%.2f s of speech) | placed onset off by median %.2f ms, max %.2f ms\n",
                    c.Name, onDemand.Median(), onDemand.Max(), ahead.Median(), ahead.Max(), factor.Median(),
                    audioSeconds, placed.Median(), placed.Max());
        Silence(*voice);
    }
    return 0;
}
