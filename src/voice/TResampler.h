#pragma once

#include <QtGlobal>

#include <vector>

// Converts a stream of mono 16-bit samples from one rate to another as they come, with
// cubic (Catmull-Rom) interpolation: good enough for speech, cheap, and without the
// clicks of a chunked conversion. Every synthesiser renders at its own rate (Flite 16
// kHz, espeak-ng 22.05 kHz, Open JTalk 48 kHz), and a text may be read by several: one
// rate for everything lets the voice play through one stream that is never replaced.
//
// Not thread-safe; one per rendered piece.
class TResampler final
{
public:
    TResampler(int fromRate, int toRate);

    // Converts the next samples, appending what can be made to out.
    void Push(const qint16 *samples, qint64 count, std::vector<qint16> &out);
    // The end of the stream: appends the last samples.
    void Flush(std::vector<qint16> &out);

private:
    void Make(std::vector<qint16> &out);

    const double step;         // input samples per output sample
    std::vector<float> input;  // what is still needed, from input[0]
    double position = 1.0;     // of the next output sample, in input samples
    bool passThrough = false;
};
