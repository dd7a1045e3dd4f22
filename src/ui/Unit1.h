#pragma once

#include <QMainWindow>
#include <QMargins>
#include <QPointer>

#include <functional>
#include <future>
#include <memory>

#include "banner/TBanner.h"
#include "banner/TFeedDownloader.h"
#include "core/ICuePlayer.h"
#include "core/IPlaybackView.h"
#include "files/TCsvFile.h"
#include "speech/TSpeechEngine.h"
#include "speech/TVoiceCatalog.h"
#include "speech/TVoiceToken.h"
#include "ui/TForm1Layout.h"
#include "ui/TQtTranslation.h"

class QFileDialog;
class TCueBank;
class TEventList;
class TEventTableModel;
class TLangIni;
class TPlaybackEngine;
class TRunKeeper;
class TRunOffer;
class TRunRecordWriter;
class TRoomDisplay;
struct TEventItem;

// The program's main window. Its controls are those of TForm1Layout; it wires them to the
// event list, the playback engine, the speech engine, the voice catalogue and the banner,
// and answers the playback engine's requests as its view. Everything runs on Qt's main
// thread; no handler waits for speech, and only start-up blocks (the feed's download).
class TForm1 : public QMainWindow, public TForm1Layout, public IPlaybackView
{
    Q_OBJECT

public:
    struct Services
    {
        TSpeechEngine::VoiceFactory voiceFactory;             // the synthesiser for the speech engine
        std::function<QList<TVoiceToken>()> installedVoices;  // the voices for the voice box
        std::unique_ptr<ICuePlayer> cuePlayer;                // may be null: cues are then silent
        QString programFolder;  // where the default event file and lang/ live; empty: the executable's folder
        std::unique_ptr<IFeedDownloader> feedDownloader;  // may be null: the built-in banner entry is shown
        std::function<bool()> systemSupported;            // the version test; empty: TSystemCheck
    };

    // How a language file load ended.
    enum class TLangLoad
    {
        Loaded,
        Missing,
        Unreadable
    };

    static constexpr const char *DefaultCsvFileName = "Voxtide_default.csv";

    explicit TForm1(Services services, QWidget *parent = nullptr);
    ~TForm1() override;

    QString GetLangText(const QString &section, const QString &key) const;

    // Event files.
    QString ProgramFolder() const;
    QString GetDefaultCsvPath() const;
    bool SaveCsvFile(const QString &path);
    void LoadDefaultCsv();

    // Language files and captions.
    QString LangCode() const { return FLangCode; }
    void SetLangCode(const QString &code) { FLangCode = code; }
    QString GetLangFilePath() const;
    TLangLoad LoadLanguageFile();
    void ApplyLanguage();

    // IPlaybackView
    QString LangText(const QString &section, const QString &key) const override;
    void SetStartCaption(const QString &caption) override;
    void SetClockText(const QString &text) override;
    void SetNextText(const QString &text) override;
    void SetEditingEnabled(bool enabled) override;
    void RefreshGrid() override;
    void RepaintGrid() override;

    // Event grid and editor panel.
    void UpdateMoveButtons();
    void ReadEditorInto(TEventItem &event) const;
    void ResetEditor();
    void LoadEditor(const TEventItem &event);
    int SelectedRow() const;

    // Banner: the link of the entry shown, and the feed's lines (null without a feed).
    QString AdLink() const { return FBanner.Link(); }
    const QStringList *AdLines() const { return FBanner.Lines(); }

    // Voice catalogue.
    void LoadVoices();
    // Refills the voice box from the catalogue with `index` selected (-1: none).
    void FillVoiceBox(int index);

