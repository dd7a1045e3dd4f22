#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// What espeak-ng reads of one of its voice files (under lang/ or voices/ of its data
// folder): the voice's name, its languages and the dictionary it loads. The one reader
// of those files: the voice list reads every file with it, the synthesiser the file of
// the voice it is asked for.
//
// Holds only what it read; Read touches the file system alone, never espeak-ng, so any
// thread may call it. It reads a file of a few hundred bytes and does not wait otherwise.
class TEspeakVoiceFile
{
public:
    // espeak-ng's priority for a language line that gives none.
    static constexpr int DefaultPriority = 5;

    // Reads the file the way espeak-ng does: lines starting with "#" and everything after
    // "//" are comments, keywords start the line, "language TAG [PRIORITY]" may repeat.
    // The dictionary is the first language's part before "-" unless a later "dictionary"
    // line names another. Nothing when the file cannot be read.
    static std::optional<TEspeakVoiceFile> Read(const QString &path);

    QByteArray Name;
    QList<QByteArray> Languages;     // none: espeak-ng does not list the voice
    int Priority = DefaultPriority;  // of the first language
    QByteArray Dictionary;           // empty when the file names no language and no dictionary
};
