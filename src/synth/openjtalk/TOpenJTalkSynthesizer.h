#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "speech/TVoiceToken.h"
#include "voice/ISynthesizer.h"

// Where Open JTalk's program, its dictionary and the voices are; the defaults are those
// of the installed packages and the user's own voice folder. Tests point them elsewhere.
struct TOpenJTalkSetup
{
    // open_jtalk as found on PATH, or /usr/bin/open_jtalk.
    static QString DefaultProgram();
    // /usr/share/hts-voice and the user's hts-voice data folder (~/.local/share/hts-voice).
    static QStringList DefaultVoiceFolders();

    QString Program = DefaultProgram();
    QString Dictionary = QStringLiteral("/var/lib/mecab/dic/open-jtalk/naist-jdic");
    QStringList VoiceFolders = DefaultVoiceFolders();
    // A synthesis taking longer than TimeoutMs plus TimeoutPerCharacterMs for each
    // character of its text is abandoned: long texts arrive in pieces of up to about 120
    // characters, which take longer the longer they are, and more so on a busy machine.
    int TimeoutMs = 3000;
    int TimeoutPerCharacterMs = 100;
};

// The Open JTalk synthesiser: Japanese speech, kanji read correctly, made by the
// installed open_jtalk program with its dictionary (open-jtalk-mecab-naist-jdic) and an
// HTS voice file. A voice is an .htsvoice file; its token's Id is the file's absolute
// path.
//
// Render runs the program once per text, with an argument list and never a shell:
// `open_jtalk -x DICT -m VOICE -p PERIOD -ow OUTPUT`, the text on its standard input from
// a file in a private temporary folder, never on the command line. The program writes a
// WAVE file (48 kHz mono 16-bit with the Debian voice) into that folder, which Render
// reads (TWaveImage) and hands to the sink in chunks, the program's leading silence
// included: the voice cuts it, as for every family. The program runs in a process group
// of its own; when the synthesis outlasts its time limit (by default 3 s and 0.1 s per
// character of the text) or the sink is cancelled, the whole group is killed and reaped
// before Render returns, so no process, file or descriptor outlives the call.
//
// The rate sets the frame period instead of open_jtalk's own speed factor (-r). The
// speed factor lengthens each state of the voice's model by its variance, so the
// silences before, between and after phrases take most of the change: a short phrase
// at -r 0.22 lasted only 2.1 times as long once its silence was cut. The frame period is
// the number of samples each frame of the model lasts, so changing it stretches speech
// and pauses alike, at the same pitch. A voice file that names no frame period gets the
// speed factor, 1 / Stretch, instead.
//
// Threads: Render runs on the family's rendering thread, a plain thread without a Qt
// event loop, and blocks it while the program runs, checking Cancelled every 20 ms.
// CanSpeak and Voices only look at the file system: any thread may call them, also while
// a Render runs, and they never block. The object holds only its set-up, read-only.
class TOpenJTalkSynthesizer final : public ISynthesizer
{
public:
    using TSetup = TOpenJTalkSetup;

    // Every *.htsvoice file below the voice folders (in their order, each folder's files
    // sorted by path, a file reached twice listed once), with Language "411"; none unless
    // the program and its dictionary are installed.
    static QList<TVoiceToken> Voices(const TSetup &setup = TSetup());

    // How many times as long as at rate 0 a text lasts at a rate of -10..10 (clamped):
    // TSpeechRange::LengthFactor, 2.5 at -10 and 0.4 at +10.
    static double Stretch(int rate);
    // The frame period (-p, in samples) that makes the voice speak at the rate: the
    // voice's own FRAME_PERIOD times Stretch. 0 when the voice file names no period.
    static int FramePeriod(const QString &voiceFile, int rate);

    explicit TOpenJTalkSynthesizer(const TSetup &setup = TSetup());

    // Any thread, never blocks: the voice is an absolute path of an existing file, and
    // program and dictionary are there.
    bool CanSpeak(const QString &voice) override;
    // The rendering thread; blocks while the program runs. The text is cleaned by
    // TTextCleaning::ForOpenJTalk. A text with nothing to say (empty, or spaces and
    // control characters only) renders no samples and succeeds without running the
    // program. Failures (the program missing, failing, crashing, timing out, or writing
    // no usable WAVE) are logged with qWarning.
    bool Render(const TRequest &request, ISampleSink &sink) override;

private:
    const TSetup setup;
};
