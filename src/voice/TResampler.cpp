#include "TResampler.h"

#include <algorithm>
#include <cmath>

TResampler::TResampler(int fromRate, int toRate)
    : step(toRate > 0 && fromRate > 0 ? double(fromRate) / toRate : 1.0)
    , passThrough(fromRate == toRate || fromRate <= 0 || toRate <= 0)
{
    input.push_back(0.0f);  // the sample before the first, for the first interpolation
}

void TResampler::Push(const qint16 *samples, qint64 count, std::vector<qint16> &out)
{
    if (passThrough) {
        out.insert(out.end(), samples, samples + count);
        return;
    }
    input.insert(input.end(), samples, samples + count);
    Make(out);
}

void TResampler::Flush(std::vector<qint16> &out)
{
    if (passThrough)
        return;
    input.push_back(0.0f);
    input.push_back(0.0f);
    Make(out);
}

// Makes every output sample whose four neighbours are there, then drops what no later
// sample needs.
void TResampler::Make(std::vector<qint16> &out)
{
    const double last = double(input.size()) - 2.0;  // i + 2 must exist
    while (position < last) {
        const auto i = size_t(position);
        const float t = float(position - double(i));
        const float p0 = input[i - 1], p1 = input[i], p2 = input[i + 1], p3 = input[i + 2];
        const float value =
            p1 + 0.5f * t * (p2 - p0 + t * (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3 + t * (3.0f * (p1 - p2) + p3 - p0)));
        out.push_back(qint16(std::clamp(std::lround(value), -32768L, 32767L)));
        position += step;
    }
    const size_t keep = std::min(input.size(), size_t(position) - 1);  // input[floor(position) - 1] onwards
    input.erase(input.begin(), input.begin() + qsizetype(keep));
    position -= double(keep);
}
