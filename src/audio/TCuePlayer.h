#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <QVector>

#include <chrono>
#include <memory>
#include <optional>

#include "audio/IAudioOutput.h"
#include "core/ICuePlayer.h"

// Plays the sound cues through an audio output of their own. Each Play cuts off
// whatever cue is still sounding, then hands the new image's samples to the output and
// returns at once; what the output's short buffer cannot take yet is fed in by a timer
// while the event loop runs. PlayAt first places the cue in the output's stream
// (IAudioOutput::PlaceNext), by the same timer, so that its first sample sounds at the
// moment asked. An image that is not playable PCM WAVE plays nothing.
// Lives on the thread that creates it (the GUI thread); the output is thread-safe.
class TCuePlayer : public QObject, public ICuePlayer
{
public:
    explicit TCuePlayer(std::unique_ptr<IAudioOutput> output);
    ~TCuePlayer() override;

    TCuePlayer(const TCuePlayer &) = delete;
    TCuePlayer &operator=(const TCuePlayer &) = delete;

    void Play(const QByteArray &wavImage) override;
    bool PlayAt(const QByteArray &wavImage, int inMs) override;
    // Cuts off the cue now, if one is sounding.
    void Stop();
    // True from a successful Play until the cue has been played out or cut off.
    bool IsPlaying() const;

private:
    bool Begin(const QByteArray &wavImage);
    void Feed();

    std::unique_ptr<IAudioOutput> output;
    QVector<qint16> pending;  // samples of the cue not yet taken by the output
    qsizetype fed = 0;
    // While a cue is being placed: when its first sample is to sound, on the steady clock.
    std::optional<std::chrono::steady_clock::time_point> placeAt;
    QTimer feeder;
};
