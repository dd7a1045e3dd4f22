// Long announcements through the speaking voice, once idle and once beside a load like a
// build (4 CPU-bound loops, twice this machine's 2 cores, and a loop writing 300 MB with
// `dd ... conv=fdatasync` to a temporary file, both started and stopped here), with the
// real synthesisers (Open JTalk for Japanese, Flite for English) and a recording output
// that plays in real time. Each text is spoken the moment it is due; per text it prints:
//   onset    from Speak to the first sample played (target: within 50 ms; the text is
//            named in RenderAhead LeadSeconds before it is due: the engine names the
//            next texts as soon as the ones before them fire, so announcements minutes
//            apart are named minutes ahead, and 10 s is two announcements close together);
//   added    the longest silence beyond what the synthesiser itself makes at that place:
//            time the output had nothing to play (the voice had not rendered the next
//            piece yet) within one quiet stretch (target: at most 100 ms);
//   longest  the longest silence heard, the synthesiser's own pauses included;
//   voiced   the share of 10 ms frames above -44 dBFS from the first sample to the last.
// Usage: bench_speech_load [idle|load|both] [short]  ("short": the 300-character, the
// unpunctuated and the mixed text only).

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchVoice.h"
#include "TMachineLoad.h"
#include "app/TEspeakVoice.h"
#include "app/TInstalledVoices.h"
#include "audio/TSilentAudioOutput.h"
#include "synth/espeak/TMecabReading.h"
#include "synth/flite/TFliteModule.h"
#include "synth/flite/TFliteSynthesizer.h"
#include "synth/openjtalk/TOpenJTalkSynthesizer.h"

namespace {

constexpr int SilenceLevel = 200;
constexpr qint64 FrameNs = 10'000'000;
constexpr int LeadSeconds = 10;

// The machine's load average over the last minute, which tells how idle "idle" was.
double LoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readLine().split(' ').value(0).toDouble() : -1;
}

const QStringList JapaneseSentences{
    QStringLiteral("これから試験を開始します。"),
    QStringLiteral("受験票と写真付きの身分証明書を机の右上に置いてください。"),
    QStringLiteral("携帯電話やスマートウォッチなどの電子機器は、電源を切ってかばんの中にしまってください。"),
    QStringLiteral("解答用紙には、氏名と受験番号をはっきりと記入してください。"),
    QStringLiteral("試験時間は九十分です、途中で退室することはできません。"),
    QStringLiteral("気分が悪くなった場合や、トイレに行きたい場合は、黙って手を挙げて監督者に知らせてください。"),
    QStringLiteral("問題冊子のページが抜けていたり、印刷が不鮮明な場合も、手を挙げて知らせてください。"),
    QStringLiteral("解答はすべて解答用紙に記入し、問題冊子への書き込みは採点の対象になりません。"),
};
const QString English =
    QStringLiteral("Please put all electronic devices away and keep your identity card on the desk. ");

QString JapaneseText(int length)
{
    QString text;
    for (int i = 0; text.size() < length; ++i)
        text += JapaneseSentences[i % JapaneseSentences.size()];
    return text;
}

QString Unpunctuated(int length)
{
    QString text = JapaneseText(length * 11 / 10);
    text.remove(QChar(u'。'));
    text.remove(QChar(u'、'));
    return text.left(length);
}

QString Mixed(int length)
{
    QString text;
    for (int i = 0; text.size() < length; ++i)
        text += i % 2 ? English : JapaneseSentences[i % JapaneseSentences.size()];
    return text;
}

struct TFigures
{
    double OnsetMs = -1;
    double AddedMs = 0;
    double LongestMs = 0;
    double Voiced = 0;
    double Seconds = 0;
};

