#include "TDriftFreeTimer.h"

#include <QSocketNotifier>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "core/TBootClock.h"

namespace {

constexpr qint64 NsPerMs = 1'000'000;
// The time slice asked for the ticking thread (the kernel's least).
constexpr quint64 ShortSliceNs = 100'000;

// Asks the kernel for a short time slice for the calling thread, in its ordinary
// scheduling class and at its nice level. On a busy machine the scheduler lets a
// woken thread wait until the running one has used its slice (some milliseconds);
// a thread with a short slice is run on waking. The thread is then also preempted
// sooner when it runs long, which a window's thread, mostly waiting, does not mind.
// Kernels before 6.12 ignore the slice; a refusal changes nothing.
void AskForShortSlice()
{
    // The kernel's struct sched_attr (linux/sched/types.h clashes with glibc's sched.h).
    struct
    {
        std::uint32_t size;
        std::uint32_t sched_policy;
        std::uint64_t sched_flags;
        std::int32_t sched_nice;
        std::uint32_t sched_priority;
        std::uint64_t sched_runtime;
        std::uint64_t sched_deadline;
        std::uint64_t sched_period;
    } attr{};
    attr.size = sizeof attr;
    attr.sched_policy = SCHED_OTHER;
    attr.sched_nice = ::getpriority(PRIO_PROCESS, 0);
    attr.sched_runtime = ShortSliceNs;
    ::syscall(SYS_sched_setattr, 0, &attr, 0u);
}

}  // namespace

TDriftFreeTimer::TDriftFreeTimer(int intervalMs, QObject *parent)
    : QObject(parent)
    , interval(intervalMs)
{
    AskForShortSlice();
    timerFd = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timerFd >= 0) {
        wake = new QSocketNotifier(timerFd, QSocketNotifier::Read, this);
        connect(wake, &QSocketNotifier::activated, this, &TDriftFreeTimer::OnWake);
    } else {
        qWarning("TDriftFreeTimer: no timerfd (errno %d); the ticks keep to the millisecond", errno);
    }
    fallback.setSingleShot(true);
    fallback.setTimerType(Qt::PreciseTimer);
    connect(&fallback, &QTimer::timeout, this, &TDriftFreeTimer::OnWake);
}

TDriftFreeTimer::~TDriftFreeTimer()
{
    if (timerFd >= 0) {
        delete wake;
        ::close(timerFd);
    }
}

void TDriftFreeTimer::SetTickHandler(std::function<void()> handler)
{
    onTick = std::move(handler);
}

void TDriftFreeTimer::Start()
{
    ++generation;
    active = true;
    nextDueNs = TBootClock::NowNs() + qint64(interval) * NsPerMs;
    ScheduleNext();
}

void TDriftFreeTimer::Align(int msToNextTick)
{
    if (!active)
        return;
    nextDueNs = TBootClock::NowNs() + qMax(0, msToNextTick) * NsPerMs;
    ScheduleNext();
}

void TDriftFreeTimer::Stop()
{
    ++generation;
    active = false;
    Disarm();
}

void TDriftFreeTimer::Disarm()
{
    if (timerFd >= 0) {
        // Setting the timer also clears an expiry that has not been read yet, so a tick
        // that fell due before Stop never arrives after it.
        const itimerspec off{};
        ::timerfd_settime(timerFd, TFD_TIMER_ABSTIME, &off, nullptr);
    }
    fallback.stop();
}

void TDriftFreeTimer::ScheduleNext()
{
    if (timerFd >= 0) {
        // An absolute expiry of zero would disarm the timer: a moment already passed
        // is given as one nanosecond after the clock's start, which fires at once.
        itimerspec at{};
        at.it_value.tv_sec = time_t(nextDueNs / 1'000'000'000);
        at.it_value.tv_nsec = long(nextDueNs % 1'000'000'000);
        if (at.it_value.tv_sec == 0 && at.it_value.tv_nsec == 0)
            at.it_value.tv_nsec = 1;
        if (::timerfd_settime(timerFd, TFD_TIMER_ABSTIME, &at, nullptr) == 0)
            return;
        qWarning("TDriftFreeTimer: timerfd_settime failed (errno %d); the ticks keep to the millisecond", errno);
        delete wake;
        wake = nullptr;
        ::close(timerFd);
        timerFd = -1;
    }
    const qint64 waitNs = nextDueNs - TBootClock::NowNs();
    // Rounded up: the fallback never wakes before the tick's moment.
    fallback.start(int(qMax<qint64>(0, (waitNs + NsPerMs - 1) / NsPerMs)));
}

void TDriftFreeTimer::OnWake()
{
    if (timerFd >= 0) {
        std::uint64_t expirations = 0;
        if (::read(timerFd, &expirations, sizeof expirations) != sizeof expirations)
            return;  // nothing due: the timer was set again after it fell due
    }
    if (!active)
        return;
    const quint64 tickGeneration = generation;
    const qint64 now = TBootClock::NowNs();
    // A tick a whole interval late or more starts a new grid from now.
    if (now - nextDueNs >= qint64(interval) * NsPerMs)
        nextDueNs = now;
    nextDueNs += qint64(interval) * NsPerMs;
    if (onTick)
        onTick();
    // The handler may have stopped or restarted the timer.
    if (active && generation == tickGeneration)
        ScheduleNext();
}
