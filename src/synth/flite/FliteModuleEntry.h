#pragma once

class ISynthesizer;

// The entry point of the Flite plugin module, which TFliteModule resolves by name: a new
// Flite synthesiser that the caller owns.
extern "C" {
using VoxtideCreateFliteFunction = ISynthesizer *();
}

inline constexpr const char *VoxtideCreateFliteName = "VoxtideCreateFlite";
