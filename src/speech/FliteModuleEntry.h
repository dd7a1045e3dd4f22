#pragma once

#include <QList>

class ISynthesizer;
struct TVoiceToken;

// The entry points of the Flite plugin module, which TFliteModule resolves by name.
extern "C" {
using VoxtideFliteVoicesFunction = void(QList<TVoiceToken> *voices);
using VoxtideCreateFliteFunction = ISynthesizer *();
}

inline constexpr const char *VoxtideFliteVoicesName = "VoxtideFliteVoices";
inline constexpr const char *VoxtideCreateFliteName = "VoxtideCreateFlite";
