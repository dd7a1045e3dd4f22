#pragma once

#include <QList>
#include <QStringList>

#include "TVoiceToken.h"

// The voices the window offers, in the synthesiser's order, and the choice of the voice
// selected when the program starts.
class TVoiceCatalog final
{
public:
    // Replaces the whole list.
    void Load(const QList<TVoiceToken> &voices);
    void Clear();

    int Count() const;
    // The voice at index; an empty token when index is out of range.
    const TVoiceToken &At(int index) const;
    // The voice box's texts, in the same order.
    QStringList Descriptions() const;

    // The index of the first voice whose Language text contains "411" (Japanese) for a
    // Japanese interface or "409" (US English) otherwise, anywhere in the text. Without
    // such a voice the first one, or -1 when there are no voices.
    int ChooseDefaultVoice(bool japaneseInterface) const;

private:
    QList<TVoiceToken> voices;
};
