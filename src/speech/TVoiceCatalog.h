#pragma once

#include <QList>
#include <QStringList>

#include "speech/TVoiceToken.h"

// The voices the window offers, in the order loaded or as arranged for the window's
// language (TVoiceNames), and the choice of the voice selected when the program starts.
// Plain data; used on the window's thread, nothing blocks.
class TVoiceCatalog final
{
public:
    // Replaces the whole list, in the order given.
    void Load(const QList<TVoiceToken> &voices);
    void Clear();
    // Names and orders the loaded voices for the window's language ("ja" or "en"), as
    // TVoiceNames does; each call starts again from the voices as loaded.
    void Arrange(const QString &languageCode);

    int Count() const;
    // Every voice, in the box's order.
    const QList<TVoiceToken> &Voices() const { return voices; }
    // The voice at index; an empty token when index is out of range.
    const TVoiceToken &At(int index) const;
    // The voice box's texts, in the same order.
    QStringList Descriptions() const;
    // The index of the voice with the same family and Id, -1 for none.
    int IndexOf(const TVoiceToken &voice) const;

    // The index of the first voice whose Language text contains "411" (Japanese) for a
    // Japanese interface or "409" (US English) otherwise, anywhere in the text. Without
    // such a voice the first one, or -1 when there are no voices.
    int ChooseDefaultVoice(bool japaneseInterface) const;

private:
    QList<TVoiceToken> loaded;
    QList<TVoiceToken> voices;
};
