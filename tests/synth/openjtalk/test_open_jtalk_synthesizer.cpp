#include <QtTest>

#include "RateSteps.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <thread>

#include "TRecordingSink.h"
#include "TestFiles.h"
#include "WaveFixture.h"
#include "synth/openjtalk/TOpenJTalkSynthesizer.h"

namespace {

// Render runs on a plain thread without a Qt event loop, as the voice's worker calls it.
bool RenderOnWorker(TOpenJTalkSynthesizer &synthesizer, const ISynthesizer::TRequest &request, ISampleSink &sink)
{
    bool rendered = false;
    std::thread worker([&] { rendered = synthesizer.Render(request, sink); });
    worker.join();
    return rendered;
}

// A RIFF WAVE image; extra chunks go between the format and the data chunk.
QByteArray Wave(int rate, quint16 channels, quint16 bits, const QVector<qint16> &samples,
                const QByteArray &extraChunks = {})
{
    using namespace WaveFixture;
    const QByteArray data(reinterpret_cast<const char *>(samples.constData()), samples.size() * 2);
    return Riff(Chunk("fmt ", FmtBody(1, channels, quint32(rate), bits)) + extraChunks + Chunk("data", data));
}

int OpenDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

// True while the process exists and is not a zombie waiting to be reaped by its parent.
bool Running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype at = line.lastIndexOf(')') + 2;
    return at < line.size() && line[at] != 'Z' && line[at] != 'X';
}

}  // namespace

