#include "TQtCuePlayer.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>
#include <QTimer>

#include <optional>

#include "TWaveImage.h"

TQtCuePlayer::TQtCuePlayer() = default;

TQtCuePlayer::~TQtCuePlayer()
{
    Stop();
}

void TQtCuePlayer::Play(const QByteArray &wavImage)
{
    Stop();

    const std::optional<TWaveImage> wave = TWaveImage::Parse(wavImage);
    if (!wave)
        return;
    const QAudioFormat format = AudioFormatOf(*wave);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (!format.isValid() || device.isNull() || !device.isFormatSupported(format))
        return;

    buffer.setData(wavImage.mid(wave->DataOffset(), wave->DataSize()));
    if (!buffer.open(QIODevice::ReadOnly))
        return;

    sink = std::make_unique<QAudioSink>(device, format);
    QAudioSink *current = sink.get();
    // Idle means the sink has taken the last bytes from the buffer, not that they have
    // been heard: up to one sink buffer of sound is still queued in the output. Close the
    // stream once that has played; stopping at once would clip the end of the cue. The
    // timer belongs to this sink, so a later Play or Stop that replaces it cancels it.
    QObject::connect(current, &QAudioSink::stateChanged, current, [this, current](QAudio::State state) {
        if (state != QAudio::IdleState || !buffer.atEnd())
            return;
        const qint64 tailUs = current->format().durationForBytes(qint32(current->bufferSize()));
        QTimer::singleShot(int(tailUs / 1000) + 100, current, [current] {
            if (current->state() == QAudio::IdleState)
                current->stop();
        });
    });
    current->start(&buffer);
    if (current->state() == QAudio::StoppedState)
        Stop(); // the device would not open
}

void TQtCuePlayer::Stop()
{
    if (sink) {
        sink->stop(); // drops what is still queued: the cue ends now
        sink.reset();
    }
    buffer.close();
    buffer.setData(QByteArray());
}

bool TQtCuePlayer::IsPlaying() const
{
    return sink && sink->state() != QAudio::StoppedState;
}

QAudioFormat TQtCuePlayer::AudioFormatOf(const TWaveImage &wave)
{
    QAudioFormat format;
    switch (wave.BitsPerSample()) {
    case 8:
        format.setSampleFormat(QAudioFormat::UInt8); // 8-bit WAVE samples are unsigned
        break;
    case 16:
        format.setSampleFormat(QAudioFormat::Int16);
        break;
    case 32:
        format.setSampleFormat(QAudioFormat::Int32);
        break;
    default:
        return QAudioFormat();
    }
    format.setChannelCount(wave.Channels());
    format.setSampleRate(wave.SampleRate());
    return format;
}
