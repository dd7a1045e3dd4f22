// The Flite plugin module's entry points: the voice list, and a new synthesiser that the
// caller owns.

#include "FliteModuleEntry.h"

#include "TFliteSynthesizer.h"

extern "C" Q_DECL_EXPORT void VoxtideFliteVoices(QList<TVoiceToken> *voices)
{
    *voices = TFliteSynthesizer::Voices();
}

extern "C" Q_DECL_EXPORT ISynthesizer *VoxtideCreateFlite()
{
    return new TFliteSynthesizer;
}
