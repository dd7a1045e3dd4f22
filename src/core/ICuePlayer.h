#pragma once

#include <QByteArray>

// Plays a complete RIFF WAVE image from memory, asynchronously, cutting off any cue
// that is still sounding. An image it cannot use plays nothing.
// Called on the window's thread; Play returns at once and never waits for the sound.
class ICuePlayer
{
public:
    virtual ~ICuePlayer() = default;
    virtual void Play(const QByteArray &wavImage) = 0;
    // Plays it as Play does, its first sample placed to sound inMs from now (> 0). True
    // when the player places it so; false when it cannot place sound, and plays it at once.
    virtual bool PlayAt(const QByteArray &wavImage, int inMs)
    {
        Q_UNUSED(inMs);
        Play(wavImage);
        return false;
    }
};
