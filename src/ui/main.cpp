#include <QMessageBox>

#include <memory>

#include "TApplication.h"
#include "TCuePlayer.h"
#include "TEspeakVoice.h"
#include "TEspeakVoiceList.h"
#include "TFeedDownloader.h"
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
        services.voiceFactory = TEspeakVoice::CreateInBackground(
            std::make_unique<TPulseAudioOutput>(QByteArrayLiteral("Voxtide speech")));
        services.installedVoices = [] { return TEspeakVoiceList::Installed(); };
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
