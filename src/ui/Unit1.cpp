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
#include "core/ICuePlayer.h"
#include "core/TCueBank.h"
#include "core/TDriftFreeTimer.h"
#include "core/TEventList.h"
#include "core/TEventTableModel.h"
#include "core/TPlaybackEngine.h"
#include "core/TimeText.h"
#include "files/TDefaultList.h"
#include "files/TRunKeeper.h"
#include "files/TRunRecordWriter.h"
#include "speech/TSpeechEngine.h"
#include "speech/TextCut.h"
#include "ui/TAddTimeDialog.h"
#include "ui/TBannerPanel.h"
#include "ui/TEventEditor.h"
#include "ui/TEventGridDelegate.h"
#include "ui/TForm1Texts.h"
#include "ui/TListEditing.h"
#include "ui/TListFiles.h"
#include "ui/TRoomDisplayMenu.h"
#include "ui/TRunOffer.h"
#include "ui/TScreenFitter.h"
#include "ui/TSpinEdit.h"
#include "ui/TStartFromDialog.h"
#include "ui/TStatusLabel.h"
#include "ui/TStringGrid.h"
#include "ui/TUiTexts.h"
#include "ui/TVoiceBox.h"
#include "ui/TSoundOutputMenu.h"
#include "ui/TWebDisplayMenu.h"

TForm1 *Form1 = nullptr;

TForm1::TForm1(const QString &programFolder, QWidget *parent)
    : QMainWindow(parent)
    , FLanguage(programFolder)
{
    BuildLayout(this);
    FEditor = new TEventEditor(*this, this);
    FListEditing = new TListEditing(*this, *FEditor, this);
    FVoiceBox = new TVoiceBox(ComboBoxVoice, this);
    FBannerPanel = new TBannerPanel(RichEditAdsText, AdsTimer, this);
    new TScreenFitter(this, *this);
    ConnectSignals();
}

TForm1::~TForm1()
{
    // The room display listens to the playback engine and reads the list.
    FRoomDisplayMenu.reset();
    FWebDisplayMenu.reset();
    // The playback engine refers to the list, the speech engine and the cues.
    FPlayback.reset();
    if (GridModel)
        StringGridEvents->setModel(nullptr);
    FEvents.reset();
    FVoiceBox->Clear();
    if (FSpeechEngine) {
        FSpeechEngine->Shutdown();
        FSpeechEngine.reset();
    }
}

void TForm1::ConnectSignals()
{
    TimerMain->SetTickHandler([this] { TimerMainTimer(); });

    connect(ButtonAdd, &QPushButton::clicked, this, &TForm1::ButtonAddClick);
    connect(ButtonApply, &QPushButton::clicked, this, &TForm1::ButtonApplyClick);
    connect(ButtonDelete, &QPushButton::clicked, this, &TForm1::ButtonDeleteClick);
    connect(ButtonUp, &QPushButton::clicked, this, &TForm1::ButtonUpClick);
    connect(ButtonDown, &QPushButton::clicked, this, &TForm1::ButtonDownClick);
    connect(ButtonSpeak, &QPushButton::clicked, this, &TForm1::ButtonSpeakClick);
    connect(ButtonStart, &QPushButton::clicked, this, &TForm1::ButtonStartClick);
    connect(ButtonStop, &QPushButton::clicked, this, &TForm1::ButtonStopClick);
    connect(MenuItemDeleteAll, &QAction::triggered, this, &TForm1::MenuItemDeleteAllClick);
    connect(MainMenuCsvImport, &QAction::triggered, this, &TForm1::MainMenuCsvImportClick);
    connect(MainMenuCsvExport, &QAction::triggered, this, &TForm1::MainMenuCsvExportClick);
    connect(MainMenuLanguageJapanese, &QAction::triggered, this, &TForm1::MainMenuLanguageJapaneseClick);
    connect(MainMenuLanguageEnglish, &QAction::triggered, this, &TForm1::MainMenuLanguageEnglishClick);
    connect(MainMenuPlaybackStart, &QAction::triggered, this, &TForm1::ButtonStartClick);
    connect(MainMenuPlaybackStartFrom, &QAction::triggered, this, &TForm1::MainMenuPlaybackStartFromClick);
    connect(MainMenuPlaybackContinueStopped, &QAction::triggered, this, &TForm1::MainMenuPlaybackContinueStoppedClick);
    connect(MainMenuPlaybackAddTime, &QAction::triggered, this, &TForm1::MainMenuPlaybackAddTimeClick);
    connect(MainMenuPlaybackStop, &QAction::triggered, this, &TForm1::ButtonStopClick);
    connect(MainMenuPlaybackPreview, &QAction::triggered, this, &TForm1::ButtonSpeakClick);
    // Alt+letter keys: a button's key presses it, a field's key moves the focus there.
    const std::pair<QShortcut *, QPushButton *> pressKeys[] = {{KeyAdd, ButtonAdd},       {KeyApply, ButtonApply},
                                                               {KeyDelete, ButtonDelete}, {KeySpeak, ButtonSpeak},
                                                               {KeyMoveUp, ButtonUp},     {KeyMoveDown, ButtonDown}};
    for (const auto &[key, button] : pressKeys)
        connect(key, &QShortcut::activated, button, &QPushButton::click);
    const std::pair<QShortcut *, QWidget *> focusKeys[] = {{KeyTime, EditTime},
                                                           {KeyText, EditText},
                                                           {KeyVolume, SpinEditVolume},
                                                           {KeyRate, SpinEditRate},
                                                           {KeyVoice, ComboBoxVoice}};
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
    FSoundOutputMenu =
        new TSoundOutputMenu(MainMenuPlaybackSoundOutput, LabelSoundOutput, std::move(outputs), FLanguage.Code(), this);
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
        RepaintGrid();
}

