#pragma once

#include <array>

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
