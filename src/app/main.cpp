#include <QMessageBox>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

#include "app/SanitizerExit.h"
#include "app/TApplication.h"
#include "app/TComposition.h"
#include "app/TEspeakVoice.h"
#include "app/TInstalledVoices.h"
#include "app/TSingleInstance.h"
#include "audio/TCuePlayer.h"
#include "audio/TPulseAudioOutput.h"
#include "audio/TSoundOutputs.h"
#include "banner/TFeedDownloader.h"
#include "synth/espeak/TMecabReading.h"
#include "synth/flite/TFliteModule.h"
#include "synth/openjtalk/TOpenJTalkSynthesizer.h"
#include "ui/TUiTexts.h"
#include "ui/window/Unit1.h"

namespace {

// A cue lasts under half a second: an output buffer that holds it whole takes it at once.
constexpr int CueBufferMs = 500;
// Speech keeps a second of sound at the server: a player thread held up by a busy
// machine for less than that leaves no gap. Stop flushes it, so it costs nothing.
constexpr int SpeechBufferMs = 1000;
// Closing ends the process within this time, whatever a synthesiser is doing: the list
// is saved by then, and a synthesis that does not return is not waited for.
constexpr auto ExitDeadline = std::chrono::milliseconds(900);

}  // namespace

// The program takes no command-line arguments of its own and always exits with 0.
int main(int argc, char *argv[])
{
    SanitizerExit::WaitForQtThreadsAtExit();
    TSingleInstance instance;
    // Without any lock (the runtime folder refuses it) the program runs all the same.
    if (instance.TryAcquire() == TSingleInstance::TAcquire::HeldElsewhere) {
        // Another copy is running: say so and leave it alone.
        TApplication app(argc, argv);
        QMessageBox box(QMessageBox::Warning, TUiTexts::Text("Instance.Caption", QString()),
                        TUiTexts::Text("Instance.Running", QString()), QMessageBox::Ok);
        box.exec();
        return 0;
    }

    TApplication app(argc, argv);
    std::unique_ptr<TForm1> window;
    try {
        TComposition::Services services;
        // The synthesisers start on the voice's own thread while the window is built:
        // espeak-ng loads its data there; Open JTalk and Flite load a voice only when it
        // is first chosen, MeCab its dictionary when espeak-ng first reads Japanese.
        std::vector<TSpeechVoice::TFamily> natural{
            {TVoiceToken::OpenJTalkFamily, [] { return std::make_unique<TOpenJTalkSynthesizer>(); }},
            {TVoiceToken::FliteFamily, [] { return TFliteModule::Create(); }},
        };
        // Both outputs play on the output chosen in the Sound output menu.
        auto outputs = std::make_shared<TSoundOutputs>();
        services.soundOutputs = outputs;
        auto mecab = std::make_shared<TMecabReading>();
        services.voiceFactory = TEspeakVoice::CreateInBackground(
            std::make_unique<TPulseAudioOutput>(QByteArrayLiteral("Voxtide speech"), SpeechBufferMs,
                                                TSteadyClock::Shared(), outputs),
            QString(), std::move(natural), [mecab](const QString &text) { return mecab->Reading(text); });
        services.installedVoices = [] { return TInstalledVoices::List(); };
        services.cuePlayer = std::make_unique<TCuePlayer>(std::make_unique<TPulseAudioOutput>(
            QByteArrayLiteral("Voxtide cues"), CueBufferMs, TSteadyClock::Shared(), outputs));
        services.feedDownloader = std::make_unique<TFeedDownloader>();

        window = TComposition::CreateMainWindow(std::move(services));
        Form1 = window.get();
        window->show();
        app.exec();
    } catch (...) {
        TApplication::ShowException(std::current_exception());
    }
    Form1 = nullptr;
    // The list has been saved when the window closed. Taking the window down ends every
    // synthesis; one that does not return in time is cut short with the process.
    std::promise<void> closed;
    std::thread watchdog([done = closed.get_future()] {
        if (done.wait_for(ExitDeadline) == std::future_status::timeout) {
            qWarning("Voxtide: a synthesis did not end in time; the program ends without it");
            std::_Exit(0);
        }
    });
    window.reset();
    closed.set_value();
    watchdog.join();
    instance.Release();
    return 0;
}
