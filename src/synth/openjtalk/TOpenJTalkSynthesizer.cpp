#include "TOpenJTalkSynthesizer.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtDebug>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "audio/TWaveImage.h"
#include "speech/TSpeechRange.h"
#include "speech/TVoiceNames.h"
#include "voice/TTextCleaning.h"

namespace {

constexpr int PollMs = 20;                // how often a running synthesis checks Cancelled
constexpr qsizetype ChunkSamples = 4800;  // samples per Write: 0.1 s at 48 kHz
constexpr int ReapMs = 5000;              // the longest wait for a killed program to be gone

bool ProgramThere(const QString &program)
{
    const QFileInfo file(program);
    return file.isAbsolute() && file.isFile() && file.isExecutable();
}

bool DictionaryThere(const QString &dictionary)
{
    return QFileInfo(dictionary + QStringLiteral("/sys.dic")).isFile();
}

// The voice's English name; the window names it again in its own language.
QString Description(const QString &voiceFile)
{
    return TVoiceNames::OpenJTalkName(voiceFile, QStringLiteral("en"));
}

// The last line the program wrote to its error output, for the log.
QString LastErrorLine(const QString &errorFile)
{
    QFile file(errorFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    if (file.size() > 4096)
        file.seek(file.size() - 4096);
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

// Kills the program and everything it started (its process group), then reaps it. The
// program is our unreaped child until waitForFinished collects it, so its group id
// cannot have been reused by then.
void KillGroup(QProcess &process)
{
    const qint64 pid = process.processId();
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
    process.kill();
    process.waitForFinished(ReapMs);
}

}  // namespace

QString TOpenJTalkSetup::DefaultProgram()
{
    const QString found = QStandardPaths::findExecutable(QStringLiteral("open_jtalk"));
    return found.isEmpty() ? QStringLiteral("/usr/bin/open_jtalk") : found;
}

QStringList TOpenJTalkSetup::DefaultVoiceFolders()
{
    return {QStringLiteral("/usr/share/hts-voice"),
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/hts-voice")};
}

QList<TVoiceToken> TOpenJTalkSynthesizer::Voices(const TSetup &setup)
{
    QList<TVoiceToken> voices;
    if (!ProgramThere(setup.Program) || !DictionaryThere(setup.Dictionary))
        return voices;

    QSet<QString> seen;  // canonical paths: a folder linked into another is listed once
    for (const QString &folder : setup.VoiceFolders) {
        QStringList files;
        QDirIterator found(folder, {QStringLiteral("*.htsvoice")}, QDir::Files, QDirIterator::Subdirectories);
        while (found.hasNext())
            files << QFileInfo(found.next()).absoluteFilePath();
        files.sort();
        for (const QString &file : std::as_const(files)) {
            const QString canonical = QFileInfo(file).canonicalFilePath();
            if (canonical.isEmpty() || seen.contains(canonical))
                continue;
            seen.insert(canonical);
            TVoiceToken voice;
            voice.Id = file;
            voice.Description = Description(file);
            voice.Language = QStringLiteral("411");
            voice.Family = TVoiceToken::OpenJTalkFamily;
            voices << voice;
        }
    }
    return voices;
}

// Rate -10..10 makes a text 2.5^(-rate/10) times as long as at rate 0, as with the other
// synthesiser families; with the frame period the length follows the stretch. Measured
// with nitech_jp_atr503_m001 (its own period 240), leading and trailing silence cut,
// relative to rate 0, on 「次の試験は、午後一時から第二会議室で始まります。」 (3.95 s):
//   rate   -10   -9   -8   -7   -6   -5   -4   -3   -2   -1    0
//   -p     600  547  500  456  416  379  346  316  288  263  240
//   now   2.50 2.28 2.09 1.93 1.74 1.59 1.44 1.32 1.20 1.10 1.00
//   -r    0.50 0.54 0.57 0.62 0.66 0.71 0.76 0.81 0.87 0.93 1.00
//   before 1.56 1.50 1.42 1.35 1.30 1.22 1.20 1.15 1.09 1.07 1.00
//   rate     1    2    3    4    5    6    7    8    9   10
//   -p     219  200  182  166  152  138  126  115  105   96
//   now   0.91 0.85 0.77 0.69 0.64 0.58 0.53 0.48 0.44 0.40
//   -r    1.07 1.15 1.23 1.32 1.41 1.52 1.62 1.74 1.87 2.00
//   before 0.97 0.94 0.91 0.88 0.84 0.78 0.73 0.69 0.65 0.60
// On 「試験を開始します。」 (1.25 s) the frame period gives 2.53 at -10 and 0.38 at +10,
// where the speed factor gave 1.31 and 0.76, and 2.06 even at -r 0.22: its silences
// took the change.
double TOpenJTalkSynthesizer::Stretch(int rate)
{
    return TSpeechRange::LengthFactor(rate);
}

int TOpenJTalkSynthesizer::FramePeriod(const QString &voiceFile, int rate)
{
    // The voice file starts with a [GLOBAL] section of text lines, FRAME_PERIOD among
    // them, before its binary model data.
    QFile file(voiceFile);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    static const QRegularExpression periodLine(QStringLiteral("^FRAME_PERIOD:(\\d+)\\s*$"),
                                               QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = periodLine.match(QString::fromLatin1(file.read(4096)));
    const int period = match.hasMatch() ? match.captured(1).toInt() : 0;
    if (period <= 0 || period > 100000)
        return 0;
    return std::max(1, int(std::lround(period * Stretch(rate))));
}

TOpenJTalkSynthesizer::TOpenJTalkSynthesizer(const TSetup &setup)
    : setup(setup)
{}

bool TOpenJTalkSynthesizer::CanSpeak(const QString &voice)
{
    const QFileInfo file(voice);
    return file.isAbsolute() && file.isFile() && file.isReadable() && ProgramThere(setup.Program)
           && DictionaryThere(setup.Dictionary);
}

bool TOpenJTalkSynthesizer::Render(const TRequest &request, ISampleSink &sink)
{
    const QString text = TTextCleaning::ForOpenJTalk(request.Text);
    if (TTextCleaning::NothingToSay(text) || sink.Cancelled())
        return true;
    const QString voiceName = QFileInfo(request.Voice).fileName();
    if (!CanSpeak(request.Voice)) {
        qWarning("Open JTalk: voice \"%s\" cannot speak: the voice file, %s or its dictionary is missing",
                 qUtf8Printable(request.Voice), qUtf8Printable(setup.Program));
        return false;
    }

    // A folder of our own (mode 0700) holds the text, the WAVE and the error output.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/voxtide-openjtalk-XXXXXX"));
    QFile input(folder.filePath(QStringLiteral("text.txt")));
    if (!folder.isValid() || !input.open(QIODevice::WriteOnly) || input.write(text.toUtf8() + '\n') < 0
        || !input.flush()) {
        qWarning("Open JTalk: cannot write the text to a temporary file: %s", qUtf8Printable(input.errorString()));
        return false;
    }
    input.close();
    const QString output = folder.filePath(QStringLiteral("speech.wav"));
    const QString errors = folder.filePath(QStringLiteral("errors.txt"));

    QProcess process;
    process.setProgram(setup.Program);
    const int period = FramePeriod(request.Voice, request.Rate);
    const QStringList rate =
        period > 0 ? QStringList{QStringLiteral("-p"), QString::number(period)}
                   : QStringList{QStringLiteral("-r"), QString::number(1.0 / Stretch(request.Rate), 'f', 3)};
    process.setArguments(QStringList{QStringLiteral("-x"), setup.Dictionary, QStringLiteral("-m"), request.Voice} + rate
                         + QStringList{QStringLiteral("-ow"), output});
    process.setStandardInputFile(input.fileName());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(errors);
    // A process group of its own, so that a kill reaches whatever the program started.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start();
    if (!process.waitForStarted()) {
        qWarning("Open JTalk: cannot start %s: %s", qUtf8Printable(setup.Program),
                 qUtf8Printable(process.errorString()));
        return false;
    }

    const qint64 timeoutMs = setup.TimeoutMs + qint64(setup.TimeoutPerCharacterMs) * text.size();
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning && !process.waitForFinished(PollMs)) {
        if (sink.Cancelled()) {
            KillGroup(process);
            return true;
        }
        if (clock.elapsed() >= timeoutMs) {
            KillGroup(process);
            qWarning("Open JTalk: synthesis with %s took longer than %lld ms and was abandoned",
                     qUtf8Printable(voiceName), qlonglong(timeoutMs));
            return false;
        }
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString why = process.exitStatus() != QProcess::NormalExit
                                ? QStringLiteral("crashed")
                                : QStringLiteral("failed with exit code %1").arg(process.exitCode());
        qWarning("Open JTalk: synthesis with %s %s: %s", qUtf8Printable(voiceName), qUtf8Printable(why),
                 qUtf8Printable(LastErrorLine(errors)));
        return false;
    }

    QFile file(output);
    const QByteArray image = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const std::optional<TWaveImage> wave = TWaveImage::Parse(image);
    if (!wave || wave->Channels() != 1 || wave->BitsPerSample() != 16) {
        qWarning("Open JTalk: synthesis with %s wrote no 16-bit mono WAVE (%lld bytes)", qUtf8Printable(voiceName),
                 qlonglong(image.size()));
        return false;
    }

    // The program's leading silence (about 0.4 s) goes to the sink as it is: the voice
    // cuts every family's leading silence in one place.
    if (!sink.Begin(wave->SampleRate()))
        return true;
    const QVector<qint16> samples = wave->Samples(image);
    for (qsizetype done = 0; done < samples.size();) {
        const qsizetype count = std::min(ChunkSamples, samples.size() - done);
        if (sink.Cancelled() || !sink.Write(samples.constData() + done, count))
            return true;
        done += count;
    }
    return true;
}
