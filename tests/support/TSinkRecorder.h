#pragma once

// Records one sink of a sound server from its monitor with parec, mono at
// TDesktopSession::RecordRate, into a file of its own: for tests that listen to more
// than the desktop's one null sink, or to another server. Stopped by Stop or the
// destructor; lives on the test's thread, and Start and Stop block while parec starts or
// ends.

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <vector>

class TSinkRecorder
{
public:
    // A monitor that gives no sample in this time records nothing (a loaded machine
    // running sanitised tests side by side can take long to start parec).
    static constexpr int FirstSamplesMs = 30000;

    // The latency parec asks of the monitor unless told otherwise. A record stream's
    // latency is also asked of the sink it monitors: at 20 ms the null sink plays no
    // further ahead than that, whatever its players ask.
    static constexpr int PinnedLatencyMs = 20;
    // Long enough to leave the sink's latency to its players: the null sink plays as far
    // ahead as the lowest latency they ask for, up to its own limit.
    static constexpr int UnpinnedLatencyMs = 2000;

    // `environment` names the server (PULSE_SERVER); `sink` is the sink's name; latencyMs
    // is the latency parec asks of the monitor.
    TSinkRecorder(const QProcessEnvironment &environment, const QString &sink, int latencyMs = PinnedLatencyMs);
    ~TSinkRecorder();
    TSinkRecorder(const TSinkRecorder &) = delete;
    TSinkRecorder &operator=(const TSinkRecorder &) = delete;

    // Starts recording and waits for the first samples; false with the reason in *error.
    bool Start(QString *error);
    // Ends the recording and returns its samples.
    std::vector<qint16> Stop();
    // The samples recorded so far, while the recording goes on: for a test that waits
    // until it has heard what it listens for.
    std::vector<qint16> SoFar() const;
    // The samples of a raw recording parec wrote (signed 16 bit, little-endian).
    static std::vector<qint16> ReadSamples(const QString &path);
    // Milliseconds since `clock` was started at the moment the first sample came.
    qint64 StartedAtMs(const QElapsedTimer &clock) const { return clock.msecsTo(started); }

private:
    const QProcessEnvironment environment;
    const QString sink;
    const int latencyMs;
    QTemporaryDir folder;
    QProcess parec;
    QElapsedTimer started;
};