// Walks the recording in 10 ms frames on the output's clock: a frame is quiet when
// nothing was played in it (the output starved) or what was played stayed below the
// silence level. Within each quiet stretch, the starved time is what the voice added.
TFigures Measure(const QList<TSilentAudioOutput::TPlayedChunk> &played, int rate, qint64 dueNs)
{
    TFigures figures;
    if (played.isEmpty() || rate <= 0)
        return figures;
    const qint64 start = played.first().StartNs;
    qint64 end = start;
    for (const auto &chunk : played)
        end = std::max(end, chunk.StartNs + qint64(chunk.Samples.size()) * 1'000'000'000 / rate);
    const qint64 frames = (end - start) / FrameNs + 1;
    std::vector<int> loud(size_t(frames), 0);  // 1 loud, 0 quiet samples, -1 nothing played
    std::fill(loud.begin(), loud.end(), -1);
    for (const auto &chunk : played) {
        for (qsizetype i = 0; i < chunk.Samples.size(); ++i) {
            const qint64 at = chunk.StartNs + qint64(i) * 1'000'000'000 / rate;
            int &frame = loud[size_t((at - start) / FrameNs)];
            frame = std::max(frame, std::abs(int(chunk.Samples[i])) > SilenceLevel ? 1 : 0);
        }
    }
    qint64 quiet = 0, starved = 0, voiced = 0;
    for (int frame : loud) {
        if (frame == 1) {
            ++voiced;
            quiet = starved = 0;
            continue;
        }
        ++quiet;
        starved += frame < 0 ? 1 : 0;
        figures.LongestMs = std::max(figures.LongestMs, quiet * 10.0);
        figures.AddedMs = std::max(figures.AddedMs, starved * 10.0);
    }
    // The last frames of the text are its tail, not a pause.
    figures.Voiced = double(voiced) / double(frames);
    figures.OnsetMs = (start - dueNs) / 1e6;
    figures.Seconds = (end - start) / 1e9;
    return figures;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString modes = args.value(0, QStringLiteral("both"));
    const bool brief = args.contains(QStringLiteral("short"));

    auto recorder = std::make_unique<TSilentAudioOutput>(true);
    TSilentAudioOutput *output = recorder.get();
    const std::unique_ptr<TEspeakVoice> voice = MakeBenchVoice(std::move(recorder));
    if (!voice)
        return 1;
    const QList<TVoiceToken> voices = TInstalledVoices::List();
    voice->SetCatalog(voices);
    const auto openJTalk = std::find_if(voices.begin(), voices.end(),
                                        [](const TVoiceToken &t) { return t.Family == TVoiceToken::OpenJTalkFamily; });
    if (openJTalk == voices.end() || !voice->SetVoice(*openJTalk)) {
        std::fprintf(stderr, "no Open JTalk voice installed\n");
        return 1;
    }

    struct TText
    {
        const char *Name;
        QString Text;
    };
    std::vector<TText> texts{{"Japanese, 300", JapaneseText(300)}};
    if (!brief) {
        texts.push_back({"Japanese, 1,000", JapaneseText(1000)});
        texts.push_back({"Japanese, 3,000", JapaneseText(3000)});
    }
    texts.push_back({"Japanese, 2,000 unpunctuated", Unpunctuated(2000)});
    texts.push_back({"Japanese and English, 600", Mixed(600)});

    std::printf("%-30s %-6s %8s %8s %8s %7s %8s\n", "text", "mode", "onset", "added", "longest", "voiced", "length");
    for (const QString &mode : {QStringLiteral("idle"), QStringLiteral("load")}) {
        if (modes != QStringLiteral("both") && modes != mode)
            continue;
        QTemporaryDir scratch(QDir::currentPath() + QStringLiteral("/bench_speech_load-XXXXXX"));
        std::unique_ptr<TMachineLoad> load;
        if (mode == QStringLiteral("load")) {
            load = std::make_unique<TMachineLoad>(scratch.path());
            QThread::sleep(2);  // the load settles
        }
        for (const TText &text : texts) {
            // Named as due LeadSeconds ahead, as the engine names the next texts, then spoken.
            voice->RenderAhead({{text.Text, 100, 0}});
            QThread::sleep(LeadSeconds);
            output->ClearRecording();
            const qint64 due = output->NowNs();
            voice->Speak(text.Text);
            voice->RenderAhead({});
            while (voice->IsSpeaking())
                QThread::msleep(20);
            const TFigures f = Measure(output->Played(), output->SampleRate(), due);
            std::printf("%-30s %-6s %6.0f ms %5.0f ms %5.0f ms %6.1f%% %6.1f s  (load average %.1f)\n", text.Name,
                        qPrintable(mode), f.OnsetMs, f.AddedMs, f.LongestMs, f.Voiced * 100, f.Seconds, LoadAverage());
            std::fflush(stdout);
        }
    }
    return 0;
}
