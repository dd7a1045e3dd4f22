// Start-up to the first shown window: the real program against a minimal Qt Widgets
// window, each launched N times under a private Xvfb (no window manager, no network).
// A run is timed from the launch until a viewable top-level window with the program's
// title exists, polled every 5 ms over one X connection; then the process is killed.
//
// Usage: bench_startup [runs]   (default 10; one untimed warm-up run of each comes first)

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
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

using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

xcb_atom_t Atom(xcb_connection_t *c, const char *name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr), &free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Whether a viewable child of the root carries this title (_NET_WM_NAME or WM_NAME).
bool TitledWindowShown(xcb_connection_t *c, xcb_window_t root, xcb_atom_t netWmName, const QByteArray &title)
{
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), &free);
    if (!tree)
        return false;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());

    // Send every request first, then collect: one round trip per poll.
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    std::vector<xcb_get_property_cookie_t> netNames, names;
    for (int i = 0; i < count; ++i) {
        attributes.push_back(xcb_get_window_attributes(c, children[i]));
        netNames.push_back(xcb_get_property(c, 0, children[i], netWmName, XCB_GET_PROPERTY_TYPE_ANY, 0, 64));
        names.push_back(xcb_get_property(c, 0, children[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 64));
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

bool WaitFor(bool shown, xcb_connection_t *c, xcb_window_t root, xcb_atom_t netWmName, const QByteArray &title)
{
    QDeadlineTimer deadline(RunTimeoutMs);
    while (TitledWindowShown(c, root, netWmName, title) != shown) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(PollMs);
    }
    return true;
}

// One launch: milliseconds to the shown window, or nothing when it never showed.
std::optional<double> TimeOneStart(const Candidate &candidate, const QProcessEnvironment &env, xcb_connection_t *c,
                                   xcb_window_t root, xcb_atom_t netWmName, const QString &lockFile)
{
    QProcess process;
    DiesWithParent(process);
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());

    QElapsedTimer clock;
    clock.start();
    process.start(candidate.program, QStringList());
    const bool shown = WaitFor(true, c, root, netWmName, candidate.title);
    const double ms = double(clock.nsecsElapsed()) / 1e6;

    process.kill();
    process.waitForFinished(5000);
    WaitFor(false, c, root, netWmName, candidate.title);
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
}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;

    QTemporaryDir runtimeDir;  // the program's single-instance lock goes here
    if (!runtimeDir.isValid()) {
        std::fprintf(stderr, "no temporary directory\n");
        return 1;
    }
    QFile::setPermissions(runtimeDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess xserver;
    DiesWithParent(xserver);
    xserver.setStandardErrorFile(QProcess::nullDevice());
    xserver.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    xserver.waitForStarted();
    QByteArray number;
    QDeadlineTimer deadline(15000);
    while (!number.contains('\n') && !deadline.hasExpired() && xserver.state() == QProcess::Running) {
        xserver.waitForReadyRead(200);
        number += xserver.readAllStandardOutput();
    }
    if (!number.contains('\n')) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    const QByteArray display = ':' + number.trimmed();

    const int exitCode = [&] {
        Connection connection(xcb_connect(display.constData(), nullptr), &xcb_disconnect);
        xcb_connection_t *c = connection.get();
        if (xcb_connection_has_error(c)) {
            std::fprintf(stderr, "cannot reach Xvfb at %s\n", display.constData());
            return 1;
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const xcb_atom_t netWmName = Atom(c, "_NET_WM_NAME");

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // This machine has no session bus: without one, Qt's accessibility bridge can
        // block start-up waiting for a bus that never answers.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.path());
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        const QString lockFile = QDir(runtimeDir.path()).filePath(QStringLiteral("VoxtideMutex.lock"));

        Candidate minimal{"minimal Qt window", QStringLiteral(MINIMAL_PROGRAM), "Startup minimal window", {}};
        Candidate voxtide{"voxtide", QStringLiteral(VOXTIDE_PROGRAM), "Voxtide ver 1.1.0", {}};

        // Alternate the two so that any drift of the machine hits both alike.
        for (int run = -1; run < runs; ++run) {
            for (Candidate *candidate : {&minimal, &voxtide}) {
                const auto ms = TimeOneStart(*candidate, env, c, root, netWmName, lockFile);
                if (!ms) {
                    std::fprintf(stderr, "%s showed no window within %d ms\n", candidate->name, RunTimeoutMs);
                    return 1;
                }
                if (run >= 0)
                    candidate->ms.push_back(*ms);
            }
        }

        std::printf("start-up to the first shown window, %d runs each (Xvfb %s, poll %d ms)\n", runs,
                    display.constData(), PollMs);
        for (const Candidate *candidate : {&minimal, &voxtide}) {
            const auto [lo, hi] = std::minmax_element(candidate->ms.begin(), candidate->ms.end());
            std::printf("  %-18s median %7.1f ms   min %7.1f ms   max %7.1f ms\n", candidate->name,
                        Median(candidate->ms), *lo, *hi);
        }
        std::printf("  ratio voxtide / minimal: %.2fx (target: within 1.5x)\n",
                    Median(voxtide.ms) / Median(minimal.ms));
        return 0;
    }();

    xserver.terminate();
    if (!xserver.waitForFinished(3000)) {
        xserver.kill();
        xserver.waitForFinished(3000);
    }
    return exitCode;
}
