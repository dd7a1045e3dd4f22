// Start-up to the first shown window, as users start the program: the real program with a
// list of a dozen events against a minimal Qt Widgets window, each launched N times,
// interleaved, on a private desktop with a window manager (Xvfb and openbox) and a session
// bus of its own (dbus-daemon). A run is timed from the launch until the window manager
// lists a viewable window with the program's title, polled every 5 ms over one X
// connection; then the process is killed.
//
// Usage: bench_startup [runs]   (default 10; one untimed warm-up run of each comes first)
// VOXTIDE_BENCH_PROGRAM runs another build of the program (its Flite module beside it).

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <sys/prctl.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "TDesktopSession.h"
#include "TInstalledCopy.h"
#include "TWindowLayout.h"

namespace {
constexpr int PollMs = 5;
constexpr int RunTimeoutMs = 30000;

struct Candidate
{
    const char *name;
    QString program;
    QByteArray title;
    std::vector<double> ms;
};

// A child that outlives the benchmark by accident is killed with it.
void DiesWithParent(QProcess &process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

struct Atoms
{
    xcb_atom_t netWmName;
    xcb_atom_t clientList;
};

using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

xcb_atom_t Atom(xcb_connection_t *c, const char *name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr), &free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Whether a window the window manager manages (_NET_CLIENT_LIST) is viewable and carries
// this title (_NET_WM_NAME or WM_NAME). The program's window is a child of the manager's
// frame, so it is viewable once both are mapped.
bool TitledWindowShown(xcb_connection_t *c, xcb_window_t root, const Atoms &atoms, const QByteArray &title)
{
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> list(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, atoms.clientList, XCB_ATOM_WINDOW, 0, 1024), nullptr),
        &free);
    if (!list)
        return false;
    const auto *clients = static_cast<const xcb_window_t *>(xcb_get_property_value(list.get()));
    const int count = xcb_get_property_value_length(list.get()) / int(sizeof(xcb_window_t));

    // Send every request first, then collect: one round trip per poll.
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    std::vector<xcb_get_property_cookie_t> netNames, names;
    for (int i = 0; i < count; ++i) {
        attributes.push_back(xcb_get_window_attributes(c, clients[i]));
        netNames.push_back(xcb_get_property(c, 0, clients[i], atoms.netWmName, XCB_GET_PROPERTY_TYPE_ANY, 0, 64));
        names.push_back(xcb_get_property(c, 0, clients[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 64));
    }
    bool found = false;
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attr(
            xcb_get_window_attributes_reply(c, attributes[i], nullptr), &free);
        for (auto cookie : {netNames[i], names[i]}) {
            std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> prop(xcb_get_property_reply(c, cookie, nullptr),
                                                                            &free);
            if (found || !attr || attr->map_state != XCB_MAP_STATE_VIEWABLE || !prop)
                continue;
            const QByteArray value(static_cast<const char *>(xcb_get_property_value(prop.get())),
                                   xcb_get_property_value_length(prop.get()));
            found = value == title;
        }
    }
    return found;
}

bool WaitFor(bool shown, xcb_connection_t *c, xcb_window_t root, const Atoms &atoms, const QByteArray &title)
{
    QDeadlineTimer deadline(RunTimeoutMs);
    while (TitledWindowShown(c, root, atoms, title) != shown) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(PollMs);
    }
    return true;
}

// One launch: milliseconds to the shown window, or nothing when it never showed.
std::optional<double> TimeOneStart(const Candidate &candidate, const QProcessEnvironment &env, xcb_connection_t *c,
                                   xcb_window_t root, const Atoms &atoms, const QString &lockFile)
{
    QProcess process;
    DiesWithParent(process);
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());

    QElapsedTimer clock;
    clock.start();
    process.start(candidate.program, QStringList());
    const bool shown = WaitFor(true, c, root, atoms, candidate.title);
    const double ms = double(clock.nsecsElapsed()) / 1e6;

    process.kill();
    process.waitForFinished(5000);
    WaitFor(false, c, root, atoms, candidate.title);
    QFile::remove(lockFile);  // a killed holder leaves it; every run starts clean
    if (!shown)
        return std::nullopt;
    return ms;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The session bus of a desktop, started for the benchmark; its address, or empty.
