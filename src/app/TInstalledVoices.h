#pragma once

#include <QList>
#include <QString>

#include "speech/TVoiceToken.h"

// Every voice of every synthesiser family on this machine, for the voice box: the
// natural voices first (Open JTalk, then Flite, then espeak-ng), so that the default
// voice of a Japanese or an English desktop is a natural one where one is installed.
// Each description names its synthesiser. Reads only the file system and static lists,
// so it may run on any thread; nothing is loaded.
class TInstalledVoices final
{
public:
    TInstalledVoices() = delete;

    // espeakDataPath as for TEspeakVoiceList::Installed.
    static QList<TVoiceToken> List(const QString &espeakDataPath = QString());
};
