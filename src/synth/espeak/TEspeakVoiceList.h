#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "speech/TVoiceToken.h"

// The voices espeak-ng can speak with on this machine, for the voice box.
//
// The list is read from the voice files of espeak-ng's data folder rather than asked of
// the library: espeak_ListVoices works only after espeak_ng_InitializePath, which
// rewrites the data path that a running TEspeakVoice reads on its worker thread, and
// the list it returns is global state that the worker's voice changes walk through. So
// this class calls no espeak-ng function at all and is safe before, during and after
// the life of a TEspeakVoice, from any thread.
class TEspeakVoiceList final
{
public:
    TEspeakVoiceList() = delete;

    // espeak-ng's voices in espeak-ng's own order (that of espeak_ListVoices(NULL): by
    // first language, then its priority, then name), without variants and mbrola
    // voices, as TEspeakVoice lists them too, and without the voices whose dictionary is
    // missing. Id is the voice's espeak-ng identifier ("gmw/en-US"), Description its name
    // ("English (America)"), Language the LanguageIds of its languages.
    // dataPath is found as TEspeakVoice finds it: the espeak-ng-data folder or the folder
    // holding it; when empty, ESPEAK_DATA_PATH, then ~/espeak-ng-data, then the data
    // installed with the library. Empty when that folder does not exist or lacks the
    // phoneme data.
    static QList<TVoiceToken> Installed(const QString &dataPath = QString());

    // The espeak-ng-data folder that espeak-ng would use for dataPath; empty when none.
    static QString DataFolder(const QString &dataPath = QString());

    // Windows language identifiers (LCIDs, lower-case hexadecimal, no "0x") for
    // espeak-ng language tags, space-separated, each once, in the order of the tags:
    // {"en-us", "en"} gives "409 809". A tag without an identifier of its own takes its
    // parent's ("en-us-nyc" as "en-us"); tags of languages without one add nothing.
    static QString LanguageIds(const QStringList &languageTags);
};
