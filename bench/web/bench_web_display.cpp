// Many browsers on one web room display, on loopback: the program's side (the display's
// server on its own thread, the run's tick on the main thread handing it a state each
// second) against 0, 50 and 500 event streams opened by a child process of the
// benchmark, so the program's own CPU and memory are measured apart from the clients'.
//
// For each tick: the delay from the tick to the last stream receiving its state
// (median, p99), and the tick's own lateness against Start + n s; for the whole run the
// program's CPU time per tick and its resident memory.
//
// Usage: bench_web_display [ticks] [clients...]   (default 30 ticks; 0 50 500 clients;
//        VOXTIDE_BENCH_DELAYS=1 also prints each tick's delay)
//        bench_web_display --clients N PORT TOKEN TICKS   (the child: N streams)
#include <QCoreApplication>
#include <QProcess>
#include <QTextStream>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <vector>

#include "TProcessMemory.h"
#include "core/TBootClock.h"
#include "core/TDriftFreeTimer.h"
#include "web/TWebDisplay.h"

namespace {

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The child: opens `clients` streams, says "ready" once each has its first state, then
// notes for every state the time the last stream received it, and prints
// "<seq> <delay ms>" for each once all states up to `ticks` have come to every stream.
int RunClients(int clients, quint16 port, const QByteArray &token, int ticks)
{
    const int poller = epoll_create1(0);
    const QByteArray request = "GET /d/" + token + "/events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    std::vector<QByteArray> pending(clients);
    std::vector<int> firstSeen(clients, 0);
    std::vector<int> sockets(clients, -1);
    for (int i = 0; i < clients; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockets[i] = fd;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            perror("connect");
            return 1;
        }
        if (::write(fd, request.constData(), size_t(request.size())) != request.size())
            return 1;
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u32 = uint32_t(i);
        epoll_ctl(poller, EPOLL_CTL_ADD, fd, &event);
    }
    std::map<int, std::pair<int, double>> seen;  // seq -> (streams, latest delay ms)
    int ready = 0;
    bool saidReady = false;
    std::vector<epoll_event> events(256);
    char buffer[65536];
    for (;;) {
        const int n = epoll_wait(poller, events.data(), int(events.size()), 20000);
        if (n <= 0)
            break;
        for (int e = 0; e < n; ++e) {
            const int i = int(events[e].data.u32);
            const int fd = sockets[i];
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got <= 0)
                return 2;
            const qint64 nowNs = TBootClock::NowNs();
            pending[i].append(buffer, got);
            qsizetype end;
            while ((end = pending[i].indexOf("\n\n")) >= 0) {
                const QByteArray message = pending[i].left(end);
                pending[i].remove(0, end + 2);
                const qsizetype seqAt = message.indexOf("\"seq\":");
                const qsizetype nsAt = message.indexOf("\"ns\":");
                if (seqAt < 0 || nsAt < 0)
                    continue;
                const int seq = message.mid(seqAt + 6, 12).split(',').first().toInt();
                const qint64 sentNs = message.mid(nsAt + 5, 24).split(',').first().split('}').first().toLongLong();
                if (!firstSeen[i]) {
                    firstSeen[i] = 1;
                    ++ready;
                }
                if (seq <= 0)
                    continue;
                auto &[streams, delay] = seen[seq];
                ++streams;
                delay = std::max(delay, double(nowNs - sentNs) / 1e6);
            }
        }
        if (!saidReady && ready == clients) {
            saidReady = true;
            QTextStream(stdout) << "ready\n" << Qt::flush;
        }
        if (int(seen.size()) >= ticks && seen.rbegin()->second.first == clients && seen.rbegin()->first >= ticks)
            break;
    }
    QTextStream out(stdout);
    for (const auto &[seq, value] : seen) {
        if (value.first == clients)
            out << seq << ' ' << value.second << '\n';
    }
    return 0;
}

struct TResult
{
    int clients = 0;
    std::vector<double> lateness;  // ms
    std::vector<double> delays;    // ms, tick to the last stream
    double cpuMsPerTick = 0;
    double residentMb = 0;
    double peakMb = 0;
};

QByteArray State(int seq, qint64 ns)
{
    // About the size of a real state: the texts and figures of a run.
    return R"({"v":1,"room":"Hall A","lang":"en","state":"running","elapsed":)" + QByteArray::number(seq)
           + R"(,"remaining":1800,"remainingText":"30:00","nextIn":60,"nextInText":"1:00",)"
             R"("next":"Five minutes are left. Please check your name is on every sheet.","speaking":"",)"
             R"("seq":)"
           + QByteArray::number(seq) + R"(,"ns":)" + QByteArray::number(ns) + "}";
}

