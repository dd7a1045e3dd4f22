#include "Unit1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "banner/TFeedDownloader.h"
#include "broker/TSecretStore.h"
#include "core/ICuePlayer.h"
#include "core/TCueBank.h"
#include "core/TDriftFreeTimer.h"
#include "core/TEventList.h"
#include "core/TEventTableModel.h"
#include "core/TShow.h"
#include "files/TDefaultList.h"
#include "files/TRunKeeper.h"
#include "files/TRunRecordWriter.h"
#include "speech/TSpeechEngine.h"
#include "ui/TUiTexts.h"
#include "ui/banner/TBannerPanel.h"
#include "ui/list/TEventEditor.h"
#include "ui/list/TEventGridDelegate.h"
#include "ui/list/TListEditing.h"
#include "ui/list/TListFiles.h"
#include "ui/list/TSpinEdit.h"
#include "ui/list/TStringGrid.h"
#include "ui/playback/TPlaybackCommands.h"
#include "ui/playback/TPlaybackDisplay.h"
#include "ui/playback/TRunOffer.h"
#include "ui/playback/TStatusLabel.h"
#include "ui/room/TRoomDisplayMenu.h"
#include "ui/sound/TSoundOutputMenu.h"
#include "ui/voice/TVoiceBox.h"
#include "ui/web/TWebDisplayMenu.h"
#include "ui/window/TForm1Texts.h"
#include "ui/window/TScreenFitter.h"
#include "web/TWebDisplay.h"

TForm1 *Form1 = nullptr;

TForm1::TForm1(const QString &programFolder, QWidget *parent)
    : QMainWindow(parent)
    , FLanguage(programFolder)
{
    FUi.BuildLayout(this);
    FEditor = new TEventEditor({FUi.CheckBoxEnabled, FUi.EditTime, FUi.LabelTimeMinSec, FUi.EditText,
                                FUi.SpinEditVolume, FUi.SpinEditRate, FUi.LabelEditMessage},
                               this);
    FVoiceBox = new TVoiceBox(FUi.ComboBoxVoice, this);
    FBannerPanel = new TBannerPanel(FUi.RichEditAdsText, FUi.AdsTimer, this);
    FPlaybackDisplay = new TPlaybackDisplay(
        {FUi.ButtonStart, FUi.LabelTime, FUi.LabelNextRemain, FUi.GroupBoxEventEdit, FUi.MainMenuFile->menuAction(),
         FUi.MainMenuLanguage->menuAction(), FUi.StringGridEvents},
        [this](const char *section, const char *key) {
            return GetLangText(QString::fromLatin1(section), QString::fromLatin1(key));
        },
        this);
    new TScreenFitter(this, FUi);
    ConnectSignals();
}

TForm1::~TForm1()
{
    // The room display listens to the playback engine and reads the list.
    FRoomDisplayMenu.reset();
    FWebDisplayMenu.reset();
    // The helpers that listen to the show go before it.
    delete FPlaybackCommands;
    delete FListEditing;
    delete FListFiles;
    if (GridModel)
        FUi.StringGridEvents->setModel(nullptr);
    // The run record's keeper listens to the run; the show's engine refers to the speech
    // engine and the cues.
    if (FShow && FRunKeeper)
        FShow->Playback().RemoveListener(FRunKeeper.get());
    FShow.reset();
    FVoiceBox->Clear();
    if (FSpeechEngine) {
        FSpeechEngine->Shutdown();
        FSpeechEngine.reset();
    }
}

