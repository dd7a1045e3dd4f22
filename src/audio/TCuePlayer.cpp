#include "TCuePlayer.h"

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
    pending = wave->Samples(wavImage);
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
