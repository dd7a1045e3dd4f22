#pragma once

#include <QList>
#include <QString>

#include "TVoiceToken.h"

// Every voice of every synthesiser family on this machine, for the voice box: the
// natural voices first (Open JTalk, then Flite, then espeak-ng), so that the default
// voice of a Japanese or an English desktop is a natural one where one is installed.
// Each description names its synthesiser. Any thread may ask; it loads Flite's plugin
// module, so start-up asks on a worker thread.
class TInstalledVoices final
{
public:
    TInstalledVoices() = delete;

    // espeakDataPath as for TEspeakVoiceList::Installed.
    static QList<TVoiceToken> List(const QString &espeakDataPath = QString());
};
