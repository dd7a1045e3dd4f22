// What a proctor's day asks of the speech, measured on the real program with a recorded
// PulseAudio null sink:
//
//   bench_speech_day onsets ja|en [load]
//       fourteen exam announcements, one every 6 s, read by Open JTalk (ja: a Japanese
//       desktop) or Flite (en); with "load", beside a load like a parallel build (eight
//       CPU-bound processes and two that stream through 300 MB of memory each). Prints
//       the spread of the onsets against their seconds and, per announcement, the longest
//       silence inside it.
//   bench_speech_day first ja|en|ru
//       one announcement at 0 s in a list loaded at start-up, Start pressed: how long
//       after the first tick it is heard (Open JTalk, Flite, espeak-ng's Russian voice).
//   bench_speech_day backlog
//       200 texts of about 25 s each, all due within the first minute: the program's
//       peak memory while they queue up.
//
// The silences are compared between runs: a gap that a loaded run has and an idle run
// of the same sentence has not is a dropout. VOXTIDE_BENCH_PROGRAM runs another build.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchProgram.h"
#include "TProcessMemory.h"
#include "TSoundBursts.h"

namespace {

const QByteArray Header = "\xEF\xBB\xBF"
                          "Enabled,TimeSec,Text,Volume,Rate\r\n";

const char *const Japanese[] = {
    "これから試験を始めます。",
    "問題用紙を開いてください。",
    "解答用紙に受験番号と氏名を書いてください。",
    "試験開始から三十分が過ぎました。",
    "携帯電話の電源が切れているか、もう一度確かめてください。",
    "残り時間はあと三十分です。",
    "途中で退室する人は、静かに手を挙げてください。",
    "残り時間はあと十五分です。",
    "解答欄を一つずつずらして書いていないか確かめてください。",
    "残り時間はあと十分です。",
    "名前の書き忘れがないか、もう一度確かめてください。",
    "残り時間はあと五分です。",
    "残り一分です。",
    "終了です。筆記用具を置いてください。",
};
const char *const English[] = {
    "The examination begins now.",
    "Please open your question paper.",
    "Write your candidate number and name.",
    "Thirty minutes have passed since the start.",
    "Please check again that your phone is switched off.",
    "You have thirty minutes remaining.",
    "If you need to leave the room, raise your hand quietly.",
    "You have fifteen minutes remaining.",
    "Check that your answers are in the right boxes.",
    "You have ten minutes remaining.",
    "Make sure your name is on every answer sheet.",
    "You have five minutes remaining.",
    "One minute remaining.",
    "Time is up. Put your pens down.",
};
constexpr int Count = 14;
constexpr int Every = 6;
constexpr int First = 2;

// The longest run of 10 ms frames whose peak is below the sound threshold, strictly
// inside [from, to) seconds.
double LongestSilenceMs(const std::vector<qint16> &samples, int rate, double from, double to)
{
    const int frame = rate / 100;
    int longest = 0, current = 0;
    for (qint64 at = qint64(from * rate); at + frame <= qint64(to * rate) && at + frame <= qint64(samples.size());
         at += frame) {
        int peak = 0;
        for (int i = 0; i < frame; ++i)
            peak = std::max(peak, std::abs(int(samples[size_t(at + i)])));
        current = peak < 400 ? current + 1 : 0;
        longest = std::max(longest, current);
    }
    return longest * 10.0;
}

// Starts the load of a parallel build: eight CPU-bound processes and two that copy
// 300 MB over and over.
std::vector<std::unique_ptr<QProcess>> StartLoad()
{
    std::vector<std::unique_ptr<QProcess>> load;
    for (int i = 0; i < 10; ++i) {
        auto process = std::make_unique<QProcess>();
        TDesktopSession::DiesWithParent(*process);
        if (i < 8)
            process->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
        else
            process->start(
                QStringLiteral("python3"),
                {QStringLiteral("-c"), QStringLiteral("b = bytearray(300 << 20)\nwhile True:\n    c = bytes(b)\n")});
        load.push_back(std::move(process));
    }
    return load;
}

int Onsets(bool japanese, bool loaded)
{
    QByteArray list = Header;
    for (int i = 0; i < Count; ++i)
        list += "1," + QByteArray::number(First + i * Every) + ",\"" + (japanese ? Japanese[i] : English[i])
                + "\",100,0\r\n";
    BenchProgram program;
    program.Start(list, japanese ? TWindowLayout::Japanese() : TWindowLayout::English());
    std::vector<std::unique_ptr<QProcess>> load;
    if (loaded)
        load = StartLoad();
    QString error;
    if (!program.desktop.StartRecording(&error))
        BenchProgram::Fail(error);
    TDesktopSession::WaitUntil([] { return false; }, 2000);
    program.PressStart();
    TDesktopSession::WaitUntil([] { return false; }, (First + Count * Every + 4) * 1000);
    const std::vector<qint16> recording = program.desktop.StopRecording();
    for (const auto &process : load)
        TDesktopSession::End(*process);
    load.clear();
    const int rate = TDesktopSession::RecordRate;
    const std::vector<TSoundBurst> bursts = TSoundBursts::Find(recording, rate);
    if (bursts.size() < Count + 2)
        BenchProgram::Fail(
            QStringLiteral("heard %1 sounds: %2").arg(bursts.size()).arg(TSoundBursts::Describe(bursts)));
    const double start = bursts.front().onsetSec;
    std::vector<double> offsets;
    std::printf("%s, %s: onset after its second (ms) / longest silence inside (ms):\n",
                japanese ? "Open JTalk" : "Flite", loaded ? "loaded" : "idle");
    double longestGap = 0;
    for (int i = 0; i < Count; ++i) {
        const double due = start + First + i * Every;
        // The announcement: the bursts that begin within its six seconds.
        double onset = -1, end = -1;
        // The last burst is the stop cue.
        for (size_t b = 0; b + 1 < bursts.size(); ++b) {
            const TSoundBurst &burst = bursts[b];
            if (burst.onsetSec >= due - 0.5 && burst.onsetSec < due + Every - 0.5) {
                if (onset < 0)
                    onset = burst.onsetSec;
                end = burst.endSec;
            }
        }
        if (onset < 0) {
            std::printf("  %2d: not heard\n", i + 1);
            continue;
        }
        const double gap = LongestSilenceMs(recording, rate, onset, end);
        longestGap = std::max(longestGap, gap);
        offsets.push_back((onset - due) * 1000.0);
        std::printf("  %2d: %6.1f / %4.0f\n", i + 1, offsets.back(), gap);
    }
    const auto [low, high] = std::minmax_element(offsets.begin(), offsets.end());
    std::printf("heard %zu of %d; onsets %.1f .. %.1f ms, spread %.1f ms; longest silence inside one %.0f ms\n",
                offsets.size(), Count, *low, *high, *high - *low, longestGap);
    return 0;
}

int FirstAnnouncement(const QByteArray &which)
{
    const QByteArray text = which == "ja"   ? QByteArray("残り五分です。")
                            : which == "ru" ? QByteArray("Осталось пять минут.")
                                            : QByteArray("All done.");
    BenchProgram program;
    program.Start(Header + "1,0,\"" + text + "\",100,0\r\n",
                  which == "ja" ? TWindowLayout::Japanese() : TWindowLayout::English());
    QString error;
    if (!program.desktop.StartRecording(&error))
        BenchProgram::Fail(error);
    TDesktopSession::WaitUntil([] { return false; }, 2000);
    program.PressStart();
    TDesktopSession::WaitUntil([] { return false; }, 5000);
    const std::vector<qint16> recording = program.desktop.StopRecording();
    const std::vector<TSoundBurst> bursts = TSoundBursts::Find(recording, TDesktopSession::RecordRate);
    if (bursts.size() < 2)
        BenchProgram::Fail(QStringLiteral("heard %1").arg(TSoundBursts::Describe(bursts)));
    std::printf("%s: event at 0 s heard %.0f ms after the first tick (start cue + 1 s)\n", which.constData(),
                (bursts[1].onsetSec - bursts[0].onsetSec - 1.0) * 1000.0);
    return 0;
}

int Backlog()
{
    QByteArray sentence;
    for (int i = 0; i < 6; ++i)
        sentence += "Please remember that all bags, coats and phones must stay at the front of the room. ";
    QByteArray list = Header;
    for (int i = 0; i < 200; ++i)
        list += "1," + QByteArray::number(1 + i * 60 / 200) + ",\"" + QByteArray::number(i) + ". " + sentence.trimmed()
                + "\",100,0\r\n";
    BenchProgram program;
    program.Start(list);
    const double before = TProcessMemory::PeakMb(program.process.processId());
    program.PressStart();
    TDesktopSession::WaitUntil([] { return false; }, 90000);
    std::printf("200 texts of about 25 s due within a minute: peak memory %.0f MB (%.0f MB before Start)\n",
                TProcessMemory::PeakMb(program.process.processId()), before);
    return 0;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    const QByteArray which = argc > 2 ? QByteArray(argv[2]) : QByteArray("en");
    if (mode == "onsets")
        return Onsets(which == "ja", argc > 3 && QByteArray(argv[3]) == "load");
    if (mode == "first")
        return FirstAnnouncement(which);
    if (mode == "backlog")
        return Backlog();
    if (!mode.isEmpty()) {
        std::fprintf(stderr, "usage: bench_speech_day [onsets ja|en [load] | first ja|en|ru | backlog]\n");
        return 2;
    }
    // Without arguments: every measurement, each in a process of its own (about 12 minutes).
    const QList<QStringList> all = {
        {"first", "ja"},          {"first", "en"},  {"first", "ru"},          {"onsets", "ja"},
        {"onsets", "ja", "load"}, {"onsets", "en"}, {"onsets", "en", "load"}, {"backlog"}};
    int failed = 0;
    for (const QStringList &args : all) {
        std::printf("-- %s\n", qPrintable(args.join(u' ')));
        std::fflush(stdout);
        failed += QProcess::execute(QCoreApplication::applicationFilePath(), args) != 0;
    }
    return failed == 0 ? 0 : 1;
}
