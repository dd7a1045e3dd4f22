#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cmath>

// The ranges of an announcement's rate and volume, and the one law that turns a rate into
// a length, for every layer that speaks: the engine clamps what the list holds, the voice
// clamps again what it is handed, and each synthesiser family maps the length factor onto
// its own controls (its measured tables stay with it). Plain functions of their
// arguments: any thread may call them, and none blocks.
namespace TSpeechRange {
// Rate -10..10, 0 being the voice's normal speed.
constexpr int MinRate = -10;
constexpr int MaxRate = 10;
// Volume 0..100, a percentage of the voice's full level.
constexpr int MinVolume = 0;
constexpr int MaxVolume = 100;

constexpr int ClampRate(int rate)
{
    return std::clamp(rate, MinRate, MaxRate);
}

constexpr int ClampVolume(int volume)
{
    return std::clamp(volume, MinVolume, MaxVolume);
}

// How many times as long a text lasts at `rate` (clamped) as at rate 0: 2.5^(-rate/10),
// 2.5 at -10 and 0.4 at +10, each step about 9.6% faster than the one below.
inline double LengthFactor(int rate)
{
    return std::pow(2.5, -ClampRate(rate) / 10.0);
}
}  // namespace TSpeechRange
