#include "TDriftFreeTimer.h"

TDriftFreeTimer::TDriftFreeTimer(int intervalMs, QObject *parent)
    : QObject(parent)
    , interval(intervalMs)
{
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &TDriftFreeTimer::OnTimeout);
}

void TDriftFreeTimer::SetTickHandler(std::function<void()> handler)
{
    onTick = std::move(handler);
}

void TDriftFreeTimer::Start()
{
    ++generation;
    active = true;
    clock.start();
    nextDueMs = interval;
    ScheduleNext();
}

void TDriftFreeTimer::Align(int msToNextTick)
{
    if (!active)
        return;
    nextDueMs = clock.elapsed() + qMax(0, msToNextTick);
    ScheduleNext();
}

void TDriftFreeTimer::Stop()
{
    ++generation;
    active = false;
    timer.stop();
}

void TDriftFreeTimer::ScheduleNext()
{
    const qint64 wait = nextDueMs - clock.elapsed();
    timer.start(static_cast<int>(qMax<qint64>(0, wait)));
}

void TDriftFreeTimer::OnTimeout()
{
    if (!active)
        return;
    const quint64 tickGeneration = generation;
    const qint64 now = clock.elapsed();
    // A tick a whole interval late or more starts a new grid from now.
    if (now - nextDueMs >= interval)
        nextDueMs = now;
    nextDueMs += interval;
    if (onTick)
        onTick();
    // The handler may have stopped or restarted the timer.
    if (active && generation == tickGeneration)
        ScheduleNext();
}
