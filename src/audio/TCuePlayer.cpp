/*
 * Feeds one cue at a time from a decoded sample buffer to the output, with a single timer serving
 * two stages. Play and PlayAt both start in Begin, then call Feed, which first retries the placing
 * if a moment was asked for and then writes until the samples are used up.
 */
#include "TCuePlayer.h"

#include <optional>

#include "audio/TWaveImage.h"

namespace {

constexpr int FeedIntervalMs = 20;
// While a cue is placed, the output is asked this often whether it is placed yet.
constexpr int PlaceIntervalMs = 4;

}  // namespace

TCuePlayer::TCuePlayer(std::unique_ptr<IAudioOutput> output)
    : output(std::move(output))
{
    feeder.setInterval(FeedIntervalMs);
    feeder.setTimerType(Qt::PreciseTimer);
    connect(&feeder, &QTimer::timeout, this, [this] { Feed(); });
}

TCuePlayer::~TCuePlayer()
{
    Stop();
}

void TCuePlayer::Play(const QByteArray &wavImage)
{
    if (Begin(wavImage))
        Feed();
}

bool TCuePlayer::PlayAt(const QByteArray &wavImage, int inMs)
{
    if (!Begin(wavImage))
        return false;
    // Set only after Begin, whose Stop clears it.
    placeAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(inMs);
    Feed();
    return true;
}

bool TCuePlayer::Begin(const QByteArray &wavImage)
{
    // Runs before parsing, so an unplayable image still silences the previous cue.
    Stop();
    const std::optional<TWaveImage> wave = TWaveImage::Parse(wavImage);
    if (!wave || !output || !output->Open(wave->SampleRate(), wave->Channels()))
        return false;
    pending = wave->Samples(wavImage);
    return true;
}

void TCuePlayer::Stop()
{
    feeder.stop();
    pending.clear();
    fed = 0;
    placeAt.reset();
    // A cue cut off while being placed leaves the timer at the shorter interval.
    feeder.setInterval(FeedIntervalMs);
    if (output)
        output->Discard();
}

bool TCuePlayer::IsPlaying() const
{
    return fed < pending.size() || (output && output->IsPlaying());
}

void TCuePlayer::Feed()
{
    if (placeAt) {
        // Worked out anew at each try: a cue due in 100 ms has about 96 ms left after one 4 ms
        // tick.
        const auto left =
            std::chrono::duration_cast<std::chrono::nanoseconds>(*placeAt - std::chrono::steady_clock::now());
        if (!output->PlaceNext(left.count())) {
            feeder.start(PlaceIntervalMs);
            return;
        }
        placeAt.reset();
        feeder.setInterval(FeedIntervalMs);
    }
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