void TForm1::ConnectSignals()
{
    FUi.TimerMain->SetTickHandler([this] { TimerMainTimer(); });

    connect(FUi.ButtonSpeak, &QPushButton::clicked, this, &TForm1::ButtonSpeakClick);
    connect(FUi.MainMenuPlaybackPreview, &QAction::triggered, this, &TForm1::ButtonSpeakClick);
    connect(FUi.MainMenuCsvImport, &QAction::triggered, this, [this] {
        if (FListFiles)
            FListFiles->Import(FUi.OpenDialog());
    });
    connect(FUi.MainMenuCsvExport, &QAction::triggered, this, [this] {
        if (FListFiles)
            FListFiles->Export(FUi.SaveDialog());
    });
    connect(FUi.MainMenuLanguageJapanese, &QAction::triggered, this,
            [this] { SwitchLanguage(QStringLiteral("ja"), "Fatal.NoJapaneseFile"); });
    connect(FUi.MainMenuLanguageEnglish, &QAction::triggered, this,
            [this] { SwitchLanguage(QStringLiteral("en"), "Fatal.NoEnglishFile"); });
    // Alt+letter keys: a button's key presses it, a field's key moves the focus there.
    const std::pair<QShortcut *, QPushButton *> pressKeys[] = {
        {FUi.KeyAdd, FUi.ButtonAdd},     {FUi.KeyApply, FUi.ButtonApply}, {FUi.KeyDelete, FUi.ButtonDelete},
        {FUi.KeySpeak, FUi.ButtonSpeak}, {FUi.KeyMoveUp, FUi.ButtonUp},   {FUi.KeyMoveDown, FUi.ButtonDown}};
    for (const auto &[key, button] : pressKeys)
        connect(key, &QShortcut::activated, button, &QPushButton::click);
    const std::pair<QShortcut *, QWidget *> focusKeys[] = {{FUi.KeyTime, FUi.EditTime},
                                                           {FUi.KeyText, FUi.EditText},
                                                           {FUi.KeyVolume, FUi.SpinEditVolume},
                                                           {FUi.KeyRate, FUi.SpinEditRate},
                                                           {FUi.KeyVoice, FUi.ComboBoxVoice}};
    for (const auto &[key, field] : focusKeys)
        connect(key, &QShortcut::activated, field, [field = field] { field->setFocus(Qt::ShortcutFocusReason); });
}

