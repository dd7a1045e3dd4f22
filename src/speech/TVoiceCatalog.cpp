/*
 * Keeps the voice list twice, as loaded and as arranged for a language; lookups and indexes refer
 * to the arranged one, so an index taken before Load, Clear or Arrange may name another voice
 * afterwards.
 */
#include "TVoiceCatalog.h"

#include "speech/TVoiceNames.h"

void TVoiceCatalog::Load(const QList<TVoiceToken> &list)
{
    loaded = list;
    voices = list;
}

void TVoiceCatalog::Clear()
{
    loaded.clear();
    voices.clear();
}

void TVoiceCatalog::Arrange(const QString &languageCode)
{
    // Starts from the loaded list, so a second language replaces the first arrangement instead of
    // building on it.
    voices = TVoiceNames::Arranged(loaded, languageCode);
}

int TVoiceCatalog::Count() const
{
    return int(voices.size());
}

const TVoiceToken &TVoiceCatalog::At(int index) const
{
    // Static because a reference to it is returned and must outlive the call.
    static const TVoiceToken none;
    if (index < 0 || index >= voices.size())
        return none;
    return voices.at(index);
}

QStringList TVoiceCatalog::Descriptions() const
{
    QStringList descriptions;
    descriptions.reserve(voices.size());
    for (const TVoiceToken &voice : voices)
        descriptions.append(voice.Description);
    return descriptions;
}

int TVoiceCatalog::IndexOf(const TVoiceToken &voice) const
{
    for (int i = 0; i < voices.size(); ++i) {
        if (voices.at(i).Family == voice.Family && voices.at(i).Id == voice.Id)
            return i;
    }
    return -1;
}

int TVoiceCatalog::ChooseDefaultVoice(bool japaneseInterface) const
{
    const QString wanted = japaneseInterface ? QStringLiteral("411") : QStringLiteral("409");
    for (int i = 0; i < voices.size(); ++i) {
        if (voices.at(i).Language.contains(wanted))
            return i;
    }
    // Without a language match the first voice is taken; -1 means an empty list, which At answers
    // with an empty token.
    return voices.isEmpty() ? -1 : 0;
}
