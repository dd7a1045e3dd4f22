// The broker publisher on a room's tick, against a mosquitto on 127.0.0.1 started by the
// benchmark. The program's tick (TDriftFreeTimer, once a second) publishes a state of about
// 300 bytes holding its sequence number and the moment it was sent; 0, 50 and then 500
// subscribers, all in a child process of their own (this program again, with
// --subscribers) so that this process's figures are the publisher's, note when each state
// reached the last of them. Figures: the delay from the tick to the last subscriber, the
// tick's lateness without the publisher and beside it, the time a Publish call takes, this
// process's CPU time and resident memory, and the broker's memory.
//
// Usage: bench_mqtt [seconds] [subscriber counts]   (default 30 s, "0,50,500")
#include <QCoreApplication>
#include <QProcess>
#include <QTextStream>
#include <QTimer>

#include <mosquitto.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "TProcessMemory.h"
#include "TTestBroker.h"
#include "broker/TMqttPublisher.h"
#include "core/TBootClock.h"
#include "core/TDriftFreeTimer.h"

namespace {

constexpr double P99GoalMs = 100;
constexpr double TickMoveGoalMs = 1;
constexpr double MemoryGoalMb = 50;

// ---- The subscribers' process ------------------------------------------------------

struct TSubscribers
{
    int count = 0;
    int subscribed = 0;
    // Per sequence number: how many subscribers have it, and when the last one got it.
    std::unordered_map<long long, std::pair<int, qint64>> seen;
};

void OnSubscribe(mosquitto *, void *self, int, int, const int *)
{
    ++static_cast<TSubscribers *>(self)->subscribed;
}

void OnMessage(mosquitto *, void *self, const mosquitto_message *message)
{
    const qint64 now = TBootClock::NowNs();
    auto *subscribers = static_cast<TSubscribers *>(self);
    const std::string payload(static_cast<const char *>(message->payload), size_t(message->payloadlen));
    const size_t at = payload.find("\"seq\":");
    if (at == std::string::npos)
        return;
    const long long seq = std::strtoll(payload.c_str() + at + 6, nullptr, 10);
    auto &entry = subscribers->seen[seq];
    ++entry.first;
    entry.second = std::max(entry.second, now);
    if (entry.first == subscribers->count) {
        std::printf("got %lld %" PRId64 "\n", seq, std::int64_t(entry.second));
        std::fflush(stdout);
        subscribers->seen.erase(seq);
    }
}

// `count` clients on one thread, each with its own connection, driven by one poll over
// their sockets. Says "ready" once every subscription is acknowledged, then "got <seq>
// <ns>" when the last of them received a state; ends when its input closes.
int RunSubscribers(int count, int port, const char *topic)
{
    mosquitto_lib_init();
    TSubscribers subscribers;
    subscribers.count = count;
    std::vector<mosquitto *> clients;
    for (int i = 0; i < count; ++i) {
        const std::string id = "bench-sub-" + std::to_string(::getpid()) + "-" + std::to_string(i);
        mosquitto *client = mosquitto_new(id.c_str(), true, &subscribers);
        if (client) {
            mosquitto_subscribe_callback_set(client, OnSubscribe);
            mosquitto_message_callback_set(client, OnMessage);
        }
        if (!client || mosquitto_connect(client, "127.0.0.1", port, 60) != MOSQ_ERR_SUCCESS
            || mosquitto_subscribe(client, nullptr, topic, 0) != MOSQ_ERR_SUCCESS) {
            std::fprintf(stderr, "subscriber %d could not subscribe\n", i);
            return 1;
        }
        clients.push_back(client);
    }
    bool ready = false;
    qint64 lastMiscNs = TBootClock::NowNs();
    std::vector<pollfd> fds(size_t(count) + 1);
    for (;;) {
        fds[0] = {STDIN_FILENO, POLLIN, 0};
        for (int i = 0; i < count; ++i)
            fds[size_t(i) + 1] = {mosquitto_socket(clients[size_t(i)]),
                                  short(POLLIN | (mosquitto_want_write(clients[size_t(i)]) ? POLLOUT : 0)), 0};
        if (::poll(fds.data(), fds.size(), 1000) < 0 && errno != EINTR)
            return 1;
        if (fds[0].revents != 0) {
            char byte;
            if (::read(STDIN_FILENO, &byte, 1) <= 0)
                break;
        }
        for (int i = 0; i < count; ++i) {
            if (fds[size_t(i) + 1].revents & (POLLIN | POLLHUP | POLLERR))
                mosquitto_loop_read(clients[size_t(i)], 1);
            if (fds[size_t(i) + 1].revents & POLLOUT)
                mosquitto_loop_write(clients[size_t(i)], 1);
        }
        if (TBootClock::NowNs() - lastMiscNs > 1000000000) {
            lastMiscNs = TBootClock::NowNs();
            for (mosquitto *client : clients)
                mosquitto_loop_misc(client);
        }
        if (!ready && subscribers.subscribed == count) {
            ready = true;
            std::printf("ready\n");
            std::fflush(stdout);
        }
    }
    for (mosquitto *client : clients) {
        mosquitto_disconnect(client);
        mosquitto_destroy(client);
    }
    mosquitto_lib_cleanup();
    return 0;
}

// ---- The publisher's process -------------------------------------------------------

double CpuMs()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return (double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3)
           + (double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
}

// A state like the program's, padded to about 300 bytes.
QByteArray State(int seq, qint64 sentNs)
{
    QByteArray state = QByteArrayLiteral("{\"seq\":") + QByteArray::number(seq)
                       + ",\"sentNs\":" + QByteArray::number(sentNs)
                       + ",\"state\":\"running\",\"elapsed\":\"00:12:34\",\"room\":\"Hall B\","
                         "\"next\":{\"at\":\"10:15:00\",\"in\":\"00:02:26\",\"text\":\"The exam ends in fifteen "
                         "minutes. Please check your name is on every sheet.\"},\"missed\":0,\"pad\":\"";
    state += QByteArray(std::max<qsizetype>(0, 298 - state.size()), 'x');
    state += "\"}";
    return state;
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const size_t rank = size_t(std::ceil(p * double(values.size())));
    return values[std::min(values.size() - 1, rank == 0 ? 0 : rank - 1)];
}

struct TRunFigures
{
    std::vector<double> latenessMs;
    std::vector<double> publishUs;
    std::vector<double> delayMs;  // tick to the last subscriber, for each state all of them got
    double cpuMs = 0;
    double rssBeforeMb = 0;
    double rssAfterMb = 0;
    double peakMb = 0;
    double brokerMb = 0;
    bool connected = true;
};

// `ticks` ticks of the program's clock; each builds a state and, with a publisher, hands it
// over. The run goes on 1.5 s after the last tick for the last deliveries.
void Tick(QCoreApplication &app, int ticks, TMqttPublisher *publisher, std::map<int, qint64> &sentNs,
          TRunFigures &figures)
{
    TDriftFreeTimer timer(1000);
    qint64 startNs = 0;
    int n = 0;
    timer.SetTickHandler([&] {
        const qint64 now = TBootClock::NowNs();
        ++n;
        figures.latenessMs.push_back(double(now - startNs - qint64(n) * 1000000000) / 1e6);
        const QByteArray state = State(n, now);
        if (publisher) {
            sentNs[n] = now;
            const qint64 before = TBootClock::NowNs();
            publisher->Publish(state);
            figures.publishUs.push_back(double(TBootClock::NowNs() - before) / 1e3);
        }
        if (n == ticks) {
            timer.Stop();
            QTimer::singleShot(1500, &app, &QCoreApplication::quit);
        }
    });
    const double cpuBefore = CpuMs();
    startNs = TBootClock::NowNs();
    timer.Start();
    app.exec();
    figures.cpuMs = CpuMs() - cpuBefore;
}

bool WaitFor(QCoreApplication &app, int ms, const std::function<bool()> &done)
{
    const qint64 until = TBootClock::NowNs() + qint64(ms) * 1000000;
    while (!done() && TBootClock::NowNs() < until) {
        app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return done();
}

TRunFigures RunWithPublisher(QCoreApplication &app, const TTestBroker &broker, int subscriberCount, int ticks,
                             QTextStream &out)
{
    TRunFigures figures;
    TBrokerSettings settings;
    settings.Enabled = true;
    settings.Host = QStringLiteral("127.0.0.1");
    settings.Port = broker.Port();
    settings.Room = QStringLiteral("bench-%1").arg(subscriberCount);

    std::map<int, qint64> sentNs;
    std::map<int, qint64> lastNs;
    QProcess subscribers;
    QByteArray pending;
    bool ready = subscriberCount == 0;
    if (subscriberCount > 0) {
        QObject::connect(&subscribers, &QProcess::readyReadStandardOutput, [&] {
            pending += subscribers.readAllStandardOutput();
            for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
                const QList<QByteArray> words = pending.left(end).split(' ');
                pending.remove(0, end + 1);
                if (words.value(0) == "ready")
                    ready = true;
                else if (words.value(0) == "got" && words.size() == 3)
                    lastNs[words[1].toInt()] = words[2].toLongLong();
            }
        });
        subscribers.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        subscribers.start(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--subscribers"), QString::number(subscriberCount),
                           QString::number(broker.Port()), settings.Topic()});
        if (!WaitFor(app, 60000, [&] { return ready; })) {
            out << "  the subscribers did not come up\n";
            figures.connected = false;
            return figures;
        }
    }