QString StartSessionBus(QProcess &bus)
{
    DiesWithParent(bus);
    bus.setStandardErrorFile(QProcess::nullDevice());
    bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    QByteArray address;
    QDeadlineTimer deadline(15000);
    while (!address.contains('\n') && !deadline.hasExpired() && bus.state() != QProcess::NotRunning) {
        bus.waitForReadyRead(200);
        address += bus.readAllStandardOutput();
    }
    return QString::fromLocal8Bit(address.trimmed());
}

// A list of a dozen events, as an exam's announcements.
QByteArray DozenEvents()
{
    QByteArray list = "\xEF\xBB\xBF"
                      "Enabled,TimeSec,Text,Volume,Rate\r\n";
    for (int i = 1; i <= 12; ++i)
        list += "1," + QByteArray::number(i * 300) + ",\"Announcement " + QByteArray::number(i)
                + ": please check your answer sheet.\",100,0\r\n";
    return list;
}
}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;

    TDesktopSession desktop;
    QString error;
    if (!desktop.Start(&error)) {
        std::fprintf(stderr, "no desktop: %s\n", qPrintable(error));
        return 1;
    }
    QProcess sessionBus;
    const QString busAddress = StartSessionBus(sessionBus);
    if (busAddress.isEmpty()) {
        std::fprintf(stderr, "the session bus did not start\n");
        return 1;
    }
    // The program as installed, with its default list beside it.
    TInstalledCopy installed(qEnvironmentVariable("VOXTIDE_BENCH_PROGRAM", QStringLiteral(VOXTIDE_PROGRAM)),
                             QStringLiteral(VOXTIDE_LANG_DIR));
    installed.WriteDefault(DozenEvents());

    QProcessEnvironment env = desktop.Environment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    const QProcessEnvironment english = TWindowLayout::English();
    for (const QString &name : english.keys())
        env.insert(name, english.value(name));
    const QByteArray display = env.value(QStringLiteral("DISPLAY")).toLocal8Bit();

    const int exitCode = [&] {
        Connection connection(xcb_connect(display.constData(), nullptr), &xcb_disconnect);
        xcb_connection_t *c = connection.get();
        if (xcb_connection_has_error(c)) {
            std::fprintf(stderr, "cannot reach the display %s\n", display.constData());
            return 1;
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const Atoms atoms{Atom(c, "_NET_WM_NAME"), Atom(c, "_NET_CLIENT_LIST")};
        const QString lockFile = QDir(desktop.RuntimeDir()).filePath(QStringLiteral("VoxtideMutex.lock"));

        Candidate minimal{"minimal Qt window", QStringLiteral(MINIMAL_PROGRAM), "Startup minimal window", {}};
        Candidate voxtide{"voxtide", installed.program, "Voxtide ver 1.1.0", {}};

        // Alternate the two so that any drift of the machine hits both alike.
        for (int run = -1; run < runs; ++run) {
            for (Candidate *candidate : {&minimal, &voxtide}) {
                const auto ms = TimeOneStart(*candidate, env, c, root, atoms, lockFile);
                if (!ms) {
                    std::fprintf(stderr, "%s showed no window within %d ms\n", candidate->name, RunTimeoutMs);
                    return 1;
                }
                if (run >= 0)
                    candidate->ms.push_back(*ms);
            }
        }

        std::printf("start-up to the first shown window, %d runs each (Xvfb %s with openbox and a session bus, "
                    "12 events, poll %d ms)\n",
                    runs, display.constData(), PollMs);
        for (const Candidate *candidate : {&minimal, &voxtide}) {
            const auto [lo, hi] = std::minmax_element(candidate->ms.begin(), candidate->ms.end());
            std::printf("  %-18s median %7.1f ms   min %7.1f ms   max %7.1f ms\n", candidate->name,
                        Median(candidate->ms), *lo, *hi);
        }
        std::printf("  ratio voxtide / minimal: %.2fx (target: within 1.3x)\n",
                    Median(voxtide.ms) / Median(minimal.ms));
        return 0;
    }();

    TDesktopSession::End(sessionBus);
    return exitCode;
}
