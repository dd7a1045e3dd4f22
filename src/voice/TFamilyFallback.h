#pragma once

#include <QString>

#include <set>

#include "speech/TScriptVoices.h"
#include "speech/TVoiceToken.h"
#include "voice/TSpeechQueue.h"

// Which family reads a piece that its own could not: when a synthesiser fails on a piece,
// or delivers nothing for the hang limit, before any sample of it came, the piece goes to
// the next voice of another family that reads its script (TScriptVoices::FallbackFor:
// Open JTalk to espeak-ng's Japanese voice, Flite to espeak-ng's English), with a log
// line, so it is heard late rather than never. A family that failed on a piece is never
// asked again for it, so a piece goes round at most once; without such a family the
// piece is skipped (the voice logs that).
//
// Threads: called with the speaking voice's queue lock held, on the window's thread
// (SetVoices) and on the rendering threads (HandOn); no call blocks.
class TFamilyFallback final
{
public:
    // The installed voices, and the families that have started: only their voices read a
    // piece in place of another.
    void SetVoices(const TScriptVoices &voices, std::set<QString> started);

    // The voice that reads `piece` now that its own family has failed on it: an empty
    // token when no started family that has not failed on it reads it.
    TVoiceToken Next(const TSpeechQueue::TPiece &piece) const;
    // Records that the piece's family failed on it (`why`, for the log line) and hands it
    // to Next, to be rendered from its start; false when there is none.
    bool HandOn(TSpeechQueue::TPiece &piece, const QString &why);

private:
    TScriptVoices voices;
    std::set<QString> started;
};