TResult Measure(QCoreApplication &app, int clients, int ticks)
{
    TResult result;
    result.clients = clients;
    TWebDisplay display;
    const QByteArray token = TWebDisplay::NewToken();
    QString error;
    if (!display.Start(0, token, &error)) {
        QTextStream(stderr) << "cannot serve: " << error << '\n';
        return result;
    }
    display.Publish(State(0, TBootClock::NowNs()));

    QProcess child;
    if (clients > 0) {
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--clients"), QString::number(clients), QString::number(display.Port()),
                     QString::fromLatin1(token), QString::number(ticks)});
        // The streams are open once each has its first state.
        while (!child.canReadLine() && child.state() == QProcess::Running) {
            display.Publish(State(0, TBootClock::NowNs()));
            child.waitForReadyRead(200);
        }
        child.readLine();
    }

    TDriftFreeTimer timer(1000);
    const double cpuBefore = CpuSeconds();
    TProcessMemory::ResetPeak();
    qint64 startNs = 0;
    int seq = 0;
    timer.SetTickHandler([&] {
        const qint64 nowNs = TBootClock::NowNs();
        result.lateness.push_back(double(nowNs - startNs) / 1e6 - 1000.0 * double(seq + 1));
        ++seq;
        display.Publish(State(seq, nowNs));
        if (seq == ticks) {
            timer.Stop();
            // The last state's way to the streams, then the end.
            QTimer::singleShot(1000, &app, &QCoreApplication::quit);
        }
    });
    startNs = TBootClock::NowNs();
    timer.Start();
    app.exec();
    result.cpuMsPerTick = (CpuSeconds() - cpuBefore) * 1000.0 / ticks;
    result.residentMb = TProcessMemory::ResidentMb();
    result.peakMb = TProcessMemory::PeakMb();

    if (clients > 0) {
        child.waitForFinished(30000);
        const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
        for (const QByteArray &line : lines) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() == 2)
                result.delays.push_back(fields[1].toDouble());
        }
    }
    display.Stop();
    return result;
}
}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 6 && args[1] == QLatin1String("--clients"))
        return RunClients(args[2].toInt(), quint16(args[3].toUInt()), args[4].toLatin1(), args[5].toInt());

    const int ticks = args.size() > 1 ? args[1].toInt() : 30;
    QList<int> counts;
    for (int i = 2; i < args.size(); ++i)
        counts.append(args[i].toInt());
    if (counts.isEmpty())
        counts = {0, 50, 500};

    QTextStream out(stdout);
    out << "web room display, " << ticks << " ticks per run, streams on loopback\n";
    double baseMb = -1;
    double baseLateness = 0;
    for (const int clients : counts) {
        const TResult r = Measure(app, clients, ticks);
        const double lateMedian = Percentile(r.lateness, 0.5);
        const double lateMax = r.lateness.empty() ? 0 : *std::max_element(r.lateness.begin(), r.lateness.end());
        if (baseMb < 0) {
            baseMb = r.residentMb;
            baseLateness = lateMedian;
        }
        out << QString("%1 streams: tick lateness median %2 ms, max %3 ms (moved %4 ms); ")
                   .arg(clients, 3)
                   .arg(lateMedian, 0, 'f', 3)
                   .arg(lateMax, 0, 'f', 3)
                   .arg(lateMedian - baseLateness, 0, 'f', 3);
        if (qEnvironmentVariableIsSet("VOXTIDE_BENCH_DELAYS")) {
            for (const double d : r.delays)
                out << d << ' ';
            out << '\n';
        }
        if (clients > 0)
            out << QString("tick to last stream median %1 ms, p99 %2 ms (%3 ticks); ")
                       .arg(Percentile(r.delays, 0.5), 0, 'f', 2)
                       .arg(Percentile(r.delays, 0.99), 0, 'f', 2)
                       .arg(r.delays.size());
        out << QString("CPU %1 ms per tick; resident %2 MB (+%3 MB), peak %4 MB\n")
                   .arg(r.cpuMsPerTick, 0, 'f', 2)
                   .arg(r.residentMb, 0, 'f', 1)
                   .arg(r.residentMb - baseMb, 0, 'f', 1)
                   .arg(r.peakMb, 0, 'f', 1);
        out.flush();
    }
    out << "goals: p99 under 100 ms, tick moved under 1 ms, under 50 MB more at 500 streams\n";
    return 0;
}
