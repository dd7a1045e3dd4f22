#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

#include "core/IPlaybackClock.h"

class QSocketNotifier;

// A repeating timer whose ticks keep to a fixed grid: tick n comes n intervals after
// Start, so small lateness of one tick is not carried into the next. A stall of a
// whole interval or more is not caught up with a burst of ticks: the grid starts
// again from the late tick, so the clock only runs late, never skips or repeats.
//
// The grid is kept in nanoseconds on the boot clock (CLOCK_BOOTTIME, as TBootClock),
// and each tick is woken by a timerfd set to the tick's absolute moment on that clock,
// watched by a socket notifier: the kernel's timer wakes the thread within microseconds,
// where a millisecond timer of the event loop rounds every wait up to the next
// millisecond. Where no timerfd can be made, a precise QTimer wakes the tick instead.
// Making the timer asks the kernel for a short time slice for its thread, so that on a
// busy machine the woken thread is run at once rather than after a running one's slice.
//
// Owns the timerfd and its notifier. Lives on the thread that makes it (the window's)
// and ticks there; every function is called on that thread, and nothing blocks.
class TDriftFreeTimer : public QObject, public IPlaybackClock
{
    Q_OBJECT

public:
    explicit TDriftFreeTimer(int intervalMs = 1000, QObject *parent = nullptr);
    ~TDriftFreeTimer() override;

    void Start() override;
    void Stop() override;
    bool IsActive() const override { return active; }
    void SetTickHandler(std::function<void()> handler) override;
    void Align(int msToNextTick) override;

    int IntervalMs() const { return interval; }

private:
    void OnWake();
    void ScheduleNext();
    void Disarm();

    int timerFd = -1;
    QSocketNotifier *wake = nullptr;  // on timerFd; null when the fallback timer is used
    QTimer fallback;
    std::function<void()> onTick;
    qint64 nextDueNs = 0;  // on the boot clock
    int interval;
    bool active = false;
    quint64 generation = 0;
};
