#pragma once

#include <QList>
#include <QString>

#include <memory>

#include "speech/TVoiceToken.h"
#include "voice/ISynthesizer.h"

// The Flite synthesiser family lives in a plugin module beside the program
// (voxtide-flite.so), loaded on first use: Flite's voices are large libraries, and
// linking them into the program would make every start-up pay for loading them. Listing
// the voices and choosing one load nothing; the first text does, on the synthesis
// thread.
//
// Threads: any thread may call. The module is loaded once, under a lock, by the first
// render of a synthesiser from Create, and stays loaded for the life of the process.
// Voices, SetFolder and the synthesiser's CanSpeak never wait for that load or for a
// render: they look at the file system alone, or ask the loaded synthesiser, whose
// CanSpeak never blocks either.
class TFliteModule final
{
public:
    TFliteModule() = delete;

    static constexpr const char *FileName = "voxtide-flite.so";

    // Where the module is looked for: the program's folder unless set (tests).
    static void SetFolder(const QString &folder);
    // Flite's voices, or none when the module is not there.
    static QList<TVoiceToken> Voices();
    // A Flite synthesiser that loads the module when it is first asked something; one
    // whose module cannot be loaded can speak no voice.
    static std::unique_ptr<ISynthesizer> Create();
};
