#include "SanitizerExit.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

namespace {

// Whether a thread Qt started is still there: Qt names its threads after their object or
// class (QXcbEventQueue, QDBusConnection..., Thread (pooled)).
bool QtThreadsLeft()
{
    DIR *tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return false;
    // Plain system calls: Qt's own statics are gone by now.
    const std::string self = std::to_string(::getpid());
    bool found = false;
    while (const dirent *entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.' || self == entry->d_name)
            continue;
        const std::string path = std::string("/proc/self/task/") + entry->d_name + "/comm";
        const int comm = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (comm < 0)
            continue;  // it has just ended
        char name[32] = {};
        const ssize_t length = ::read(comm, name, sizeof name - 1);
        ::close(comm);
        const std::string_view shown(name, length > 0 ? size_t(length) : 0);
        if (shown.starts_with('Q') || shown.starts_with("Thread (pooled)"))
            found = true;
    }
    ::closedir(tasks);
    return found;
}

// The leak checker of the sanitised build looks at the heap when the process exits. Qt's
// own worker threads (the D-Bus connection, the proxy resolver, the thread pool, the X
// event reader) are stopped on the way out and waited for only until their work is done:
// each frees its thread data a moment later, as the thread itself ends. A check in that
// moment counts the data as lost. This runs after Qt's exit code and before the check,
// and waits (a second at most) until those threads are gone.
void WaitForQtThreads()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (QtThreadsLeft() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

}  // namespace

void SanitizerExit::WaitForQtThreadsAtExit()
{
    std::atexit(WaitForQtThreads);
}

#else

void SanitizerExit::WaitForQtThreadsAtExit() {}

#endif
