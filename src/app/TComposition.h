#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

#include "banner/TFeedDownloader.h"
#include "core/ICuePlayer.h"
#include "core/IRunTime.h"
#include "core/ISoundOutputs.h"
#include "speech/TSpeechEngine.h"
#include "speech/TVoiceToken.h"

class TForm1;

// The composition root: builds the main window and everything it works with, in the
// start-up order (the Qt run-time, the language and its file, the sound cues, the speech
// engine, the event list with its playback engine and run record, the grid and editor,
// the banner, the list left last time), and hands each piece to the window as it is
// made. What the first paint does not need comes after it, on the event loop: the
// installed voices. A step that fails ends the start-up with its fatal message; the
// window is then shown briefly and the event loop ends. Called on Qt's main thread; it
// blocks for the start-up (the feed download waits on the network within its limits),
// and reading the installed voices after the first paint blocks the event loop while it
// runs.
class TComposition
{
public:
    // What the program is made of, given by the entry (the real ones) or by a test.
    struct Services
    {
        TSpeechEngine::VoiceFactory voiceFactory;             // the synthesiser for the speech engine
        std::function<QList<TVoiceToken>()> installedVoices;  // the voices for the voice box
        std::unique_ptr<ICuePlayer> cuePlayer;                // may be null: cues are then silent
        std::shared_ptr<ISoundOutputs> soundOutputs;          // may be null: the default output alone
        QString programFolder;  // where the default event file and lang/ live; empty: the executable's folder
        std::unique_ptr<IFeedDownloader> feedDownloader;  // may be null: the built-in banner entry is shown
        std::function<bool()> systemSupported;            // the version test; empty: TSystemCheck
        std::shared_ptr<const IRunTime> runTime;          // the run's clock; null: TBootClock
    };

    // The main window, built and started up; not shown yet.
    static std::unique_ptr<TForm1> CreateMainWindow(Services services);
};
