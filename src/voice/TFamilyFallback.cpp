#include "TFamilyFallback.h"

#include <QDebug>

#include <algorithm>

#include "speech/TextCut.h"

void TFamilyFallback::SetVoices(const TScriptVoices &newVoices, std::set<QString> families)
{
    voices = newVoices;
    started = std::move(families);
}

TVoiceToken TFamilyFallback::Next(const TSpeechQueue::TPiece &piece) const
{
    const TVoiceToken next = voices.FallbackFor(piece.Text, voices.Find(piece.Family, piece.Voice));
    const auto &failed = piece.FailedFamilies;
    if (next.Family.isEmpty() || next.Family == piece.Family || started.count(next.Family) == 0
        || std::find(failed.begin(), failed.end(), next.Family) != failed.end())
        return TVoiceToken{{}, {}, {}, {}};
    return next;
}

bool TFamilyFallback::HandOn(TSpeechQueue::TPiece &piece, const QString &why)
{
    piece.FailedFamilies.push_back(piece.Family);
    const TVoiceToken next = Next(piece);
    if (next.Family.isEmpty())
        return false;
    qWarning() << "TSpeechVoice: the synthesiser" << piece.Family << why << "; read by" << next.Family << next.Id
               << "instead:" << TextCut::Shortened(piece.Text, 61);
    piece.Family = next.Family;
    piece.Voice = next.Id;
    piece.Audio.reset();
    return true;
}
