#pragma once

#include <QList>
#include <QString>

#include "speech/TVoiceToken.h"

// The names the voice box shows and the order it lists the voices in, for the window's
// language ("ja" for Japanese, anything else for English).
//
// Names: Open JTalk's voices are named from their file: the voice installed with Debian
// (nitech_jp_atr503_m001) as "Open JTalk – male (Japanese)", any other as its file name
// in capitalised words. Flite's and espeak-ng's voices keep the names they were read
// with; in Japanese, the parts that a small table knows (Flite's voices, the languages
// and regions of espeak-ng's more common voices) are put into Japanese.
//
// Order: the natural voices first (Open JTalk's, then Flite's, each family in the order
// given), then espeak-ng's voices of the window's language, then every other voice, the
// last two groups each sorted by the shown name for the window's language.
//
// Pure functions of their arguments; any thread.
class TVoiceNames final
{
public:
    TVoiceNames() = delete;

    static QString Name(const TVoiceToken &voice, const QString &languageCode);
    // Open JTalk's name for a voice file (a path or a bare file name).
    static QString OpenJTalkName(const QString &voiceFile, const QString &languageCode);
    // The voices in the box's order, each Description replaced by its shown name.
    static QList<TVoiceToken> Arranged(const QList<TVoiceToken> &voices, const QString &languageCode);
};
