#include "TComposition.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "app/TSystemCheck.h"
#include "banner/TFeedDownloader.h"
#include "broker/TMqttPublisher.h"
#include "broker/TSecretStore.h"
#include "core/ICuePlayer.h"
#include "core/TBootClock.h"
#include "core/TCueBank.h"
#include "core/TDriftFreeTimer.h"
#include "core/TEventList.h"
#include "core/TShow.h"
#include "core/TUiLanguage.h"
#include "files/TDefaultList.h"
#include "files/TRunKeeper.h"
#include "files/TRunRecordWriter.h"
#include "files/TSettingsFile.h"
#include "ui/TUiTexts.h"
#include "ui/window/Unit1.h"
#include "web/TWebDisplay.h"

namespace {

// The start-up steps after the window's controls exist, up to what its first paint shows;
// returns at a fatal end, or with the steps after the first paint handed to the window.
void StartUp(TForm1 &window, TComposition::Services &services, const QString &programFolder)
{
    // The Qt run-time must be at least the one this build was made for.
    const bool supported = services.systemSupported ? services.systemSupported() : TSystemCheck::IsSupported();
    if (!supported) {
        window.FatalEnd(TUiTexts::Text("Fatal.Unsupported", QString()).arg(TSystemCheck::MinimumVersion()),
                        TUiTexts::Text("Fatal.Caption", QString()));
        return;
    }

    // The interface language and its file, which also sets every caption.
    if (window.UseLanguage(TUiLanguage::Code()) != TForm1::TLangLoad::Loaded) {
        window.FatalEnd(TUiTexts::Text("Fatal.NoLanguageFile", QString()), TUiTexts::Text("Fatal.Caption", QString()));
        return;
    }

    // Where the sound goes, as chosen last time, before anything sounds; then the sound
    // cues and the speech engine.
    window.UseSoundOutputs(std::move(services.soundOutputs));
    auto cues = std::make_unique<TCueBank>(services.cuePlayer.get());
    cues->LoadCues();
    auto speech = std::make_unique<TSpeechEngine>(services.voiceFactory);
    if (!speech->Initialize()) {
        window.FatalEnd(window.GetLangText(QStringLiteral("Message"), QStringLiteral("TTSInitFailed")),
                        window.GetLangText(QStringLiteral("Message"), QStringLiteral("Fatal")));
        return;
    }

    TSpeechEngine *speechEngine = speech.get();
    TCueBank *cueBank = cues.get();
    window.UseSpeech(std::move(services.cuePlayer), std::move(cues), std::move(speech));

    // The show (the event list, its history and the run that plays it on the window's
    // clock), and the record of the run that is going, beside the list file, so that a
    // run cut off can be continued at the next start.
    TForm1::TListParts list;
    // The run keeps time by the boot clock, which counts on while the machine sleeps.
    std::shared_ptr<const IRunTime> runTime = services.runTime;
    if (!runTime)
        runTime = std::make_shared<TBootClock>();
    list.Show = std::make_unique<TShow>(window.PlaybackView(), *window.Ui().TimerMain, std::move(runTime));
    list.Show->SetCues(cueBank);
    list.DefaultList =
        std::make_unique<TDefaultList>(TDefaultList::FolderFor(programFolder, TDefaultList::UserDataFolder()));
    list.RunWriter = std::make_unique<TRunRecordWriter>(list.DefaultList->RunRecordPath());
    list.RunKeeper = std::make_unique<TRunKeeper>(
        list.Show->Events(), *list.RunWriter, [] { return QDateTime::currentDateTimeUtc(); },
        [speechEngine] { return speechEngine->IsSpeaking(); });
    list.Show->Playback().AddListener(list.RunKeeper.get());
    // The room display for browsers (its server on a thread of its own) and the campus
    // broker's publisher; where no keyring answers, the broker's password is kept in a
    // file beside the settings file.
    list.Web.Display = std::make_unique<TWebDisplay>();
    list.Web.Publisher = std::make_unique<TMqttPublisher>();
    list.Web.Secrets = std::make_unique<TSecretStore>(
        QFileInfo(TSettingsFile::PathFor(TSettingsFile::ProgramOrganization, TSettingsFile::ProgramApplication))
            .dir()
            .filePath(QStringLiteral("broker-password")));
    // The grid, the editor and the playback controls take them up.
    window.UseList(std::move(list));

    // The banner: its built-in entry, until the feed fetched after the first paint comes.
    window.StartBanner(std::move(services.feedDownloader));

    // The list the user left last time.
    window.OpenDefaultList();

    // Once the window is painted: the banner's feed, on a thread of its own; the installed
    // voices (reading them takes a while), for the voice box and the speech engine. Only
    // then does the playback engine speak, so the texts due first are prepared ahead with
    // the voice for each one's script.
    window.SetAfterFirstPaint([&window, installedVoices = std::move(services.installedVoices)] {
        window.FetchBannerFeed();
        window.UseVoices(installedVoices ? installedVoices() : QList<TVoiceToken>());
        window.Show()->SetSpeechEngine(window.SpeechEngine());
    });
}

}  // namespace

std::unique_ptr<TForm1> TComposition::CreateMainWindow(Services services)
{
    const QString programFolder =
        services.programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : services.programFolder;

    auto window = std::make_unique<TForm1>(programFolder);
    StartUp(*window, services, programFolder);
    // The window's size is fixed once the captions are final.
    window->EndStartUp();
    return window;
}
