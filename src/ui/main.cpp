#include <QMessageBox>

#include <memory>

#include "TApplication.h"
#include "TCuePlayer.h"
#include "TEspeakVoice.h"
#include "TFeedDownloader.h"
#include "TFliteModule.h"
#include "TInstalledVoices.h"
#include "TMecabReading.h"
#include "TOpenJTalkSynthesizer.h"
#include "TPulseAudioOutput.h"
#include "TSingleInstance.h"
#include "Unit1.h"

namespace {

// A cue lasts under half a second: an output buffer that holds it whole takes it at once.
constexpr int CueBufferMs = 500;

}  // namespace

// The program takes no command-line arguments of its own and always exits with 0.
int main(int argc, char *argv[])
{
    TSingleInstance instance;
    // Without any lock (the runtime folder refuses it) the program runs all the same.
    if (instance.TryAcquire() == TSingleInstance::TAcquire::HeldElsewhere) {
        // Another copy is running: say so and leave it alone.
        TApplication app(argc, argv);
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Single Instance Warning"),
                        QStringLiteral("The application is already running."), QMessageBox::Ok);
        box.exec();
        return 0;
    }

    TApplication app(argc, argv);
    std::unique_ptr<TForm1> window;
    try {
        TForm1::Services services;
        // espeak-ng loads its data while the window is being built.
        // The synthesisers start on the voice's own thread while the window is built:
        // espeak-ng loads its data there; Open JTalk and Flite load a voice only when it
        // is first chosen, MeCab its dictionary when espeak-ng first reads Japanese.
        std::vector<TSpeechVoice::TFamily> natural{
            {TVoiceToken::OpenJTalkFamily, [] { return std::make_unique<TOpenJTalkSynthesizer>(); }},
            {TVoiceToken::FliteFamily, [] { return TFliteModule::Create(); }},
        };
        auto mecab = std::make_shared<TMecabReading>();
        services.voiceFactory = TEspeakVoice::CreateInBackground(
            std::make_unique<TPulseAudioOutput>(QByteArrayLiteral("Voxtide speech")), QString(), std::move(natural),
            [mecab](const QString &text) { return mecab->Reading(text); });
        services.installedVoices = [] { return TInstalledVoices::List(); };
        services.cuePlayer = std::make_unique<TCuePlayer>(
            std::make_unique<TPulseAudioOutput>(QByteArrayLiteral("Voxtide cues"), CueBufferMs));
        services.feedDownloader = std::make_unique<TFeedDownloader>();

        window = std::make_unique<TForm1>(std::move(services));
        Form1 = window.get();
        window->show();
        app.exec();
    } catch (...) {
        TApplication::ShowException(std::current_exception());
    }
    Form1 = nullptr;
    window.reset();
    instance.Release();
    return 0;
}
