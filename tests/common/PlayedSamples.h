#pragma once

#include "audio/TSilentAudioOutput.h"

// How many samples a recording silent output has played, over all its chunks.
inline qint64 PlayedSampleCount(const QList<TSilentAudioOutput::TPlayedChunk> &chunks)
{
    qint64 total = 0;
    for (const TSilentAudioOutput::TPlayedChunk &chunk : chunks)
        total += chunk.Samples.size();
    return total;
}
