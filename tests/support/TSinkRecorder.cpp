#include "TSinkRecorder.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <csignal>

#include "TDesktopSession.h"

TSinkRecorder::TSinkRecorder(const QProcessEnvironment &environment, const QString &sink, int latencyMs)
    : environment(environment)
    , sink(sink)
    , latencyMs(latencyMs)
{}

TSinkRecorder::~TSinkRecorder()
{
    TDesktopSession::End(parec);
}

bool TSinkRecorder::Start(QString *error)
{
    const QString path = folder.filePath(QStringLiteral("recording.raw"));
    TDesktopSession::DiesWithParent(parec);
    parec.setProcessEnvironment(environment);
    parec.setStandardOutputFile(path);
    parec.setStandardErrorFile(folder.filePath(QStringLiteral("parec.log")));
    parec.start(QStringLiteral("parec"), {QStringLiteral("--device=%1.monitor").arg(sink), "--format=s16le",
                                          QStringLiteral("--rate=%1").arg(TDesktopSession::RecordRate), "--channels=1",
                                          QStringLiteral("--latency-msec=%1").arg(latencyMs), "--raw"});
    // The monitor runs on the sink's clock, silence included, so the sample count is the
    // recording's time line from its first sample on.
    if (!parec.waitForStarted()
        || !TDesktopSession::WaitUntil(
            [&] { return QFileInfo(path).size() > 0 || parec.state() == QProcess::NotRunning; }, FirstSamplesMs)
        || parec.state() == QProcess::NotRunning) {
        *error = QStringLiteral("parec recorded nothing from %1: %2")
                     .arg(sink, TDesktopSession::LogTail(folder.filePath(QStringLiteral("parec.log")), 600));
        return false;
    }
    started.start();
    return true;
}

std::vector<qint16> TSinkRecorder::Stop()
{
    if (parec.state() != QProcess::NotRunning) {
        ::kill(pid_t(parec.processId()), SIGINT);
        if (!parec.waitForFinished(3000))
            TDesktopSession::End(parec);
    }
    return ReadSamples(folder.filePath(QStringLiteral("recording.raw")));
}

std::vector<qint16> TSinkRecorder::SoFar() const
{
    return ReadSamples(folder.filePath(QStringLiteral("recording.raw")));
}

std::vector<qint16> TSinkRecorder::ReadSamples(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    std::vector<qint16> samples(size_t(bytes.size() / 2));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = qFromLittleEndian<qint16>(bytes.constData() + 2 * i);
    return samples;
}
