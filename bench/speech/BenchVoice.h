#pragma once

// The program's speaking voice for the speech benchmarks: espeak-ng with Open JTalk and
// Flite beside it and MeCab's readings, as the program sets it up, over the output given.

#include <cstdio>
#include <memory>

#include "app/TEspeakVoice.h"
#include "audio/IAudioOutput.h"
#include "synth/espeak/TMecabReading.h"
#include "synth/flite/TFliteModule.h"
#include "synth/flite/TFliteSynthesizer.h"
#include "synth/openjtalk/TOpenJTalkSynthesizer.h"

#ifndef VOXTIDE_MODULE_DIR
#error "VOXTIDE_MODULE_DIR must name the folder of the Flite module"
#endif

// Null, with a line on stderr, when the synthesisers did not start.
inline std::unique_ptr<TEspeakVoice> MakeBenchVoice(std::unique_ptr<IAudioOutput> output)
{
    TFliteModule::SetFolder(QStringLiteral(VOXTIDE_MODULE_DIR));
    std::vector<TSpeechVoice::TFamily> natural{
        {TVoiceToken::OpenJTalkFamily, [] { return std::make_unique<TOpenJTalkSynthesizer>(); }},
        {TVoiceToken::FliteFamily, [] { return std::make_unique<TFliteSynthesizer>(); }},
    };
    auto mecab = std::make_shared<TMecabReading>();
    std::unique_ptr<TEspeakVoice> voice =
        TEspeakVoice::Create(std::move(output), QString(), std::move(natural),
                             [mecab](const QString &text) { return mecab->Reading(text); });
    if (!voice)
        std::fprintf(stderr, "the synthesisers did not start\n");
    return voice;
}
