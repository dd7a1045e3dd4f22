/*
 * Joins the voice lists of three synthesiser families into one, marking the espeak-ng entries by a
 * prefix.
 */
#include "TInstalledVoices.h"

#include "TEspeakVoiceList.h"
#include "TFliteModule.h"
#include "TOpenJTalkSynthesizer.h"

QList<TVoiceToken> TInstalledVoices::List(const QString &espeakDataPath)
{
    QList<TVoiceToken> voices = TOpenJTalkSynthesizer::Voices();
    voices += TFliteModule::Voices();
    // A copy, as the description changes before appending.
    for (TVoiceToken voice : TEspeakVoiceList::Installed(espeakDataPath)) {
        voice.Description = QStringLiteral("espeak-ng – ") + voice.Description;
        voices.append(voice);
    }
    return voices;
}
