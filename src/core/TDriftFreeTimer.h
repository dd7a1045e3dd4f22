#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include "core/IPlaybackClock.h"

// A repeating timer whose ticks keep to a fixed grid: tick n comes n intervals after
// Start, so small lateness of one tick is not carried into the next. A stall of a
// whole interval or more is not caught up with a burst of ticks: the grid starts
// again from the late tick, so the clock only runs late, never skips or repeats.
// Lives on the window's thread and ticks there; nothing blocks.
class TDriftFreeTimer : public QObject, public IPlaybackClock
{
    Q_OBJECT

public:
    explicit TDriftFreeTimer(int intervalMs = 1000, QObject *parent = nullptr);

    void Start() override;
    void Stop() override;
    bool IsActive() const override { return active; }
    void SetTickHandler(std::function<void()> handler) override;
    void Align(int msToNextTick) override;

    int IntervalMs() const { return interval; }

private:
    void OnTimeout();
    void ScheduleNext();

    QTimer timer;
    QElapsedTimer clock;
    std::function<void()> onTick;
    qint64 nextDueMs = 0;  // on `clock`
    int interval;
    bool active = false;
    quint64 generation = 0;
};
