#pragma once

#include <functional>
#include <optional>

#include "core/IPlaybackClock.h"
#include "core/IPlaybackView.h"

// A playback engine's window and clock for tests that drive its ticks themselves: the
// view shows nothing, and the clock never ticks on its own.
class TSilentPlaybackView : public IPlaybackView
{
public:
    void ShowPlayState(TPlayState) override {}
    void ShowClock(qint32) override {}
    void ShowNextIn(std::optional<qint32>) override {}
    void SetEditingEnabled(bool) override {}
    void RefreshGrid() override {}
    void RepaintGrid() override {}
};

class TStillPlaybackClock : public IPlaybackClock
{
public:
    void Start() override {}
    void Stop() override {}
    bool IsActive() const override { return false; }
    void SetTickHandler(std::function<void()>) override {}
};
