#pragma once

#include <sys/resource.h>

#include <csignal>

// Caps the size of files this process may write, like a nearly full disk; writes past
// the cap fail with EFBIG instead of raising SIGXFSZ. The old limit comes back with the
// object's end.
class TFileSizeCap
{
public:
    explicit TFileSizeCap(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old);
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit cap = old;
        cap.rlim_cur = bytes;
        ok = setrlimit(RLIMIT_FSIZE, &cap) == 0;
    }
    ~TFileSizeCap()
    {
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
    TFileSizeCap(const TFileSizeCap &) = delete;
    TFileSizeCap &operator=(const TFileSizeCap &) = delete;

    bool ok = false;

private:
    rlimit old{};
    void (*oldHandler)(int) = nullptr;
};
