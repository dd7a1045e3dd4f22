/*
 * Joins the voice lists of three synthesisers into one and prefixes the espeak-ng descriptions.
 */
#include "TInstalledVoices.h"

#include "synth/espeak/TEspeakVoiceList.h"
#include "synth/flite/TFliteModule.h"
#include "synth/openjtalk/TOpenJTalkSynthesizer.h"

QList<TVoiceToken> TInstalledVoices::List(const QString &espeakDataPath)
{
    QList<TVoiceToken> voices = TOpenJTalkSynthesizer::Voices();
    voices += TFliteModule::Voices();
    // By value, because the description is changed before the entry is appended.
    for (TVoiceToken voice : TEspeakVoiceList::Installed(espeakDataPath)) {
        voice.Description = QStringLiteral("espeak-ng – ") + voice.Description;
        voices.append(voice);
    }
    return voices;
}
