#pragma once

// Finds the sounds in a recording: stretches louder than a threshold, with short pauses
// inside a word or a phrase bridged over. Used to read cues and announcements, and their
// moments, off a recording of the program's output.

#include <QString>

#include <vector>

struct TSoundBurst
{
    double onsetSec = 0;  // first sample above the threshold
    double endSec = 0;    // last sample above the threshold
    double LengthSec() const { return endSec - onsetSec; }
};

class TSoundBursts
{
public:
    // threshold: the absolute sample level that counts as sound; bridgeSec: pauses up to
    // this long belong to the sound around them.
    static std::vector<TSoundBurst> Find(const std::vector<qint16> &samples, int rate, int threshold = 400,
                                         double bridgeSec = 0.3);
    // The frequency of a tone over [fromSec, toSec), from its zero crossings.
    static double ToneFrequency(const std::vector<qint16> &samples, int rate, double fromSec, double toSec);
    // +1 for a tone that rises from its first to its last third, -1 for one that falls, 0
    // when neither by a clear margin.
    static int ToneDirection(const std::vector<qint16> &samples, int rate, const TSoundBurst &burst);
    // "0.40..0.76 s, 1.41..3.02 s": the bursts for a failure message, in seconds from origin.
    static QString Describe(const std::vector<TSoundBurst> &bursts, double origin = 0);
};