void TForm1::FatalEnd(const QString &text, const QString &caption)
{
    // The window has not been shown yet: a box owned by it would be placed around its
    // unplaced frame, at the screen's corner. Without an owner it is centred on the screen.
    QMessageBox::critical(isVisible() ? this : nullptr, caption, text);
    // Leaves the event loop without closing the window, so the close-time save
    // does not run and the default event file stays as it is.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

TForm1::TLangLoad TForm1::UseLanguage(const QString &code)
{
    QString error;
    const TLangLoad load = FLanguage.Use(code, &error);
    if (load == TLangLoad::Unreadable)
        ShowError(error);
    if (load == TLangLoad::Loaded)
        ApplyLanguage();
    return load;
}

void TForm1::UseSoundOutputs(std::shared_ptr<ISoundOutputs> outputs)
{
    delete FSoundOutputMenu;
    FSoundOutputMenu = new TSoundOutputMenu(FUi.MainMenuPlaybackSoundOutput, FUi.LabelSoundOutput, std::move(outputs),
                                            FLanguage.Code(), this);
}

void TForm1::UseSpeech(std::unique_ptr<ICuePlayer> cuePlayer, std::unique_ptr<TCueBank> cues,
                       std::unique_ptr<TSpeechEngine> speechEngine)
{
    FCuePlayer = std::move(cuePlayer);
    FCues = std::move(cues);
    FSpeechEngine = std::move(speechEngine);
}

void TForm1::UseVoices(const QList<TVoiceToken> &installedVoices)
{
    FVoiceBox->Load(installedVoices, FLanguage.Code(), FLanguage.Code() == QLatin1String("ja"), FSpeechEngine.get());
    // The rows' warnings of texts that no voice reads follow the voices now known.
    if (GridModel)
        FUi.StringGridEvents->viewport()->update();
}

void TForm1::UseList(TListParts parts)
{
    FShow = std::move(parts.Show);
    FRunWriter = std::move(parts.RunWriter);
    FRunKeeper = std::move(parts.RunKeeper);
    TShow &show = *FShow;
    // The list's files first: a change is on disk before anything else hears of it.
    FListFiles = new TListFiles(this, show, std::move(parts.DefaultList));
    FListFiles->SetLangCode(FLanguage.Code());
    const auto speaking = [this] { return FSpeechEngine && FSpeechEngine->IsSpeaking(); };
    FRoomDisplayMenu = std::make_unique<TRoomDisplayMenu>(FUi.MainMenuViewRoomDisplay, FUi.MainMenuViewRoomScreen, show,
                                                          speaking, FLanguage.Code(), nullptr);
    FWebDisplayMenu = std::make_unique<TWebDisplayMenu>(FUi.MainMenuViewWebDisplay, show, speaking,
                                                        std::move(parts.Web), FLanguage.Code(), this);
    FRoomDisplayMenu->ShareWindow(this,
                                  {FUi.MainMenuPlaybackStart, FUi.MainMenuPlaybackStartFrom, FUi.MainMenuPlaybackStop,
                                   FUi.MainMenuPlaybackAddTime, FUi.MainMenuPlaybackContinueStopped});

    // Grid: five columns, one row (the header). A text that no installed voice can read,
    // or with nothing in it to say (emoji alone), would be silent in a run: its row says
    // so, and a run's start names them in the log (the show asks the same rule).
    GridModel = new TEventTableModel(show.Events(), this);
    FUi.StringGridEvents->setModel(GridModel);
    GridModel->SetTextWarning([this](const QString &text) {
        const char *key = FVoiceBox->SilenceKey(text);
        return key ? TUiTexts::Text(key, FLanguage.Code()) : QString();
    });
    show.SetSilentRule([this](const QString &text) { return FVoiceBox->SilenceKey(text) != nullptr; });
    FUi.StringGridEvents->setItemDelegate(
        new TEventGridDelegate([this] { return FShow ? FShow->Playback().FiringRow() : 0; }, FUi.StringGridEvents));
    FListEditing = new TListEditing({FUi.StringGridEvents, FUi.PopupMenuEvents, FUi.MenuItemDeleteAll, FUi.ButtonAdd,
                                     FUi.ButtonApply, FUi.ButtonDelete, FUi.ButtonUp, FUi.ButtonDown,
                                     FUi.MainMenuEditUndo, FUi.MainMenuEditRedo},
                                    *FEditor, show, *GridModel, this);
    FListEditing->SetLangCode(FLanguage.Code());
    FPlaybackCommands = new TPlaybackCommands({FUi.ButtonStart, FUi.ButtonStop, FUi.MainMenuPlaybackStart,
                                               FUi.MainMenuPlaybackStartFrom, FUi.MainMenuPlaybackStop,
                                               FUi.MainMenuPlaybackContinueStopped, FUi.MainMenuPlaybackAddTime,
                                               FUi.MainMenuPlaybackPreview},
                                              show, *FRunWriter, this);
    FPlaybackCommands->SetLangCode(FLanguage.Code());
    FUi.SizeGridColumns();
    ApplyHeaderCaptions();
    FUi.StringGridEvents->SetRow(0);

    FEditor->Reset();
    connect(FPlaybackDisplay, &TPlaybackDisplay::GridRefreshAsked, FListEditing, &TListEditing::RefreshGrid);
    FPlaybackDisplay->ShowPlayState(show.PlayState());
    FUi.TimerMain->Stop();
    startedUp = true;
}

void TForm1::StartBanner(std::unique_ptr<IFeedDownloader> feedDownloader)
{
    FBannerPanel->Start(std::move(feedDownloader), FLanguage.Code());
}

void TForm1::FetchBannerFeed()
{
    FBannerPanel->Fetch();
}

bool TForm1::StartUpDone() const
{
    return startUpDone && FBannerPanel->Settled();
}

void TForm1::OpenDefaultList()
{
    FListFiles->OpenDefault();
}

void TForm1::EndStartUp()
{
    FUi.FixWindowSize();
}

void TForm1::SetAfterFirstPaint(std::function<void()> steps)
{
    afterFirstPaint = std::move(steps);
}

bool TForm1::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    // After the first paint has been handed to the window system: the user sees the
    // window while the rest of start-up runs.
    if (event->type() == QEvent::Paint && afterFirstPaint) {
        QTimer::singleShot(0, this, [this, steps = std::move(afterFirstPaint)] {
            steps();
            startUpDone = true;
        });
        afterFirstPaint = nullptr;
    }
    return handled;
}

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!shownOnce) {
        shownOnce = true;
        FormShow();
    }
}

void TForm1::FormShow()
{
    if (FListEditing)
        FListEditing->UpdateMoveButtons();
    // The room display comes back where it was when it was open as the program closed.
    if (FRoomDisplayMenu)
        FRoomDisplayMenu->ReopenIfLeftOpen();
    // So is the display for browsers, when it was being served.
    if (FWebDisplayMenu)
        FWebDisplayMenu->ServeIfLeftOn();
    // A run of the list that was cut off is offered once the window is up, beside it.
    if (FPlaybackCommands)
        QTimer::singleShot(0, FPlaybackCommands, &TPlaybackCommands::OfferToContinue);
}

void TForm1::keyPressEvent(QKeyEvent *event)
{
    // Enter carries out Add, as the window's default button, unless another button has
    // the focus: then that button is pressed.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto *button = qobject_cast<QPushButton *>(focusWidget())) {
            if (button->isEnabled())
                button->click();
        } else if (FUi.ButtonAdd->isEnabled() && FUi.ButtonAdd->isVisibleTo(this)) {
            FUi.ButtonAdd->click();
        }
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

