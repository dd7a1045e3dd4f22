#pragma once

// The window as the benchmarks of the window alone make it: a voice that says nothing,
// and the build tree's top as the program's folder, where lang/ sits beside the program.

#include <QCoreApplication>

#include <memory>

#include "app/TComposition.h"
#include "speech/ISpeechVoice.h"
#include "ui/window/Unit1.h"

class SilentSpeechVoice : public ISpeechVoice
{
public:
    void SetVolume(quint16) override {}
    void SetRate(int) override {}
    bool Speak(const QString &) override { return true; }
    void Purge() override {}
    bool IsSpeaking() override { return false; }
    bool SetVoice(const TVoiceToken &) override { return true; }
};

// The services of a window for a benchmark in build-bench/bench/<folder>/.
inline TComposition::Services BenchWindowServices()
{
    TComposition::Services services;
    services.voiceFactory = [] { return std::make_unique<SilentSpeechVoice>(); };
    services.programFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/../..");
    return services;
}

// The window built from those services, as the program builds it.
inline std::unique_ptr<TForm1> BenchWindow()
{
    return TComposition::CreateMainWindow(BenchWindowServices());
}
