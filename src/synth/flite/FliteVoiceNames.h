#pragma once

#include <QList>
#include <QString>

#include <array>

#include "speech/TVoiceToken.h"

// Flite's voices as the voice box names them, natural ones first. Shared by the Flite
// synthesiser and by the program, which lists them without loading Flite.
struct TFliteVoiceName
{
    const char *Id;           // Flite's short name
    const char *Description;  // UTF-8
};

inline constexpr std::array<TFliteVoiceName, 5> FliteVoiceNames = {{
    {"slt", "Flite \u2013 slt, female (US English)"},
    {"rms", "Flite \u2013 rms, male (US English)"},
    {"awb", "Flite \u2013 awb, male (English, Scottish accent)"},
    {"kal16", "Flite \u2013 kal16, male (US English)"},
    {"kal", "Flite \u2013 kal, male (US English, 8 kHz)"},
}};

// Constant data and pure functions; any thread, nothing blocks.
// The index of a voice in FliteVoiceNames by its short name, -1 for none.
inline int FliteVoiceIndex(const QString &id)
{
    for (size_t i = 0; i < FliteVoiceNames.size(); ++i) {
        if (id == QLatin1String(FliteVoiceNames[i].Id))
            return int(i);
    }
    return -1;
}

// The voices as tokens for the voice box: Family FliteFamily, Language "409".
inline QList<TVoiceToken> FliteVoiceTokens()
{
    QList<TVoiceToken> voices;
    for (const TFliteVoiceName &name : FliteVoiceNames) {
        TVoiceToken token;
        token.Id = QString::fromLatin1(name.Id);
        token.Description = QString::fromUtf8(name.Description);
        token.Language = QStringLiteral("409");
        token.Family = TVoiceToken::FliteFamily;
        voices << token;
    }
    return voices;
}
