// The Flite plugin module's entry point.

#include "FliteModuleEntry.h"

#include "synth/flite/TFliteSynthesizer.h"

extern "C" Q_DECL_EXPORT ISynthesizer *VoxtideCreateFlite()
{
    return new TFliteSynthesizer;
}