void TForm1::UseList(TListParts parts)
{
    FEvents = std::move(parts.Events);
    FPlayback = std::move(parts.Playback);
    FRunWriter = std::move(parts.RunWriter);
    FRunKeeper = std::move(parts.RunKeeper);
    FListFiles = new TListFiles(this, *FEvents, *FPlayback, std::move(parts.DefaultList));
    FListFiles->SetLangCode(FLanguage.Code());
    // The selection stays on its row, or on the new last one.
    FListFiles->SetReplaced([this] {
        FListEditing->Replaced();
        if (FRunOffer)
            FRunOffer->ListChanged(*FEvents);
    });
    // An import is one step of the undo history.
    FListFiles->SetEdit(
        [this](const QString &label, const std::function<void()> &change) { FListEditing->Edit(label, change); });
    FRoomDisplayMenu = std::make_unique<TRoomDisplayMenu>(
        MainMenuViewRoomDisplay, MainMenuViewRoomScreen, *FPlayback, *FEvents,
        [this] { return FSpeechEngine && FSpeechEngine->IsSpeaking(); }, FLanguage.Code(), nullptr);
    FWebDisplayMenu = std::make_unique<TWebDisplayMenu>(
        MainMenuViewWebDisplay, *FPlayback, *FEvents, [this] { return FSpeechEngine && FSpeechEngine->IsSpeaking(); },
        FLanguage.Code(), this);
    FRoomDisplayMenu->ShareWindow(this, {MainMenuPlaybackStart, MainMenuPlaybackStartFrom, MainMenuPlaybackStop,
                                         MainMenuPlaybackAddTime, MainMenuPlaybackContinueStopped});

    // Grid: five columns, one row (the header). A text that no installed voice can read,
    // or with nothing in it to say (emoji alone), would be silent in a run: its row says so.
    GridModel = new TEventTableModel(*FEvents, this);
    StringGridEvents->setModel(GridModel);
    GridModel->SetTextWarning([this](const QString &text) {
        if (!FVoiceBox->Loaded())
            return QString();
        if (FVoiceBox->SaysNothing(text))
            return TUiTexts::Text("Message.NothingToSay", FLanguage.Code());
        return FVoiceBox->CanRead(text) ? QString() : TUiTexts::Text("Message.NoVoiceReadsText", FLanguage.Code());
    });
    StringGridEvents->setItemDelegate(
        new TEventGridDelegate([this] { return FPlayback ? FPlayback->FiringRow() : 0; }, StringGridEvents));
    FListEditing->Attach(*FEvents, *FPlayback, *this, *GridModel);
    // The first texts of the next run, or the next of this one, may have changed.
    FListEditing->SetChanged([this] {
        // First the file, so that the record of a run never names a list the disk lacks.
        FListFiles->ListChanged();
        FPlayback->ListEdited();
        UpdatePlaybackMenu();
        FRoomDisplayMenu->Refresh();
        FWebDisplayMenu->Refresh();
        if (FRunOffer)
            FRunOffer->ListChanged(*FEvents);
    });
    SizeGridColumns();
    ApplyHeaderCaptions();
    StringGridEvents->SetRow(0);

    FEditor->Reset();
    ShowPlayState(FPlayback->PlayState());
    TimerMain->Stop();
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
    FixWindowSize();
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
    FListEditing->UpdateMoveButtons();
    // The room display comes back where it was when it was open as the program closed.
    if (FRoomDisplayMenu)
        FRoomDisplayMenu->ReopenIfLeftOpen();
    // So is the display for browsers, when it was being served.
    if (FWebDisplayMenu)
        FWebDisplayMenu->ServeIfLeftOn();
    // A run of the list that was cut off is offered once the window is up, beside it.
    QTimer::singleShot(0, this, &TForm1::OfferToContinue);
}

