// What choosing another sound output costs a sound that is playing: a tone written as a
// synthesiser writes it, through one output whose stream the server moves every 800 ms
// between two null sinks (the default and a chosen one), both recorded from their
// monitors; on a private PulseAudio and on PipeWire with its PulseAudio front, idle and
// beside a parallel build's load. Prints the slowest Choose and Write calls (the caller
// never waits for the server), and the sound lost or doubled per move: the two
// recordings together hold the tone, less what fell between them.
//   bench_sound_output [moves]   (default 10)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

#include "TDesktopSession.h"
#include "TMachineLoad.h"
#include "TSinkRecorder.h"
#include "TSoundBursts.h"
#include "audio/TPulseAudioOutput.h"
#include "audio/TSoundOutputs.h"

namespace {

constexpr int Rate = 22050;
constexpr int MoveEveryMs = 800;

struct TFigures
{
    double slowestChooseMs = 0;
    double slowestWriteMs = 0;
    double toneSec = 0;
    double heardSec = 0;  // on both sinks together
    int bursts = 0;
    QString error;
};

TFigures Run(TDesktopSession::SoundServer server, int moves)
{
    TFigures figures;
    TDesktopSession session;
    session.SetModuleLoading(true);
    if (!session.StartAudio(&figures.error, server))
        return figures;
    const QProcessEnvironment env = session.Environment();
    for (const char *name : {"PULSE_SERVER", "PULSE_SINK"})
        qputenv(name, env.value(QString::fromLatin1(name)).toLocal8Bit());
    session.Tool(QStringLiteral("pactl"), {"load-module", "module-null-sink", "sink_name=room"});
    auto outputs = std::make_shared<TSoundOutputs>();
    if (!TDesktopSession::WaitUntil(
            [&] {
                for (const auto &o : outputs->Outputs())
                    if (o.Name == QLatin1String("room"))
                        return true;
                return false;
            },
            5000)) {
        figures.error = QStringLiteral("the second sink never came");
        return figures;
    }
    TPulseAudioOutput output("bench", 1000, TSteadyClock::Shared(), outputs);
    output.Open(Rate);
    TDesktopSession::WaitUntil([&] { return output.IsConnected(); }, 3000);
    TSinkRecorder onDefault(env, QStringLiteral("voxtide_null"));
    TSinkRecorder onRoom(env, QStringLiteral("room"));
    if (!onDefault.Start(&figures.error) || !onRoom.Start(&figures.error))
        return figures;
    QElapsedTimer clock;
    clock.start();

    const int toneMs = (moves + 1) * MoveEveryMs;
    figures.toneSec = toneMs / 1000.0;
    QVector<qint16> tone(qsizetype(Rate) * toneMs / 1000);
    for (qsizetype i = 0; i < tone.size(); ++i)
        tone[i] = qint16(8000 * std::sin(2 * M_PI * 600 * double(i) / Rate));
    std::atomic<double> slowestWrite{0};
    std::thread writer([&] {
        qint64 written = 0;
        QElapsedTimer call;
        while (written < tone.size()) {
            call.start();
            const qint64 n = output.Write(tone.constData() + written, tone.size() - written);
            const double ms = call.nsecsElapsed() / 1e6;
            if (ms > slowestWrite)
                slowestWrite = ms;
            written += n;
            if (n == 0)
                QThread::msleep(5);
        }
    });
    TDesktopSession::WaitUntil([&] { return output.IsPlaying(); }, 2000);
    QElapsedTimer call;
    for (int m = 0; m < moves; ++m) {
        QThread::msleep(MoveEveryMs);
        call.start();
        outputs->Choose(m % 2 == 0 ? QStringLiteral("room") : QString());
        if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
            qInfo("move %d at %.3f s", m, clock.nsecsElapsed() / 1e9);
        figures.slowestChooseMs = std::max(figures.slowestChooseMs, call.nsecsElapsed() / 1e6);
    }
    writer.join();
    TDesktopSession::WaitUntil([&] { return !output.IsPlaying(); }, toneMs + 3000);
    QThread::msleep(300);
    figures.slowestWriteMs = slowestWrite;
    for (TSinkRecorder *recorder : {&onDefault, &onRoom}) {
        const auto bursts = TSoundBursts::Find(recorder->Stop(), TDesktopSession::RecordRate, 400, 0.02);
        if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
            qInfo("%s", qPrintable(TSoundBursts::Describe(bursts, -recorder->StartedAtMs(clock) / 1000.0)));
        for (const TSoundBurst &burst : bursts) {
            figures.heardSec += burst.LengthSec();
            ++figures.bursts;
        }
    }
    return figures;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int moves = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    QTextStream out(stdout);
    out << "server | load | slowest Choose | slowest Write | tone | heard on both | per move\n";
    for (const auto server : {TDesktopSession::SoundServer::PulseAudio, TDesktopSession::SoundServer::PipeWire}) {
        for (const bool loaded : {false, true}) {
            QTemporaryDir scratch;
            std::unique_ptr<TMachineLoad> load;
            if (loaded)
                load = std::make_unique<TMachineLoad>(scratch.path());
            const TFigures f = Run(server, moves);
            out << (server == TDesktopSession::SoundServer::PulseAudio ? "PulseAudio" : "PipeWire") << " | "
                << (loaded ? "loaded" : "idle") << " | ";
            if (!f.error.isEmpty()) {
                out << "failed: " << f.error << "\n";
                continue;
            }
            out << QString::number(f.slowestChooseMs, 'f', 3) << " ms | " << QString::number(f.slowestWriteMs, 'f', 2)
                << " ms | " << QString::number(f.toneSec, 'f', 2) << " s | " << QString::number(f.heardSec, 'f', 3)
                << " s in " << f.bursts << " pieces | "
                << QString::number((f.heardSec - f.toneSec) * 1000 / moves, 'f', 1) << " ms\n";
            out.flush();
        }
    }
    return 0;
}
