#pragma once

class ISynthesizer;

// The entry point of the Flite plugin module, which TFliteModule resolves by name: a new
// Flite synthesiser that the caller owns. Called on the thread that starts the Flite
// family (its rendering thread); it loads no voice and returns at once.
extern "C" {
using VoxtideCreateFliteFunction = ISynthesizer *();
}

inline constexpr const char *VoxtideCreateFliteName = "VoxtideCreateFlite";
