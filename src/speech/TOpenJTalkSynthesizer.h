#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "ISynthesizer.h"
#include "TVoiceToken.h"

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
    int TimeoutMs = 10000;  // a synthesis taking longer is abandoned
};

// The Open JTalk synthesiser: Japanese speech, kanji read correctly, made by the
// installed open_jtalk program with its dictionary (open-jtalk-mecab-naist-jdic) and an
// HTS voice file. A voice is an .htsvoice file; its token's Id is the file's absolute
// path.
//
// Render runs the program once per text, with an argument list and never a shell:
// `open_jtalk -x DICT -m VOICE -r SPEED -ow OUTPUT`, the text on its standard input from
// a file in a private temporary folder, never on the command line. The program writes a
// WAVE file (48 kHz mono 16-bit with the Debian voice) into that folder, which Render
// reads and hands to the sink in chunks. The program runs in a process group of its own;
// when the synthesis outlasts its time limit (10 s) or the sink is cancelled, the whole
// group is killed and reaped before Render returns, so no process, file or descriptor
// outlives the call.
//
// Thread: Render and CanSpeak run on the thread of the voice that owns the synthesiser, a
// plain worker thread without a Qt event loop; Render blocks it while the program runs,
// checking Cancelled every 20 ms. Voices only reads the file system and may run on any
// thread.
class TOpenJTalkSynthesizer final : public ISynthesizer
{
public:
    using TSetup = TOpenJTalkSetup;

    // Every *.htsvoice file below the voice folders (in their order, each folder's files
    // sorted by path, a file reached twice listed once), with Language "411"; none unless
    // the program and its dictionary are installed.
    static QList<TVoiceToken> Voices(const TSetup &setup = TSetup());

    // open_jtalk's speed factor (-r) for a rate of -10..10: 2^(rate/10), 0.5 to 2.0.
    static double Speed(int rate);

    explicit TOpenJTalkSynthesizer(const TSetup &setup = TSetup());

    // The voice is an absolute path of an existing file, and program and dictionary are there.
    bool CanSpeak(const QString &voice) override;
    // A text with nothing to say (empty, or spaces and control characters only) renders
    // no samples and succeeds without running the program. Failures (the program missing,
    // failing, crashing, timing out, or writing no usable WAVE) are logged with qWarning.
    bool Render(const TRequest &request, ISampleSink &sink) override;

private:
    const TSetup setup;
};