    TEventList *Events() const { return FEvents.get(); }
    TPlaybackEngine *Playback() const { return FPlayback.get(); }
    TSpeechEngine *SpeechEngine() const { return FSpeechEngine.get(); }
    const TVoiceCatalog &VoiceCatalog() const { return FVoiceCatalog; }
    // The room display, once the View menu has opened it (closed, it stays for next time).
    TRoomDisplay *RoomDisplay() const { return FRoomDisplay.get(); }
    bool StartedUp() const { return startedUp; }

public slots:
    void ButtonAddClick();
    void ButtonApplyClick();
    void ButtonDeleteClick();
    void ButtonUpClick();
    void ButtonDownClick();
    void ButtonSpeakClick();
    void ButtonStartClick();
    void ButtonStopClick();
    void MainMenuPlaybackStartFromClick();
    void MenuItemDeleteAllClick();
    // Runs a file dialog in the last folder used; the chosen path, or empty.
    QString AskForFile(QFileDialog *dialog);
    void MainMenuCsvImportClick();
    void MainMenuCsvExportClick();
    void MainMenuLanguageJapaneseClick();
    void MainMenuLanguageEnglishClick();
    void MainMenuViewRoomDisplayClick(bool checked);
    void MainMenuViewRoomScreenClick(QAction *item);
    void EditTimeChange();
    void ComboBoxVoiceChange();
    void TimerMainTimer();
    void AdsTimerTimer();
    void RichEditAdsTextClick();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    // Fits the window to the screen it is on (TForm1Layout::FitToScreen).
    void FitToCurrentScreen();
    void closeEvent(QCloseEvent *event) override;

private:
    // Every signal of the controls to its handler: the one place where they are wired.
    void ConnectSignals();
    void FormCreate();
    void FormShow();
    void FormClose();
    // Imports an already read file: a halt of the playback engine that replaces the list
    // on the way (a file refused leaves it), so that the voice then hears of the texts
    // due next in the list the import leaves.
    void ImportCsv(const QString &path, TCsvFile::TReadResult result);
    bool ReplaceEvents(const QString &path, TCsvFile::TReadResult result);
    void SwitchLanguage(const QString &code, const QString &missingMessage);
    void ShowError(const QString &text);
    // The grid's column titles in the loaded language; none before the grid has its model.
    void ApplyHeaderCaptions();
    // Start-up: the feed, or the built-in entry for the whole run.
    void StartBanner();
    void ShowBannerEntry();
    void FatalEnd(const QString &text, const QString &caption);
    bool StringGridEventsSelectCell(int row);
    void StringGridEventsMouseDown(Qt::MouseButton button, int column, int row);
    // Space switches the selected row on or off, Delete deletes it as the Delete button
    // does; returns whether the key was one of them.
    bool StringGridEventsKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // Switches the event in `row` on or off (nothing outside 1..N), any play state.
    void ToggleRowEnabled(int row);
    // The Playback menu's commands follow the enabled state of their buttons.
    void UpdatePlaybackMenu();
    // Starts a run with the clock at `sec`, as Start from does.
    void StartRunFrom(qint32 sec);
    // Offers to continue a run of this list that was cut off, when its record is found.
    void OfferToContinue();
    void SelectRow(int row);
    // Every edit of the list ends here: the grid refilled from the list (the voice hears
    // of the texts due next again), `selectRow` selected, the move buttons updated.
    void ListChanged(int selectRow);
    void MoveSelectedEvent(void (TEventList::*move)(int &));
    void UpdateMoveButtons(int selectedRow);
    // The room display, made on first use.
    TRoomDisplay *RoomDisplayWindow();
    // The screens in the "Room display on" menu, the room display's own checked.
    void UpdateRoomScreenMenu();

    // What the window is given, and the sound cues: they outlive everything below.
    Services services;
    std::unique_ptr<TCueBank> FCues;

    // The window's members in their declared order; released in reverse. The playback
    // state (elapsed seconds, firing row, end pending, play state) is kept by the
    // playback engine, which stands where the first three of them stand.
    std::unique_ptr<TSpeechEngine> FSpeechEngine;
    std::unique_ptr<TEventList> FEvents;
    std::unique_ptr<TPlaybackEngine> FPlayback;
    std::unique_ptr<TRunRecordWriter> FRunWriter;  // the record of the run that is going
    std::unique_ptr<TRunKeeper> FRunKeeper;
    QPointer<TRunOffer> FRunOffer;               // the offer to continue a cut-off run, while it is shown
    int offerWaits = 0;                          // the times the offer waited for the window to be placed
    std::unique_ptr<TRoomDisplay> FRoomDisplay;  // follows FPlayback while open
    TBanner FBanner;
    QString FLangCode;
    QString FLastFolder;            // where the file dialogs open: the last file's folder
    TQtTranslation FQtTranslation;  // Qt's own texts in the window's language
    std::unique_ptr<TLangIni> FLangIni;
    TVoiceCatalog FVoiceCatalog;

    std::future<QList<TVoiceToken>> installedVoices;
    bool startedUp = false;
    bool keepDefaultFile = false;  // the default file could not be read nor moved aside: never overwrite it
    bool shownOnce = false;
    QMargins fittedFrame;  // the window frame the window was last fitted with

public:
    TEventTableModel *GridModel = nullptr;  // the grid's rows, owned by the window's object tree
};

extern TForm1 *Form1;
