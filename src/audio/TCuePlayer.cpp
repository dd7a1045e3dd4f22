#include "TCuePlayer.h"

#include <QtEndian>

#include <optional>

#include "audio/TWaveImage.h"

namespace {

constexpr int FeedIntervalMs = 20;

}  // namespace

TCuePlayer::TCuePlayer(std::unique_ptr<IAudioOutput> output)
    : output(std::move(output))
{
    feeder.setInterval(FeedIntervalMs);
    connect(&feeder, &QTimer::timeout, this, [this] { Feed(); });
}

TCuePlayer::~TCuePlayer()
{
    Stop();
}

void TCuePlayer::Play(const QByteArray &wavImage)
{
    Stop();
    const std::optional<TWaveImage> wave = TWaveImage::Parse(wavImage);
    if (!wave || !output || !output->Open(wave->SampleRate(), wave->Channels()))
        return;
    pending = SamplesOf(*wave, wavImage);
    Feed();
}

void TCuePlayer::Stop()
{
    feeder.stop();
    pending.clear();
    fed = 0;
    if (output)
        output->Discard();
}

bool TCuePlayer::IsPlaying() const
{
    return fed < pending.size() || (output && output->IsPlaying());
}

void TCuePlayer::Feed()
{
    if (fed < pending.size())
        fed += output->Write(pending.constData() + fed, pending.size() - fed);
    if (fed < pending.size()) {
        if (!feeder.isActive())
            feeder.start();
        return;
    }
    feeder.stop();
    pending.clear();
    fed = 0;
}

QVector<qint16> TCuePlayer::SamplesOf(const TWaveImage &wave, const QByteArray &image)
{
    const int bytes = wave.BitsPerSample() / 8;
    const qsizetype count = wave.DataSize() / bytes;
    const auto *data = reinterpret_cast<const uchar *>(image.constData() + wave.DataOffset());
    QVector<qint16> samples(count);
    for (qsizetype i = 0; i < count; ++i) {
        const uchar *at = data + i * bytes;
        switch (bytes) {
        case 1:
            samples[i] = qint16((int(at[0]) - 128) * 256);
            break;
        case 2:
            samples[i] = qFromLittleEndian<qint16>(at);
            break;
        default:
            samples[i] = qint16(qFromLittleEndian<qint32>(at) >> 16);
            break;
        }
    }
    return samples;
}
