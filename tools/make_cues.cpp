// Writes the program's two sound cues, cue_start.wav and cue_stop.wav, into the folder
// given on the command line (normally resources/). Run it by hand after changing a cue;
// the build never runs it, the WAVE files are kept in the repository.
//
// Both cues are 16-bit stereo PCM at 11,025 Hz: a frequency sweep, phase-continuous,
// with a 4 ms fade-in against the click and a linear fade to silence over the last eighth.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int SampleRate = 11025;
constexpr int Channels = 2;
constexpr int BitsPerSample = 16;
constexpr int BytesPerFrame = Channels * BitsPerSample / 8;
constexpr double PeakLevel = 0.45;  // of full scale
constexpr double FadeInSeconds = 0.004;

struct CueShape
{
    const char *fileName;
    std::uint32_t dataBytes;  // exact size of the sample data
    double startHz;
    double endHz;
};

constexpr CueShape StartCue{"cue_start.wav", 16512, 400.0, 800.0};
constexpr CueShape StopCue{"cue_stop.wav", 17792, 700.0, 500.0};

void PutU16(std::vector<std::uint8_t> &out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutU32(std::vector<std::uint8_t> &out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
}

void PutTag(std::vector<std::uint8_t> &out, const char (&tag)[5])
{
    out.insert(out.end(), tag, tag + 4);
}

// Gain at frame n of a cue of `frames` frames: short fade-in, flat, then a straight
// line down to zero across the last eighth, reaching zero on the last frame.
double Envelope(int n, int frames)
{
    const int fadeInFrames = static_cast<int>(FadeInSeconds * SampleRate);
    const int fadeOutFrames = frames / 8;
    const int fadeOutStart = frames - fadeOutFrames;
    double gain = 1.0;
    if (n < fadeInFrames)
        gain = static_cast<double>(n) / fadeInFrames;
    if (n >= fadeOutStart)
        gain *= static_cast<double>(frames - 1 - n) / (fadeOutFrames - 1);
    return gain;
}

std::vector<std::uint8_t> RenderCue(const CueShape &cue)
{
    const int frames = static_cast<int>(cue.dataBytes / BytesPerFrame);

    std::vector<std::uint8_t> image;
    image.reserve(44 + cue.dataBytes);
    PutTag(image, "RIFF");
    PutU32(image, 36 + cue.dataBytes);
    PutTag(image, "WAVE");
    PutTag(image, "fmt ");
    PutU32(image, 16);
    PutU16(image, 1);  // PCM
    PutU16(image, Channels);
    PutU32(image, SampleRate);
    PutU32(image, SampleRate * BytesPerFrame);
    PutU16(image, BytesPerFrame);
    PutU16(image, BitsPerSample);
    PutTag(image, "data");
    PutU32(image, cue.dataBytes);

    // Linear sweep; the phase is the running sum of the instantaneous frequency so the
    // waveform has no jumps as the pitch moves.
    double phase = 0.0;
    for (int n = 0; n < frames; ++n) {
        const double progress = static_cast<double>(n) / (frames - 1);
        const double hz = cue.startHz + (cue.endHz - cue.startHz) * progress;
        const double value = PeakLevel * Envelope(n, frames) * std::sin(phase);
        const auto sample = static_cast<std::int16_t>(std::lround(value * 32767.0));
        for (int c = 0; c < Channels; ++c)
            PutU16(image, static_cast<std::uint16_t>(sample));
        phase += 2.0 * std::numbers::pi * hz / SampleRate;
        if (phase >= 2.0 * std::numbers::pi)
            phase -= 2.0 * std::numbers::pi;
    }
    return image;
}

bool WriteCue(const std::filesystem::path &folder, const CueShape &cue)
{
    const std::vector<std::uint8_t> image = RenderCue(cue);
    const std::filesystem::path path = folder / cue.fileName;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(image.data()), static_cast<std::streamsize>(image.size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "make_cues: cannot write %s\n", path.string().c_str());
        return false;
    }
    std::printf("%s: %zu bytes\n", path.string().c_str(), image.size());
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argc > 0 ? argv[0] : "make_cues");
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        std::fprintf(stderr, "make_cues: %s is not a folder\n", argv[1]);
        return 1;
    }
    const bool ok = WriteCue(folder, StartCue) && WriteCue(folder, StopCue);
    return ok ? 0 : 1;
}