    TProcessMemory::ResetPeak();
    figures.rssBeforeMb = TProcessMemory::ResidentMb();
    TMqttPublisher publisher;
    publisher.Start(settings, QString());
    if (!WaitFor(app, 10000, [&] { return publisher.Status() == TMqttPublisher::TStatus::Connected; })) {
        out << "  the publisher did not connect\n";
        figures.connected = false;
        return figures;
    }
    Tick(app, ticks, &publisher, sentNs, figures);
    figures.rssAfterMb = TProcessMemory::ResidentMb();
    figures.peakMb = TProcessMemory::PeakMb();
    figures.brokerMb = TProcessMemory::ResidentMb(broker.ProcessId());
    publisher.Stop();

    for (const auto &[seq, ns] : lastNs)
        if (sentNs.count(seq))
            figures.delayMs.push_back(double(ns - sentNs[seq]) / 1e6);
    if (subscriberCount > 0) {
        subscribers.closeWriteChannel();
        if (!subscribers.waitForFinished(10000))
            subscribers.kill();
    }
    return figures;
}

QString Ms(double ms)
{
    return QString::number(ms, 'f', 3);
}

void ReportTicks(QTextStream &out, const TRunFigures &figures)
{
    out << QStringLiteral("  tick lateness ms: median %1, p99 %2, max %3\n")
               .arg(Ms(Percentile(figures.latenessMs, 0.5)), Ms(Percentile(figures.latenessMs, 0.99)),
                    Ms(Percentile(figures.latenessMs, 1.0)));
}

}  // namespace

