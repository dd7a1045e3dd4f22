#pragma once

#include <QAudioFormat>
#include <QBuffer>
#include <QByteArray>

#include <memory>

#include "ICuePlayer.h"

class QAudioSink;
class TWaveImage;

// Plays the sound cues through Qt Multimedia on the default audio output. Each Play
// cuts off whatever cue is still sounding, then starts the new image and returns at
// once; the sink pulls the samples from memory while the event loop runs. An image that
// is not playable PCM WAVE, or a machine without an output device, gives silence.
// Lives on the GUI thread.
class TQtCuePlayer : public ICuePlayer
{
public:
    TQtCuePlayer();
    ~TQtCuePlayer() override;

    TQtCuePlayer(const TQtCuePlayer &) = delete;
    TQtCuePlayer &operator=(const TQtCuePlayer &) = delete;

    void Play(const QByteArray &wavImage) override;
    // Cuts off the cue now, if one is sounding.
    void Stop();
    // True from a successful Play until the cue has been played out or cut off.
    bool IsPlaying() const;

    // The QAudioFormat that carries the samples described by a parsed header.
    static QAudioFormat AudioFormatOf(const TWaveImage &wave);

private:
    // Declared before the sink so that the sink, which reads from the buffer, goes first.
    QByteArray samples;
    QBuffer buffer;
    std::unique_ptr<QAudioSink> sink;
};