QString TForm1::GetLangText(const QString &section, const QString &key) const
{
    return FLanguage.Text(section, key);
}

void TForm1::ApplyLanguage()
{
    const auto text = [this](const char *section, const char *key) {
        return GetLangText(QString::fromLatin1(section), QString::fromLatin1(key));
    };
    TForm1Texts::ApplyCaptions(FUi, text);
    ApplyHeaderCaptions();
    TForm1Texts::ApplyKeyTexts(FUi, FLanguage.Code());
    TForm1Texts::ApplyAccessibleNames(FUi, FLanguage.Code());
    FEditor->SetLangCode(FLanguage.Code());
    FPlaybackDisplay->SetLangCode(FLanguage.Code());
    if (FRoomDisplayMenu)
        FRoomDisplayMenu->SetLangCode(FLanguage.Code());
    if (FWebDisplayMenu)
        FWebDisplayMenu->SetLangCode(FLanguage.Code());
    if (FListFiles)
        FListFiles->SetLangCode(FLanguage.Code());
    if (FSoundOutputMenu)
        FSoundOutputMenu->SetLangCode(FLanguage.Code());
    if (FListEditing)
        FListEditing->SetLangCode(FLanguage.Code());
    if (FPlaybackCommands)
        FPlaybackCommands->SetLangCode(FLanguage.Code());
    // Qt's own texts (file dialogs, message box buttons) follow the window's language.
    FQtTranslation.Use(FLanguage.Code());
    // The voices are named and ordered in the window's language; the chosen one stays.
    FVoiceBox->Arrange(FLanguage.Code());
}

void TForm1::ApplyHeaderCaptions()
{
    if (!GridModel)
        return;
    for (int c = 0; c < TEventTableModel::ColumnCount; ++c)
        GridModel->SetHeaderText(
            c, GetLangText(QStringLiteral("EventList"), QString::fromLatin1(TForm1Texts::HeaderKey(c))));
}

void TForm1::ShowError(const QString &text)
{
    QMessageBox::critical(this, TUiTexts::Text("Message.ErrorCaption", FLanguage.Code()), text);
}

void TForm1::SwitchLanguage(const QString &code, const char *missingKey)
{
    if (UseLanguage(code) != TLangLoad::Missing)
        return;  // loaded, or an unreadable file already reported: the window stays
    QMessageBox::critical(this, TUiTexts::Text("Fatal.Caption", code), TUiTexts::Text(missingKey, code));
    close();  // as if the user closed it: the list is saved
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // The room display closes with the window, keeping its place for the next start.
    if (FRoomDisplayMenu)
        FRoomDisplayMenu->Close();
    if (FWebDisplayMenu)
        FWebDisplayMenu->Close();
    FormClose();
    QMainWindow::closeEvent(event);
}

void TForm1::FormClose()
{
    // Every close saves the list, whatever the play state; a failed save is reported
    // and the window still closes.
    if (startedUp)
        FListFiles->SaveDefault();
}

IPlaybackView &TForm1::PlaybackView()
{
    return *FPlaybackDisplay;
}

int TForm1::SelectedRow() const
{
    return FUi.StringGridEvents->Row();
}

void TForm1::ReadEditorInto(TEventItem &event) const
{
    FEditor->Read(event);
}

void TForm1::ButtonSpeakClick()
{
    if (FSpeechEngine)
        FSpeechEngine->Speak(FUi.EditText->text(), FUi.SpinEditVolume->TypedValue(), FUi.SpinEditRate->TypedValue());
}

QString TForm1::AdLink() const
{
    return FBannerPanel->Banner().Link();
}

const QStringList *TForm1::AdLines() const
{
    return FBannerPanel->Banner().Lines();
}

const TVoiceCatalog &TForm1::VoiceCatalog() const
{
    return FVoiceBox->Catalog();
}

const TEventList *TForm1::Events() const
{
    return FShow ? &FShow->Events() : nullptr;
}

const TPlaybackEngine *TForm1::Playback() const
{
    return FShow ? &FShow->Playback() : nullptr;
}

TRoomDisplay *TForm1::RoomDisplay() const
{
    return FRoomDisplayMenu ? FRoomDisplayMenu->Display() : nullptr;
}

void TForm1::TimerMainTimer()
{
    if (FShow)
        FShow->ClockWoke();
}

void TForm1::AdsTimerTimer()
{
    FBannerPanel->Turn();
}