int main(int argc, char *argv[])
{
    if (argc >= 5 && std::strcmp(argv[1], "--subscribers") == 0)
        return RunSubscribers(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);

    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int ticks = argc > 1 ? std::max(3, QString::fromLocal8Bit(argv[1]).toInt()) : 30;
    std::vector<int> counts;
    for (const QString &count :
         (argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("0,50,500")).split(QLatin1Char(',')))
        counts.push_back(count.toInt());

    if (TTestBroker::Program().isEmpty()) {
        out << "mosquitto is not installed\n";
        return 1;
    }
    TTestBroker broker;
    if (!broker.Start()) {
        out << "the broker did not start: " << broker.Error() << "\n";
        return 1;
    }

    const double baselineRssMb = TProcessMemory::ResidentMb();
    std::map<int, qint64> unused;
    TRunFigures baseline;
    Tick(app, ticks, nullptr, unused, baseline);
    out << QStringLiteral("without the publisher, %1 ticks:\n").arg(ticks);
    ReportTicks(out, baseline);
    out << QStringLiteral("  CPU %1 ms (%2 ms a tick), resident %3 MB\n")
               .arg(baseline.cpuMs, 0, 'f', 1)
               .arg(baseline.cpuMs / ticks, 0, 'f', 3)
               .arg(baselineRssMb, 0, 'f', 1);
    out.flush();

    bool delayMet = true;
    bool tickMet = true;
    bool memoryMet = true;
    double largestMoreMb = 0;
    for (const int count : counts) {
        out << QStringLiteral("with the publisher, %1 subscribers, %2 ticks:\n").arg(count).arg(ticks);
        out.flush();
        const TRunFigures figures = RunWithPublisher(app, broker, count, ticks, out);
        if (!figures.connected) {
            delayMet = tickMet = memoryMet = false;
            continue;
        }
        if (count > 0) {
            out << QStringLiteral("  tick to the last subscriber ms: median %1, p99 %2, max %3 (%4 of %5 states "
                                  "reached all)\n")
                       .arg(Ms(Percentile(figures.delayMs, 0.5)), Ms(Percentile(figures.delayMs, 0.99)),
                            Ms(Percentile(figures.delayMs, 1.0)))
                       .arg(figures.delayMs.size())
                       .arg(ticks);
            delayMet =
                delayMet && int(figures.delayMs.size()) == ticks && Percentile(figures.delayMs, 0.99) < P99GoalMs;
        }
        ReportTicks(out, figures);
        const double moved = Percentile(figures.latenessMs, 0.99) - Percentile(baseline.latenessMs, 0.99);
        const double movedMedian = Percentile(figures.latenessMs, 0.5) - Percentile(baseline.latenessMs, 0.5);
        out << QStringLiteral("  tick moved by the publisher ms: median %1, p99 %2\n").arg(Ms(movedMedian), Ms(moved));
        tickMet = tickMet && std::abs(moved) < TickMoveGoalMs && std::abs(movedMedian) < TickMoveGoalMs;
        out << QStringLiteral("  Publish call us: median %1, max %2\n")
                   .arg(Percentile(figures.publishUs, 0.5), 0, 'f', 1)
                   .arg(Percentile(figures.publishUs, 1.0), 0, 'f', 1);
        const double moreMb = figures.rssAfterMb - baselineRssMb;
        largestMoreMb = std::max(largestMoreMb, moreMb);
        out << QStringLiteral("  CPU %1 ms (%2 ms a tick; %3 ms a tick more than without)\n")
                   .arg(figures.cpuMs, 0, 'f', 1)
                   .arg(figures.cpuMs / ticks, 0, 'f', 3)
                   .arg((figures.cpuMs - baseline.cpuMs) / ticks, 0, 'f', 3);
        out << QStringLiteral("  resident %1 MB at the start, %2 MB at the end, peak %3 MB (%4 MB more than "
                              "without); broker %5 MB\n")
                   .arg(figures.rssBeforeMb, 0, 'f', 1)
                   .arg(figures.rssAfterMb, 0, 'f', 1)
                   .arg(figures.peakMb, 0, 'f', 1)
                   .arg(moreMb, 0, 'f', 1)
                   .arg(figures.brokerMb, 0, 'f', 1);
        if (count >= 500)
            memoryMet = memoryMet && moreMb < MemoryGoalMb;
        out.flush();
    }

    out << QStringLiteral("goals: p99 tick to last subscriber under %1 ms: %2; tick moved under %3 ms: %4; "
                          "under %5 MB more memory at 500 subscribers: %6 (largest %7 MB)\n")
               .arg(P99GoalMs)
               .arg(delayMet ? "met" : "NOT met")
               .arg(TickMoveGoalMs)
               .arg(tickMet ? "met" : "NOT met")
               .arg(MemoryGoalMb)
               .arg(memoryMet ? "met" : "NOT met")
               .arg(largestMoreMb, 0, 'f', 1);
    return 0;
}