// The real open_jtalk with the installed voice, and shell-script stand-ins for it that
// crash, hang, or write a prepared WAVE, to see what Render makes of each.
class TestOpenJTalkSynthesizer : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir tempRoot;  // TMPDIR for the whole test: Render's private folders go here
    QString realVoice;

    // A folder with a stand-in program, a fake dictionary and a fake voice file. The
    // stand-in notes its arguments, its standard input, its process id and its folder's
    // mode, finds the file it was asked to write (-ow) as $out, then runs body.
    struct TStandIn
    {
        QTemporaryDir Folder;
        TOpenJTalkSynthesizer::TSetup Setup;
        QString Voice;

        QString File(const QString &name) const { return Folder.filePath(name); }
        QString Read(const QString &name) const
        {
            QFile file(File(name));
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        }
        QList<qint64> Pids() const
        {
            QList<qint64> pids;
            for (const QString &pid : Read(QStringLiteral("pids.txt")).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                pids << pid.toLongLong();
            return pids;
        }
    };

    static std::unique_ptr<TStandIn> MakeStandIn(const QByteArray &body, int timeoutMs = 10000,
                                                 int perCharacterMs = 100)
    {
        auto standIn = std::make_unique<TStandIn>();
        const QString here = standIn->Folder.path();
        QDir(here).mkdir(QStringLiteral("dic"));
        QFile dictionary(here + QStringLiteral("/dic/sys.dic"));
        QFile voice(here + QStringLiteral("/voice.htsvoice"));
        QFile program(here + QStringLiteral("/open_jtalk"));
        if (!dictionary.open(QIODevice::WriteOnly) || !voice.open(QIODevice::WriteOnly)
            || !program.open(QIODevice::WriteOnly))
            return nullptr;
        program.write("#!/bin/sh\n"
                      "here=$(dirname \"$0\")\n"
                      "echo $$ >> \"$here/pids.txt\"\n"
                      "printf '%s\\n' \"$@\" > \"$here/args.txt\"\n"
                      "cat > \"$here/stdin.txt\"\n"
                      "out=\n"
                      "while [ $# -gt 0 ]; do [ \"$1\" = -ow ] && out=$2; shift; done\n"
                      "stat -c %a \"$(dirname \"$out\")\" > \"$here/mode.txt\"\n"
                      + body + "\n");
        program.close();
        voice.write("[GLOBAL]\nSAMPLING_FREQUENCY:48000\nFRAME_PERIOD:240\n");  // as the Debian voice begins
        voice.close();
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        standIn->Setup.Program = program.fileName();
        standIn->Setup.Dictionary = here + QStringLiteral("/dic");
        standIn->Setup.VoiceFolders = {here};
        standIn->Setup.TimeoutMs = timeoutMs;
        standIn->Setup.TimeoutPerCharacterMs = perCharacterMs;
        standIn->Voice = voice.fileName();
        return standIn;
    }

    QStringList LeftoverFolders() const
    {
        return QDir(tempRoot.path())
            .entryList({QStringLiteral("voxtide-openjtalk-*")}, QDir::AllEntries | QDir::Hidden);
    }

    bool RenderReal(const QString &text, int rate, TRecordingSink &sink)
    {
        TOpenJTalkSynthesizer synthesizer;
        return RenderOnWorker(synthesizer, {realVoice, text, rate}, sink);
    }

    // How long a sentence with a pause in it is spoken at the rate, each rate rendered once.
    QHash<int, double> spokenAtRate;
    double SpokenSeconds(int rate)
    {
        if (!spokenAtRate.contains(rate)) {
            TRecordingSink sink;
            spokenAtRate[rate] =
                RenderReal(QStringLiteral("次の試験は、午後一時から第二会議室で始まります。"), rate, sink)
                    ? sink.SpokenSeconds()
                    : 0;
        }
        return spokenAtRate[rate];
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tempRoot.isValid());
        qputenv("TMPDIR", QFile::encodeName(tempRoot.path()));
        for (const TVoiceToken &voice : TOpenJTalkSynthesizer::Voices()) {
            if (voice.Id.endsWith(QStringLiteral("/nitech_jp_atr503_m001.htsvoice")))
                realVoice = voice.Id;
        }
        QVERIFY2(!realVoice.isEmpty(), "open_jtalk, its dictionary or hts-voice-nitech-jp-atr503-m001 is missing: "
                                       "run scripts/install-deps.sh");
    }

    void cleanup() { QCOMPARE(LeftoverFolders(), QStringList()); }

    void installedVoiceListed()
    {
        const QList<TVoiceToken> voices = TOpenJTalkSynthesizer::Voices();
        const auto voice =
            std::find_if(voices.begin(), voices.end(), [this](const TVoiceToken &v) { return v.Id == realVoice; });
        QVERIFY(voice != voices.end());
        QCOMPARE(voice->Id,
                 QStringLiteral("/usr/share/hts-voice/nitech-jp-atr503-m001/nitech_jp_atr503_m001.htsvoice"));
        QCOMPARE(voice->Description, QStringLiteral("Open JTalk – male (Japanese)"));
        QCOMPARE(voice->Language, QStringLiteral("411"));
        QCOMPARE(voice->Family, TVoiceToken::OpenJTalkFamily);
        QVERIFY(TOpenJTalkSynthesizer().CanSpeak(realVoice));
    }

    // Kanji are read, not named: the sentence's reading (ノコリゴフンデス) lasts about a
    // second, where espeak-ng's letter names take several.
    void rendersKanjiSentence()
    {
        TRecordingSink sink;
        QVERIFY(RenderReal(QStringLiteral("残り五分です。"), 0, sink));
        QCOMPARE(sink.Begins, 1);
        QCOMPARE(sink.SampleRate, 48000);
        QVERIFY2(sink.SpokenSeconds() >= 0.7 && sink.SpokenSeconds() <= 3.0,
                 qPrintable(QString::number(sink.SpokenSeconds())));
        QVERIFY(sink.Peak() > 3000);
    }

    // Each step of the rate is a different speed, and the whole range spans about the
    // same as with the other families: 2.5^(-rate/10) times the length at rate 0, within
    // a fifth. Lengths are those of the speech, silence before and after it cut.
    void rateSpansTheSameRange_data() { RateStepRows(); }

    void rateSpansTheSameRange()
    {
        QFETCH(int, rate);
        CheckRateStep(
            rate, [this](int step) { return SpokenSeconds(step); }, 2.0);
    }

    // The rate becomes the frame period, from the voice's own; a voice file that names
    // none gets open_jtalk's speed factor instead.
    void rateArguments_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QStringList>("arguments");
        const QByteArray debian = "[GLOBAL]\nSAMPLING_FREQUENCY:48000\nFRAME_PERIOD:240\nNUM_STATES:5\n";
        QTest::newRow("0 keeps the period") << debian << 0 << QStringList{"-p", "240"};
        QTest::newRow("10, 2.5 times as fast") << debian << 10 << QStringList{"-p", "96"};
        QTest::newRow("-10, 2.5 times as slow") << debian << -10 << QStringList{"-p", "600"};
        QTest::newRow("beyond the range, clamped") << debian << -25 << QStringList{"-p", "600"};
        QTest::newRow("16 kHz voice with its own period")
            << QByteArray("[GLOBAL]\r\nFRAME_PERIOD:80\r\n") << 5 << QStringList{"-p", "51"};
        QTest::newRow("no period: speed factor")
            << QByteArray("[GLOBAL]\nSAMPLING_FREQUENCY:48000\n") << 10 << QStringList{"-r", "2.500"};
        QTest::newRow("unreadable period: speed factor")
            << QByteArray("FRAME_PERIOD:0\n") << -10 << QStringList{"-r", "0.400"};
    }

    void rateArguments()
    {
        QFETCH(QByteArray, header);
        QFETCH(int, rate);
        QFETCH(QStringList, arguments);
        auto standIn = MakeStandIn("cp \"$here/prepared.wav\" \"$out\"");
        QVERIFY(standIn);
        QVERIFY(WriteBytes(standIn->Voice, header + QByteArray(64, '\xff')));  // binary model data follows
        QVERIFY(WriteBytes(standIn->File(QStringLiteral("prepared.wav")), Wave(48000, 1, 16, {1000})));
        TOpenJTalkSynthesizer synthesizer(standIn->Setup);
        TRecordingSink sink;
        QVERIFY(RenderOnWorker(synthesizer, {standIn->Voice, QStringLiteral("残り五分です。"), rate}, sink));
        QCOMPARE(standIn->Read(QStringLiteral("args.txt")).split(QLatin1Char('\n')).mid(4, 2), arguments);
    }

    // The program gets exactly its argument list; the text, cleaned of control
    // characters, reaches it on standard input from a private folder that is gone after.
    void textGoesThroughStandardInput()
    {
        auto standIn = MakeStandIn("cp \"$here/prepared.wav\" \"$out\"");
        QVERIFY(standIn);
        QVERIFY(WriteBytes(standIn->File(QStringLiteral("prepared.wav")), Wave(48000, 1, 16, {1000, -2000, 3000})));
        TOpenJTalkSynthesizer synthesizer(standIn->Setup);
        TRecordingSink sink;
        const QString text = QStringLiteral("残り") + QChar(0) + QStringLiteral("五分\nです; rm -rf \"$HOME\"\x1b[0m");
        QVERIFY(RenderOnWorker(synthesizer, {standIn->Voice, text, 10}, sink));

        const QStringList args = standIn->Read(QStringLiteral("args.txt")).split(QLatin1Char('\n'));
        QCOMPARE(args.size(), 9);  // eight arguments and the last line's end
        QCOMPARE(args.mid(0, 7),
                 (QStringList{QStringLiteral("-x"), standIn->Setup.Dictionary, QStringLiteral("-m"), standIn->Voice,
                              QStringLiteral("-p"), QStringLiteral("96"), QStringLiteral("-ow")}));
        const QString output = args[7];
        QVERIFY(output.startsWith(tempRoot.path() + QStringLiteral("/voxtide-openjtalk-")));
        QVERIFY(!QFile::exists(output));
        QCOMPARE(standIn->Read(QStringLiteral("mode.txt")), QStringLiteral("700\n"));
        QCOMPARE(standIn->Read(QStringLiteral("stdin.txt")), QStringLiteral("残り 五分 です; rm -rf \"$HOME\" [0m\n"));
        QCOMPARE(sink.Samples, (QVector<qint16>{1000, -2000, 3000}));
    }

    // A text with nothing to say succeeds without running the program.
    void blankTextRendersNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("spaces and control characters") << QStringLiteral(" \n\t\r\x01 ");
    }

    void blankTextRendersNothing()
    {
        QFETCH(QString, text);
        auto standIn = MakeStandIn("exit 1");
        QVERIFY(standIn);
        TOpenJTalkSynthesizer synthesizer(standIn->Setup);
        TRecordingSink sink;
        QVERIFY(RenderOnWorker(synthesizer, {standIn->Voice, text, 0}, sink));
        QCOMPARE(sink.Begins, 0);
        QVERIFY(standIn->Pids().isEmpty());
    }

    // What the program writes is read by its header, whatever chunks it holds; what
    // cannot be played as 16-bit mono is refused.
    void waveFileRead_data()
    {
        QTest::addColumn<QByteArray>("wave");
        QTest::addColumn<bool>("rendered");
        QTest::addColumn<int>("sampleRate");

        QVector<qint16> ramp(10000);
        for (int i = 0; i < ramp.size(); ++i)
            ramp[i] = qint16(i * 3 - 15000);
        const QByteArray list = QByteArray("LIST") + QByteArray::fromHex("05000000") + "INFOx" + '\0';  // odd, padded
        QTest::newRow("48 kHz, several chunks of samples") << Wave(48000, 1, 16, ramp) << true << 48000;
        QTest::newRow("22050 Hz after an odd-sized chunk") << Wave(22050, 1, 16, ramp, list) << true << 22050;
        QTest::newRow("stereo refused") << Wave(48000, 2, 16, ramp) << false << 0;
        QTest::newRow("8-bit refused") << Wave(48000, 1, 8, ramp) << false << 0;
        QTest::newRow("data cut off") << Wave(48000, 1, 16, ramp).chopped(100) << false << 0;
        QTest::newRow("not a WAVE") << QByteArray("Error: waveform cannot be synthesized.\n") << false << 0;
        QTest::newRow("empty file") << QByteArray() << false << 0;
    }

    void waveFileRead()
    {
        QFETCH(QByteArray, wave);
        QFETCH(bool, rendered);
        QFETCH(int, sampleRate);
        auto standIn = MakeStandIn("cp \"$here/prepared.wav\" \"$out\"");
        QVERIFY(standIn);
        QVERIFY(WriteBytes(standIn->File(QStringLiteral("prepared.wav")), wave));
        TOpenJTalkSynthesizer synthesizer(standIn->Setup);
        TRecordingSink sink;
        if (!rendered)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("^Open JTalk: .* wrote no 16-bit mono WAVE")));
        QCOMPARE(RenderOnWorker(synthesizer, {standIn->Voice, QStringLiteral("残り五分です。"), 0}, sink), rendered);
        QCOMPARE(sink.SampleRate, sampleRate);
        if (rendered) {
            QVERIFY(sink.Writes > 1);
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(sink.Samples.constData()), sink.Samples.size() * 2),
                     wave.mid(wave.indexOf("data") + 8));
        } else {
            QCOMPARE(sink.Begins, 0);
        }
    }

    // A synthesis that cannot start, fails, crashes or hangs returns false with a log
    // line, not before its time limit, and leaves no process, descriptor or temporary
    // file behind.
    void failureAbandoned_data()
    {
        QTest::addColumn<QByteArray>("body");  // of the stand-in; empty: the real program
        QTest::addColumn<QString>("change");   // what is taken away
        QTest::addColumn<bool>("canSpeak");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<int>("minMs");

        QTest::newRow("voice file missing") << QByteArray() << "voice" << false << "cannot speak" << 0;
        QTest::newRow("program missing") << QByteArray("exit 0") << "program" << false << "cannot speak" << 0;
        QTest::newRow("dictionary missing") << QByteArray("exit 0") << "dictionary" << false << "cannot speak" << 0;
        QTest::newRow("program fails") << QByteArray("echo 'Error: no voice' >&2; exit 3") << "" << true
                                       << "failed with exit code 3: Error: no voice" << 0;
        QTest::newRow("program crashes") << QByteArray("kill -SEGV $$") << "" << true << "crashed" << 0;
        QTest::newRow("program hangs, with a child") << QByteArray("sleep 60 & echo $! >> \"$here/pids.txt\"; wait")
                                                     << "" << true << "took longer than 1000 ms" << 1000;
        QTest::newRow("program ignores SIGTERM and hangs") << QByteArray("trap '' TERM; while :; do sleep 0.1; done")
                                                           << "" << true << "took longer than 1000 ms" << 1000;
    }

    void failureAbandoned()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, change);
        QFETCH(bool, canSpeak);
        QFETCH(QString, warning);
        QFETCH(int, minMs);

        auto standIn = MakeStandIn(body, 1000, 0);
        QVERIFY(standIn);
        TOpenJTalkSynthesizer::TSetup setup = standIn->Setup;
        QString voice = standIn->Voice;
        if (body.isEmpty()) {
            setup = TOpenJTalkSynthesizer::TSetup();
            voice = standIn->File(QStringLiteral("nitech_jp_atr503_m001.htsvoice"));
        }
        if (change == QStringLiteral("program"))
            setup.Program = standIn->File(QStringLiteral("no_open_jtalk"));
        if (change == QStringLiteral("dictionary"))
            setup.Dictionary = standIn->File(QStringLiteral("no_dic"));

        TOpenJTalkSynthesizer synthesizer(setup);
        QCOMPARE(synthesizer.CanSpeak(voice), canSpeak);
        const int descriptors = OpenDescriptors();
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("^Open JTalk: .*") + QRegularExpression::escape(warning)));
        TRecordingSink sink;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!RenderOnWorker(synthesizer, {voice, QStringLiteral("残り五分です。"), 0}, sink));
        QVERIFY2(clock.elapsed() >= minMs, qPrintable(QString::number(clock.elapsed())));  // not before its time
        QCOMPARE(sink.Begins, 0);
        QCOMPARE(OpenDescriptors(), descriptors);
        for (qint64 pid : standIn->Pids())
            QTRY_VERIFY_WITH_TIMEOUT(!Running(pid), 1000);
    }

    // The time limit grows with the text: its base and so much for each character.
    void timeLimitFollowsLength_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limitMs");
        QTest::newRow("7 characters") << QStringLiteral("残り五分です。") << 500 + 7 * 50;
        QTest::newRow("35 characters") << QStringLiteral("残り五分です。").repeated(5) << 500 + 35 * 50;
    }

    void timeLimitFollowsLength()
    {
        QFETCH(QString, text);
        QFETCH(int, limitMs);
        auto standIn = MakeStandIn("sleep 60 & echo $! >> \"$here/pids.txt\"; wait", 500, 50);
        QVERIFY(standIn);
        TOpenJTalkSynthesizer synthesizer(standIn->Setup);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Open JTalk: .* took longer than %1 ms").arg(limitMs)));
        TRecordingSink sink;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!RenderOnWorker(synthesizer, {standIn->Voice, text, 0}, sink));
        QVERIFY2(clock.elapsed() >= limitMs, qPrintable(QString::number(clock.elapsed())));
        for (qint64 pid : standIn->Pids())
            QTRY_VERIFY_WITH_TIMEOUT(!Running(pid), 1000);
    }

    // Cancelled ends a render early, which counts as success, also while the program
    // runs: it is killed at once. (Cancelling while the samples are delivered is part of
    // the synthesiser contract test.)
    void cancelWhileTheProgramRuns()
    {
        auto hanging = MakeStandIn("sleep 60 & echo $! >> \"$here/pids.txt\"; wait");
        QVERIFY(hanging);
        TOpenJTalkSynthesizer synthesizer(hanging->Setup);
        TRecordingSink sink;
        bool rendered = false;
        std::thread worker([&] {
            rendered = synthesizer.Render({hanging->Voice, QStringLiteral("残り五分です。"), 0}, sink);
        });
        // The stand-in and its child have started: the program is under way.
        QTRY_COMPARE(hanging->Pids().size(), 2);
        sink.Cancel();
        worker.join();
        QVERIFY(rendered);
        QCOMPARE(sink.Begins, 0);
        for (qint64 pid : hanging->Pids())
            QTRY_VERIFY_WITH_TIMEOUT(!Running(pid), 1000);
    }

    // Every .htsvoice file below the folders, however deep, and nothing else; a file
    // reached twice (through a link) once; nothing without the program or the dictionary.
    void voicesFoundInFolders()
    {
        auto standIn = MakeStandIn("exit 0");
        QVERIFY(standIn);
        QTemporaryDir first, second;
        QVERIFY(QDir(first.path()).mkpath(QStringLiteral("deep/er")));
        for (const QString &name :
             {QStringLiteral("b_voice.htsvoice"), QStringLiteral("deep/er/a-voice_2.htsvoice"),
              QStringLiteral("readme.txt"), QStringLiteral("old.htsvoice.bak"), QStringLiteral("deep/htsvoice")})
            QVERIFY(WriteBytes(first.filePath(name), "voice"));
        QVERIFY(QDir(first.path()).mkdir(QStringLiteral("folder.htsvoice")));
        QVERIFY(WriteBytes(second.filePath(QStringLiteral("c.htsvoice")), "voice"));
        QVERIFY(QFile::link(first.filePath(QStringLiteral("b_voice.htsvoice")),
                            second.filePath(QStringLiteral("link.htsvoice"))));

        TOpenJTalkSynthesizer::TSetup setup = standIn->Setup;
        setup.VoiceFolders = {first.path(), standIn->File(QStringLiteral("missing")), second.path()};
        QStringList ids, descriptions;
        for (const TVoiceToken &voice : TOpenJTalkSynthesizer::Voices(setup)) {
            ids << voice.Id;
            descriptions << voice.Description;
            QCOMPARE(voice.Language, QStringLiteral("411"));
            QCOMPARE(voice.Family, TVoiceToken::OpenJTalkFamily);
        }
        QCOMPARE(ids, (QStringList{first.filePath(QStringLiteral("b_voice.htsvoice")),
                                   first.filePath(QStringLiteral("deep/er/a-voice_2.htsvoice")),
                                   second.filePath(QStringLiteral("c.htsvoice"))}));
        QCOMPARE(descriptions, (QStringList{QStringLiteral("Open JTalk – B Voice (Japanese)"),
                                            QStringLiteral("Open JTalk – A Voice 2 (Japanese)"),
                                            QStringLiteral("Open JTalk – C (Japanese)")}));

        TOpenJTalkSynthesizer::TSetup noProgram = setup;
        noProgram.Program = standIn->File(QStringLiteral("readme.txt"));  // not executable
        QVERIFY(TOpenJTalkSynthesizer::Voices(noProgram).isEmpty());
        TOpenJTalkSynthesizer::TSetup noDictionary = setup;
        noDictionary.Dictionary = first.path();
        QVERIFY(TOpenJTalkSynthesizer::Voices(noDictionary).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestOpenJTalkSynthesizer)
#include "test_open_jtalk_synthesizer.moc"
