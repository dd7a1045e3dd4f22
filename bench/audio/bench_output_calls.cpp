// How long the libpulse output's calls take where the sound server cannot help: none
// listening, and one that takes the connection and never answers (hung, or stopped under
// a debugger). No call may wait for the server: the window's clock and buttons run on the
// thread that calls them. Also how long sound is held back for the server before it goes
// on silently, and how long 300 ms of sound takes to write, by the wall clock.
//   bench_output_calls [rounds]   (default 5)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "TUnansweringSoundServer.h"
#include "audio/TPulseAudioOutput.h"

namespace {

constexpr int Rate = 22050;

struct TRound
{
    double SlowestCallMs = 0;
    double FirstTakenMs = -1;  // from Open to the first samples taken
    double WrittenMs = 0;      // from Open to the whole tone taken
};

// Opens an output, writes 300 ms of tone as a synthesiser does (polling every 10 ms),
// asks IsPlaying between writes, discards, and destroys the output; times every call.
TRound Round()
{
    QVector<qint16> tone(Rate * 300 / 1000);
    for (qsizetype i = 0; i < tone.size(); ++i)
        tone[i] = qint16(8000 * std::sin(2 * M_PI * 440 * double(i) / Rate));
    TRound round;
    QElapsedTimer call;
    const auto timed = [&](const auto &what) {
        call.start();
        what();
        round.SlowestCallMs = std::max(round.SlowestCallMs, call.nsecsElapsed() / 1e6);
    };
    QElapsedTimer sinceOpen;
    sinceOpen.start();
    auto output = std::make_unique<TPulseAudioOutput>("bench");
    timed([&] { output->Open(Rate); });
    qint64 written = 0;
    while (written < tone.size() && sinceOpen.elapsed() < 10000) {
        timed([&] { written += output->Write(tone.constData() + written, tone.size() - written); });
        if (written > 0 && round.FirstTakenMs < 0)
            round.FirstTakenMs = sinceOpen.nsecsElapsed() / 1e6;
        timed([&] { output->IsPlaying(); });
        QThread::msleep(10);
    }
    round.WrittenMs = sinceOpen.nsecsElapsed() / 1e6;
    timed([&] { output->Discard(); });
    timed([&] { output.reset(); });
    return round;
}

void Report(QTextStream &out, const char *server, int rounds)
{
    std::vector<TRound> all;
    for (int r = 0; r < rounds; ++r)
        all.push_back(Round());
    double slowest = 0, firstTaken = 0, written = 0;
    for (const TRound &r : all) {
        slowest = std::max(slowest, r.SlowestCallMs);
        firstTaken = std::max(firstTaken, r.FirstTakenMs);
        written = std::max(written, r.WrittenMs);
    }
    out << QString("%1, %2 rounds: slowest call %3 ms; sound taken after at most %4 ms; "
                   "300 ms of sound written in at most %5 ms\n")
               .arg(QLatin1String(server))
               .arg(rounds)
               .arg(slowest, 0, 'f', 2)
               .arg(firstTaken, 0, 'f', 1)
               .arg(written, 0, 'f', 1);
    out.flush();
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    QTextStream out(stdout);
    {
        QTemporaryDir nowhere;
        qputenv("PULSE_SERVER", QByteArray("unix:") + QFile::encodeName(nowhere.filePath("no-server")));
        Report(out, "no server listening", rounds);
        qunsetenv("PULSE_SERVER");
    }
    {
        TUnansweringSoundServer server;
        if (!server.IsListening()) {
            out << "cannot make a server that never answers\n";
            return 1;
        }
        Report(out, "a server that never answers", rounds);
    }
    return 0;
}