void TForm1::OfferToContinue()
{
    if (!FPlayback || FPlayback->PlayState() != psStopped)
        return;
    FRunOffer = TRunOffer::OfferFor(FRunWriter->Path(), *FEvents, FLanguage.Code(), this);
    if (!FRunOffer)
        return;
    connect(FRunOffer, &TRunOffer::ContinueAt, this, [this](qint64 atMs, std::optional<qint32> resaySec) {
        FListFiles->SaveIfChanged();
        FPlayback->ContinueAtMs(atMs, resaySec);
        if (FRunOffer && FPlayback->PlayState() != psStopped)
            FRunOffer->close();
    });
    connect(FRunOffer, &TRunOffer::Discarded, this, [this] { FRunWriter->Remove(); });
}

void TForm1::keyPressEvent(QKeyEvent *event)
{
    // Enter carries out Add, as the window's default button, unless another button has
    // the focus: then that button is pressed.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto *button = qobject_cast<QPushButton *>(focusWidget())) {
            if (button->isEnabled())
                button->click();
        } else if (ButtonAdd->isEnabled() && ButtonAdd->isVisibleTo(this)) {
            ButtonAdd->click();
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
    TForm1Texts::ApplyCaptions(*this, text);
    ApplyHeaderCaptions();
    TForm1Texts::ApplyKeyTexts(*this, FLanguage.Code());
    TForm1Texts::ApplyAccessibleNames(*this, FLanguage.Code());
    FEditor->SetLangCode(FLanguage.Code());
    FListEditing->SetLangCode(FLanguage.Code());
    if (FRoomDisplayMenu)
        FRoomDisplayMenu->SetLangCode(FLanguage.Code());
    if (FWebDisplayMenu)
        FWebDisplayMenu->SetLangCode(FLanguage.Code());
    if (FListFiles)
        FListFiles->SetLangCode(FLanguage.Code());
    if (FSoundOutputMenu)
        FSoundOutputMenu->SetLangCode(FLanguage.Code());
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

void TForm1::MainMenuCsvImportClick()
{
    if (FListFiles)
        FListFiles->Import(OpenDialog());
}

void TForm1::MainMenuCsvExportClick()
{
    if (FListFiles)
        FListFiles->Export(SaveDialog());
}

void TForm1::SwitchLanguage(const QString &code, const char *missingKey)
{
    if (UseLanguage(code) != TLangLoad::Missing)
        return;  // loaded, or an unreadable file already reported: the window stays
    QMessageBox::critical(this, TUiTexts::Text("Fatal.Caption", code), TUiTexts::Text(missingKey, code));
    close();  // as if the user closed it: the list is saved
}

void TForm1::MainMenuLanguageJapaneseClick()
{
    SwitchLanguage(QStringLiteral("ja"), "Fatal.NoJapaneseFile");
}

void TForm1::MainMenuLanguageEnglishClick()
{
    SwitchLanguage(QStringLiteral("en"), "Fatal.NoEnglishFile");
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

void TForm1::ShowPlayState(TPlayState state)
{
    const bool pausedChanged = (state == psPaused) != (shownState == psPaused);
    shownState = state;
    if (pausedChanged)
        ShowNextIn(shownNextIn);
    UpdatePlaybackMenu();
    TForm1Texts::ApplyPlayState(
        *this, state,
        [this](const char *section, const char *key) {
            return GetLangText(QString::fromLatin1(section), QString::fromLatin1(key));
        },
        FLanguage.Code());
    // A run locks the steps of the history that it does not allow.
    FListEditing->UpdateUndoActions();
}

void TForm1::ShowClock(qint32 elapsedSec)
{
    LabelTime->Show({QString(), elapsedSec});
}

void TForm1::ShowNextIn(std::optional<qint32> seconds)
{
    shownNextIn = seconds;
    QString lead = GetLangText(QStringLiteral("Time"), QString::fromLatin1(seconds ? "NextIn" : "NextNone"));
    // A paused run says so where the countdown stands still.
    if (shownState == psPaused)
        lead = TUiTexts::Text("Run.PausedLead", FLanguage.Code()).arg(lead);
    LabelNextRemain->Show({lead, seconds});
}

void TForm1::SetEditingEnabled(bool enabled)
{
    GroupBoxEventEdit->setEnabled(enabled);
    MainMenuFile->menuAction()->setEnabled(enabled);
    MainMenuLanguage->menuAction()->setEnabled(enabled);
    UpdatePlaybackMenu();
}

void TForm1::UpdatePlaybackMenu()
{
    MainMenuPlaybackStart->setEnabled(ButtonStart->isEnabled());
    MainMenuPlaybackStop->setEnabled(ButtonStop->isEnabled());
    // From the stopped state only, when the editor is open.
    MainMenuPlaybackStartFrom->setEnabled(ButtonStart->isEnabled() && GroupBoxEventEdit->isEnabled());
    MainMenuPlaybackPreview->setEnabled(ButtonSpeak->isEnabled());
    const bool stopped = !FPlayback || FPlayback->PlayState() == psStopped;
    MainMenuPlaybackContinueStopped->setEnabled(stopped && FPlayback && FPlayback->StoppedRunPassedSec());
    MainMenuPlaybackAddTime->setEnabled(!stopped);
}

int TForm1::SelectedRow() const
{
    return FListEditing->SelectedRow();
}

void TForm1::RefreshGrid()
{
    FListEditing->RefreshGrid();
}

void TForm1::RepaintGrid()
{
    StringGridEvents->viewport()->update();
}

void TForm1::ReadEditorInto(TEventItem &event) const
{
    FEditor->Read(event);
}

void TForm1::ButtonAddClick()
{
    FListEditing->Add();
}

void TForm1::ButtonApplyClick()
{
    FListEditing->Apply();
}

void TForm1::ButtonDeleteClick()
{
    FListEditing->Delete();
}

void TForm1::ButtonUpClick()
{
    FListEditing->MoveUp();
}

void TForm1::ButtonDownClick()
{
    FListEditing->MoveDown();
}

void TForm1::MenuItemDeleteAllClick()
{
    FListEditing->DeleteAll();
}

void TForm1::ButtonSpeakClick()
{
    if (FSpeechEngine)
        FSpeechEngine->Speak(EditText->text(), SpinEditVolume->TypedValue(), SpinEditRate->TypedValue());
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

TRoomDisplay *TForm1::RoomDisplay() const
{
    return FRoomDisplayMenu ? FRoomDisplayMenu->Display() : nullptr;
}

void TForm1::ButtonStartClick()
{
    if (!FPlayback)
        return;
    // Start while a cut-off run is offered never throws it away unasked.
    if (FRunOffer && FRunOffer->IsOffering() && FPlayback->PlayState() == psStopped) {
        switch (FRunOffer->AskOnStart()) {
        case TRunOffer::TStartAnswer::Continue:
            FRunOffer->Continue();
            return;
        case TRunOffer::TStartAnswer::Cancel:
            return;
        case TRunOffer::TStartAnswer::StartOver:
            break;
        }
    }
    // The record a run writes names the list: the file holds it first.
    if (FListFiles)
        FListFiles->SaveIfChanged();
    if (FPlayback->PlayState() == psStopped)
        LogSilentTexts();
    FPlayback->TogglePlayback();
    // A new run replaces the record of the one that was cut off.
    if (FRunOffer && FPlayback->PlayState() != psStopped)
        FRunOffer->close();
}

void TForm1::MainMenuPlaybackStartFromClick()
{
    if (!FPlayback || FPlayback->PlayState() != psStopped)
        return;
    // A stopped run is offered to be continued at the time passed since it began.
    const std::optional<qint32> stopped = FPlayback->StoppedRunPassedSec();
    TStartFromDialog dialog(FLanguage.Code(), FEvents->LastEnabledSec(), stopped, this);
    if (const std::optional<qint32> sec = dialog.Ask()) {
        if (stopped && *sec == *stopped)
            MainMenuPlaybackContinueStoppedClick();
        else
            StartRunFrom(*sec);
    }
}

void TForm1::StartRunFrom(qint32 sec)
{
    if (!FPlayback)
        return;
    if (FListFiles)
        FListFiles->SaveIfChanged();
    LogSilentTexts();
    FPlayback->StartFrom(sec);
    if (FRunOffer && FPlayback->PlayState() != psStopped)
        FRunOffer->close();
}

// A run is about to start: one log line names the enabled texts that will pass in
// silence (nothing to say, or no voice reads them), as their rows' marks show.
void TForm1::LogSilentTexts() const
{
    QStringList silent;
    for (int row = 1; row <= FEvents->Count(); ++row) {
        const QModelIndex cell = GridModel->index(row, 2);
        if (FEvents->AtRow(row)->Enabled && cell.data(TEventTableModel::WarningRole).toBool())
            silent << QStringLiteral("%1 \"%2\"")
                          .arg(GridModel->CellText(1, row), TextCut::Shortened(FEvents->AtRow(row)->Text, 40));
    }
    if (!silent.isEmpty())
        qWarning("Voxtide: %lld texts of the list will pass in silence (nothing to say, or no voice reads them): %s",
                 qlonglong(silent.size()), qUtf8Printable(silent.join(QStringLiteral(", "))));
}

void TForm1::MainMenuPlaybackContinueStoppedClick()
{
    if (FListFiles)
        FListFiles->SaveIfChanged();
    if (FPlayback && FPlayback->ContinueStoppedRun() && FRunOffer)
        FRunOffer->close();
}

void TForm1::MainMenuPlaybackAddTimeClick()
{
    if (!FPlayback || FPlayback->PlayState() == psStopped)
        return;
    const QString lang = FLanguage.Code();
    TAddTimeDialog dialog(
        lang,
        [this, lang](qint32 delta) {
            const TAddTimePreview preview = FPlayback->PreviewAddTime(delta);
            if (preview.Moved == 0 || !preview.NextSec || !preview.LastSec)
                return TUiTexts::Text("AddTime.NothingLeft", lang);
            const QString by =
                (delta > 0 ? QStringLiteral("+") : QStringLiteral("−")) + TimeText::FormatMinSec(std::abs(delta));
            // The next announcement and the last one, now and after the change.
            const std::vector<const TEventItem *> next =
                FEvents->StillToCome(TEventList::BeforeAll, TEventList::TTexts::Any, 1);
            const std::optional<qint32> last = FEvents->LastEnabledSec();
            if (next.empty() || !last)
                return TUiTexts::Text("AddTime.NothingLeft", lang);
            return TUiTexts::Text("AddTime.Preview", lang)
                .arg(preview.Moved)
                .arg(by, next.front()->Text, TimeText::FormatMinSec(next.front()->TimeSec),
                     TimeText::FormatMinSec(*preview.NextSec), TimeText::FormatMinSec(*last),
                     TimeText::FormatMinSec(*preview.LastSec));
        },
        this);
    // One step of the undo history, which a run allows.
    if (const std::optional<qint32> delta = dialog.Ask())
        FListEditing->Edit(
            QStringLiteral("Undo.AddTime"), [this, delta] { FPlayback->AddTime(*delta); }, true);
}

void TForm1::ButtonStopClick()
{
    if (FPlayback)
        FPlayback->StopPlayback();
    // The run just stopped can be continued from the menu.
    UpdatePlaybackMenu();
}

void TForm1::TimerMainTimer()
{
    if (FPlayback)
        FPlayback->ClockWoke();
}

void TForm1::AdsTimerTimer()
{
    FBannerPanel->Turn();
}
