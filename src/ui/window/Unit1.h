#pragma once

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

#include "core/IPlaybackView.h"
#include "files/TLanguage.h"
#include "speech/TVoiceCatalog.h"
#include "speech/TVoiceToken.h"
#include "ui/web/TWebDisplayMenu.h"
#include "ui/window/TForm1Layout.h"
#include "ui/window/TQtTranslation.h"

class ICuePlayer;
class ISoundOutputs;
class IFeedDownloader;
class TBannerPanel;
class TCueBank;
class TDefaultList;
class TEventEditor;
class TEventList;
class TEventTableModel;
class TListEditing;
class TListFiles;
class TPlaybackCommands;
class TPlaybackDisplay;
class TPlaybackEngine;
class TRoomDisplay;
class TRoomDisplayMenu;
class TRunKeeper;
class TRunRecordWriter;
class TShow;
class TSoundOutputMenu;
class TSpeechEngine;
class TVoiceBox;
class TWebDisplayMenu;
struct TEventItem;

// The program's main window. Its controls are those of TForm1Layout (Ui), their words
// TForm1Texts'. It wires them to what the composition root (app/TComposition) builds and
// hands it during start-up: the show (the list, its history and its run), the speech
// engine, the default list and the record of a run; each feature's helper takes its
// controls and listens to the show itself, and TPlaybackDisplay shows the run. The
// window builds its controls and hands them to the helpers; it holds no rule of its own. Everything runs on Qt's main thread; no handler waits for speech.
class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    // How a language file load ended.
    using TLangLoad = TLanguage::TLoad;

    // What the composition root makes for the run of a list, handed to the window once
    // made; the window releases them in the reverse order.
    struct TListParts
    {
        std::unique_ptr<TShow> Show;
        std::unique_ptr<TRunRecordWriter> RunWriter;  // the record of the run that is going
        std::unique_ptr<TRunKeeper> RunKeeper;
        std::unique_ptr<TDefaultList> DefaultList;
        TWebDisplayMenu::TParts Web;  // the room display for browsers and the broker
    };

    // `programFolder` holds lang/ (a trailing "/" is optional).
    explicit TForm1(const QString &programFolder, QWidget *parent = nullptr);
    ~TForm1() override;

    // Start-up, in the order the composition root calls the steps; a fatal end stops it.
    void FatalEnd(const QString &text, const QString &caption);
    TLangLoad UseLanguage(const QString &code);
    // The sound server's outputs for Playback → Sound output (null: the default alone);
    // the remembered choice is handed to them at once.
    void UseSoundOutputs(std::shared_ptr<ISoundOutputs> outputs);
    void UseSpeech(std::unique_ptr<ICuePlayer> cuePlayer, std::unique_ptr<TCueBank> cues,
                   std::unique_ptr<TSpeechEngine> speechEngine);
    void UseList(TListParts parts);
    // The built-in entry, until FetchBannerFeed's download answers (null: for the whole run).
    void StartBanner(std::unique_ptr<IFeedDownloader> feedDownloader);
    // Fetches the banner's feed on a thread of its own; its entry shows when it comes.
    void FetchBannerFeed();
    void OpenDefaultList();
    void EndStartUp();
    // The steps the first paint does not need, run on the event loop's turn after the
    // window is first painted; StartUpDone() is true once they have run and the banner's
    // feed has answered.
    void SetAfterFirstPaint(std::function<void()> steps);
    // The installed voices, for the voice box and the speech engine: until they are
    // given, the grid warns of no text that no voice reads.
    void UseVoices(const QList<TVoiceToken> &installedVoices);

    // The controls, menus and components, built by TForm1Layout.
    TForm1Layout &Ui() { return FUi; }
    const TForm1Layout &Ui() const { return FUi; }

    QString GetLangText(const QString &section, const QString &key) const;
    QString LangCode() const { return FLanguage.Code(); }

    // What the playback engine shows through the window: the clock, the countdown, the
    // Start caption, the editor closed during a run.
    IPlaybackView &PlaybackView();

    // Event grid and editor panel.
    void ReadEditorInto(TEventItem &event) const;
    int SelectedRow() const;
    // Banner: the link of the entry shown, and the feed's lines (null without a feed).
    QString AdLink() const;
    const QStringList *AdLines() const;
    TShow *Show() const { return FShow.get(); }
    const TEventList *Events() const;
    const TPlaybackEngine *Playback() const;
    TSpeechEngine *SpeechEngine() const { return FSpeechEngine.get(); }
    // The list's files (the default list's writes); null before UseList.
    TListFiles *ListFiles() const { return FListFiles; }
    const TVoiceCatalog &VoiceCatalog() const;
    // The room display, once the View menu has opened it (closed, it stays for next time).
    TRoomDisplay *RoomDisplay() const;
    TWebDisplayMenu *WebDisplayMenu() const { return FWebDisplayMenu.get(); }
    bool StartedUp() const { return startedUp; }
    bool StartUpDone() const;

    // The run's clock woke (TimerMain's tick handler).
    void TimerMainTimer();
    // The banner's turn (AdsTimer).
    void AdsTimerTimer();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The window's own controls to their handlers: the File and Language menus, Preview,
    // the Alt+letter keys.
    void ConnectSignals();
    void FormShow();
    void FormClose();
    void ApplyLanguage();
    void SwitchLanguage(const QString &code, const char *missingKey);
    void ShowError(const QString &text);
    // The grid's column titles in the loaded language; none before the grid has its model.
    void ApplyHeaderCaptions();
    void ButtonSpeakClick();

    TForm1Layout FUi;
    // What the composition root hands over, in the order it is made; released in reverse.
    std::unique_ptr<ICuePlayer> FCuePlayer;
    std::unique_ptr<TCueBank> FCues;
    std::unique_ptr<TSpeechEngine> FSpeechEngine;
    std::unique_ptr<TShow> FShow;
    std::unique_ptr<TRunRecordWriter> FRunWriter;
    std::unique_ptr<TRunKeeper> FRunKeeper;
    std::unique_ptr<TRoomDisplayMenu> FRoomDisplayMenu;  // listens to FShow
    std::unique_ptr<TWebDisplayMenu> FWebDisplayMenu;    // listens to FShow
    TLanguage FLanguage;                                 // the code and its file
    TQtTranslation FQtTranslation;                       // Qt's own texts in the window's language
    // The window's helpers, in its object tree: each wires a part of the controls.
    TEventEditor *FEditor = nullptr;
    TVoiceBox *FVoiceBox = nullptr;        // and the voice catalogue
    TBannerPanel *FBannerPanel = nullptr;  // and the feed
    // From UseList on, each listening to the show:
    TListEditing *FListEditing = nullptr;            // the grid's selection and the list's edits
    TListFiles *FListFiles = nullptr;                // and the default list
    TPlaybackCommands *FPlaybackCommands = nullptr;  // the run's commands and the offer
    TPlaybackDisplay *FPlaybackDisplay = nullptr;    // the run as the window shows it
    TSoundOutputMenu *FSoundOutputMenu = nullptr;    // from UseSoundOutputs on
    bool startedUp = false;
    bool startUpDone = false;
    std::function<void()> afterFirstPaint;
    bool shownOnce = false;

public:
    TEventTableModel *GridModel = nullptr;  // the grid's rows, owned by the window's object tree
};

extern TForm1 *Form1;
