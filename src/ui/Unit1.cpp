#include "Unit1.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <utility>

#include "core/TCueBank.h"
#include "core/TDriftFreeTimer.h"
#include "core/TEventList.h"
#include "core/TEventTableModel.h"
#include "core/TPlaybackEngine.h"
#include "core/TUiLanguage.h"
#include "core/TimeText.h"
#include "files/TCsvFile.h"
#include "files/TLangIni.h"
#include "files/TRunKeeper.h"
#include "files/TRunRecordWriter.h"
#include "speech/TScriptVoices.h"
#include "ui/TBannerText.h"
#include "ui/TEventGridDelegate.h"
#include "ui/TQtTranslation.h"
#include "ui/TRoomDisplay.h"
#include "ui/TRunOffer.h"
#include "ui/TSpinEdit.h"
#include "ui/TStatusLabel.h"
#include "ui/TStringGrid.h"
#include "ui/TSystemCheck.h"
#include "ui/TUiTexts.h"

TForm1 *Form1 = nullptr;

namespace {
const char *const HeaderKeys[TEventTableModel::ColumnCount] = {"Enabled", "Time", "Text", "Volume", "Rate"};
}  // namespace

TForm1::TForm1(Services services, QWidget *parent)
    : QMainWindow(parent)
    , services(std::move(services))
    , FBanner(
          static_cast<std::mt19937::result_type>(std::chrono::high_resolution_clock::now().time_since_epoch().count()))
{
    // Reading the installed voices takes a while; it runs while the window is built.
    if (this->services.installedVoices)
        installedVoices = std::async(std::launch::async, this->services.installedVoices);
    BuildLayout(this);
    ConnectSignals();
    FormCreate();
    FixWindowSize();
}

TForm1::~TForm1()
{
    // The room display listens to the playback engine and reads the list.
    FRoomDisplay.reset();
    // The playback engine refers to the list, the speech engine and the cues.
    FPlayback.reset();
    if (GridModel)
        StringGridEvents->setModel(nullptr);
    FEvents.reset();
    FVoiceCatalog.Clear();
    if (FSpeechEngine) {
        FSpeechEngine->Shutdown();
        FSpeechEngine.reset();
    }
}

void TForm1::ConnectSignals()
{
    StringGridEvents->SelectCell = [this](int row) { return StringGridEventsSelectCell(row); };
    StringGridEvents->MouseDown = [this](Qt::MouseButton button, int column, int row) {
        StringGridEventsMouseDown(button, column, row);
    };
    StringGridEvents->KeyDown = [this](int key, Qt::KeyboardModifiers modifiers) {
        return StringGridEventsKeyDown(key, modifiers);
    };
    connect(StringGridEvents, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The menu key may ask twice (its key press and a context-menu event).
        if (!PopupMenuEvents->isVisible())
            PopupMenuEvents->popup(StringGridEvents->viewport()->mapToGlobal(pos));
    });
    TimerMain->SetTickHandler([this] { TimerMainTimer(); });
    connect(AdsTimer, &QTimer::timeout, this, &TForm1::AdsTimerTimer);
    connect(RichEditAdsText, &TBannerText::Clicked, this, &TForm1::RichEditAdsTextClick);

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
    connect(MainMenuPlaybackStop, &QAction::triggered, this, &TForm1::ButtonStopClick);
    connect(MainMenuPlaybackPreview, &QAction::triggered, this, &TForm1::ButtonSpeakClick);
    connect(MainMenuViewRoomDisplay, &QAction::triggered, this, &TForm1::MainMenuViewRoomDisplayClick);
    connect(MainMenuViewRoomScreen, &QMenu::triggered, this, &TForm1::MainMenuViewRoomScreenClick);
    connect(MainMenuViewRoomScreen, &QMenu::aboutToShow, this, &TForm1::UpdateRoomScreenMenu);
    connect(qApp, &QGuiApplication::screenAdded, this, &TForm1::UpdateRoomScreenMenu);
    connect(qApp, &QGuiApplication::screenRemoved, this, &TForm1::UpdateRoomScreenMenu);
    // Alt+letter keys: a button's key presses it, a field's key moves the focus there.
    const std::pair<QShortcut *, QPushButton *> pressKeys[] = {
        {KeyAdd, ButtonAdd}, {KeyApply, ButtonApply}, {KeyDelete, ButtonDelete}, {KeySpeak, ButtonSpeak}};
    for (const auto &[key, button] : pressKeys)
        connect(key, &QShortcut::activated, button, &QPushButton::click);
    const std::pair<QShortcut *, QWidget *> focusKeys[] = {{KeyTime, EditTime},
                                                           {KeyText, EditText},
                                                           {KeyVolume, SpinEditVolume},
                                                           {KeyRate, SpinEditRate},
                                                           {KeyVoice, ComboBoxVoice}};
    for (const auto &[key, field] : focusKeys)
        connect(key, &QShortcut::activated, field, [field = field] { field->setFocus(Qt::ShortcutFocusReason); });

    connect(EditTime, &QLineEdit::textChanged, this, &TForm1::EditTimeChange);
    connect(ComboBoxVoice, &QComboBox::currentIndexChanged, this, &TForm1::ComboBoxVoiceChange);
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

void TForm1::FormCreate()
{
    // Version test: the Qt run-time must be at least the one this build was made for.
    const bool supported = services.systemSupported ? services.systemSupported() : TSystemCheck::IsSupported();
    if (!supported) {
        FatalEnd(QStringLiteral("This software requires Qt %1 or later.\n\nThe application will now close.")
                     .arg(TSystemCheck::MinimumVersion()),
                 QStringLiteral("Fatal Error"));
        return;
    }

    // Interface language and its file, which also sets every caption.
    FLangCode = TUiLanguage::Code();
    const TLangLoad language = LoadLanguageFile();
    if (language != TLangLoad::Loaded) {
        FatalEnd(QStringLiteral("The language file could not be found.\n\nThe application will now close."),
                 QStringLiteral("Fatal Error"));
        return;
    }

    // Sound cues.
    FCues = std::make_unique<TCueBank>(services.cuePlayer.get());
    FCues->LoadCues();

    // Speech engine.
    FSpeechEngine = std::make_unique<TSpeechEngine>(services.voiceFactory);
    if (!FSpeechEngine->Initialize()) {
        FatalEnd(GetLangText(QStringLiteral("Message"), QStringLiteral("TTSInitFailed")),
                 GetLangText(QStringLiteral("Message"), QStringLiteral("Fatal")));
        return;
    }

    // Voices, and the hint that names the chosen one.
    LoadVoices();
    ComboBoxVoice->setToolTip(ComboBoxVoice->currentText());

    // Event list, and the playback engine that runs it.
    FEvents = std::make_unique<TEventList>();
    FPlayback = std::make_unique<TPlaybackEngine>(*FEvents, *this, *TimerMain);
    FPlayback->SetSpeechEngine(FSpeechEngine.get());
    FPlayback->SetCues(FCues.get());
    // The record of the run that is going, beside the list file, so that a run cut off
    // can be continued at the next start.
    FRunWriter = std::make_unique<TRunRecordWriter>(TRunRecord::PathFor(GetDefaultCsvPath()));
    FRunKeeper = std::make_unique<TRunKeeper>(*FEvents, *FRunWriter);
    FPlayback->AddListener(FRunKeeper.get());

    // Grid: five columns, one row (the header).
    GridModel = new TEventTableModel(*FEvents, this);
    StringGridEvents->setModel(GridModel);
    // A text that no installed voice can read would be silent in a run: its row says so.
    GridModel->SetTextWarning([this](const QString &text) {
        const int chosen = ComboBoxVoice->currentIndex();
        if (TScriptVoices(FVoiceCatalog.Voices()).CanRead(text, FVoiceCatalog.At(chosen)))
            return QString();
        return TUiTexts::Text("Message.NoVoiceReadsText", FLangCode);
    });
    StringGridEvents->setItemDelegate(
        new TEventGridDelegate([this] { return FPlayback ? FPlayback->FiringRow() : 0; }, StringGridEvents));
    SizeGridColumns();
    ApplyHeaderCaptions();
    StringGridEvents->SetRow(0);

    // Editor.
    ResetEditor();

    // Playback controls.
    SetStartCaption(GetLangText(QStringLiteral("Playback"), QStringLiteral("Start")));
    TimerMain->Stop();
    startedUp = true;

    // Banner: the feed, or the built-in entry for the whole run.
    StartBanner();

    // The list the user left last time.
    LoadDefaultCsv();
}

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!shownOnce) {
        shownOnce = true;
        // The window fits the screen it is on, and again when it moves to another one.
        connect(windowHandle(), &QWindow::screenChanged, this, [this] { FitToCurrentScreen(); });
        FormShow();
    }
    FitToCurrentScreen();
}

void TForm1::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    // The window manager's frame is known only once it has framed the window, which
    // moves it: the window is fitted again with the frame it really has.
    if (shownOnce && windowHandle() && windowHandle()->frameMargins() != fittedFrame)
        FitToCurrentScreen();
}

void TForm1::FitToCurrentScreen()
{
    const QScreen *where = screen();
    if (!where || !windowHandle())
        return;
    fittedFrame = windowHandle()->frameMargins();
    FitToScreen(where->availableGeometry(), fittedFrame);
    // A window that grew past the screen's edge comes back inside it.
    const QRect available = where->availableGeometry();
    const QRect frame = frameGeometry();
    if (!available.contains(frame)) {
        const int x = std::clamp(frame.left(), available.left(),
                                 std::max(available.left(), available.right() - frame.width() + 1));
        const int y = std::clamp(frame.top(), available.top(),
                                 std::max(available.top(), available.bottom() - frame.height() + 1));
        windowHandle()->setFramePosition(QPoint(x, y));
    }
}

void TForm1::FormShow()
{
    UpdateMoveButtons();
    // A run of the list that was cut off is offered once the window is up, beside it.
    QTimer::singleShot(0, this, &TForm1::OfferToContinue);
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
    if (!FLangIni)
        return QStringLiteral("[NO_LANG]");
    return FLangIni->Text(section, key);
}

QString TForm1::ProgramFolder() const
{
    const QString folder =
        services.programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : services.programFolder;
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QString TForm1::GetLangFilePath() const
{
    return ProgramFolder()
           + (FLangCode == QStringLiteral("ja") ? QStringLiteral("lang/lang_ja.lng")
                                                : QStringLiteral("lang/lang_en.lng"));
}

TForm1::TLangLoad TForm1::LoadLanguageFile()
{
    FLangIni.reset();
    const QString path = GetLangFilePath();
    if (!QFileInfo::exists(path))
        return TLangLoad::Missing;
    QString error;
    FLangIni = TLangIni::Load(path, &error);
    if (!FLangIni) {
        ShowError(error);
        return TLangLoad::Unreadable;
    }
    ApplyLanguage();
    return TLangLoad::Loaded;
}

void TForm1::ApplyLanguage()
{
    ApplyCaptions([this](const char *section, const char *key) {
        return GetLangText(QString::fromLatin1(section), QString::fromLatin1(key));
    });
    ApplyHeaderCaptions();
    ApplyKeyTexts(FLangCode);
    ApplyAccessibleNames(FLangCode);
    UpdateRoomScreenMenu();
    if (FRoomDisplay)
        FRoomDisplay->SetLangCode(FLangCode);
    // Qt's own texts (file dialogs, message box buttons) follow the window's language.
    FQtTranslation.Use(FLangCode);
    // The voices are named and ordered in the window's language; the chosen one stays.
    if (FVoiceCatalog.Count() > 0) {
        const TVoiceToken chosen = FVoiceCatalog.At(ComboBoxVoice->currentIndex());
        FVoiceCatalog.Arrange(FLangCode);
        FillVoiceBox(FVoiceCatalog.IndexOf(chosen));
        ComboBoxVoice->setToolTip(ComboBoxVoice->currentText());
    }
}

void TForm1::ApplyHeaderCaptions()
{
    if (!GridModel)
        return;
    for (int c = 0; c < TEventTableModel::ColumnCount; ++c)
        GridModel->SetHeaderText(c, GetLangText(QStringLiteral("EventList"), QString::fromLatin1(HeaderKeys[c])));
}

void TForm1::ShowError(const QString &text)
{
    QMessageBox::critical(this, TUiTexts::Text("Message.ErrorCaption", FLangCode), text);
}

QString TForm1::GetDefaultCsvPath() const
{
    return ProgramFolder() + QString::fromLatin1(DefaultCsvFileName);
}

bool TForm1::SaveCsvFile(const QString &path)
{
    if (!FEvents)
        return false;
    const bool existed = QFileInfo::exists(path);
    QString error;
    if (!TCsvFile::Write(path, *FEvents, &error)) {
        // What was not saved, where, why, and what became of the file already there.
        ShowError(TUiTexts::Text("Message.NotSaved", FLangCode)
                      .arg(QDir::toNativeSeparators(path), error,
                           TUiTexts::Text(existed ? "Message.PreviousUnchanged" : "Message.NoFileWritten", FLangCode)));
        return false;
    }
    return true;
}

bool TForm1::ReplaceEvents(const QString &path, TCsvFile::TReadResult result)
{
    if (!FEvents)
        return false;
    switch (result.Status) {
    case TCsvFile::TReadStatus::NoFile:
    case TCsvFile::TReadStatus::TooFewLines:
        return false;
    case TCsvFile::TReadStatus::ReadError:
        ShowError(result.Error);
        return false;
    case TCsvFile::TReadStatus::Undecodable:
        ShowError(TUiTexts::Text("Message.Undecodable", FLangCode).arg(QDir::toNativeSeparators(path)));
        return false;
    case TCsvFile::TReadStatus::Loaded:
        break;
    }
    FEvents->Clear();
    for (auto &event : result.Events)
        FEvents->Append(std::move(event));
    FPlayback->ResetClock();
    // The selection stays on its row, or on the new last one.
    ListChanged(std::min(SelectedRow(), FEvents->Count()));
    return true;
}

void TForm1::ImportCsv(const QString &path, TCsvFile::TReadResult result)
{
    FPlayback->HaltPlayback([&] { ReplaceEvents(path, std::move(result)); });
}

void TForm1::LoadDefaultCsv()
{
    const QString path = GetDefaultCsvPath();
    // Temporary files of a save that was cut off before its rename are of no use.
    TCsvFile::RemoveSaveLeftovers(path);
    if (!QFileInfo::exists(path))
        return;
    // A default file that cannot be read or decoded would be replaced by the save at
    // close; it is moved aside first so that its bytes are never lost.
    TCsvFile::TReadResult result = TCsvFile::Read(path);
    if (result.Status == TCsvFile::TReadStatus::ReadError || result.Status == TCsvFile::TReadStatus::Undecodable) {
        const QString backup = path
                               + QStringLiteral(".unreadable-%1")
                                     .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
        const QString where = QDir::toNativeSeparators(backup);
        if (QFile::rename(path, backup)) {
            QMessageBox::warning(this, QStringLiteral("Voxtide"),
                                 TUiTexts::Text("Message.UnreadableKept", FLangCode).arg(where));
        } else {
            keepDefaultFile = true;
            QMessageBox::warning(
                this, QStringLiteral("Voxtide"),
                TUiTexts::Text("Message.UnreadableNotOverwritten", FLangCode).arg(QDir::toNativeSeparators(path)));
        }
        FPlayback->HaltPlayback();
        return;
    }
    ImportCsv(path, std::move(result));
}

QString TForm1::AskForFile(QFileDialog *dialog)
{
    // Both dialogs open in the folder of the last file chosen in either, at first in the
    // user's documents folder (not the folder the program happened to start in).
    if (FLastFolder.isEmpty()) {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        FLastFolder = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    }
    dialog->setDirectory(FLastFolder);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return QString();
    const QString path = dialog->selectedFiles().constFirst();
    FLastFolder = QFileInfo(path).absolutePath();
    return path;
}

void TForm1::MainMenuCsvImportClick()
{
    if (!FEvents)
        return;
    const QString path = AskForFile(OpenDialog());
    if (!path.isEmpty())
        ImportCsv(path, TCsvFile::Read(path));
}

void TForm1::MainMenuCsvExportClick()
{
    if (!FEvents)
        return;
    const QString path = AskForFile(SaveDialog());
    if (!path.isEmpty())
        SaveCsvFile(path);
}

void TForm1::SwitchLanguage(const QString &code, const QString &missingMessage)
{
    FLangCode = code;
    if (LoadLanguageFile() != TLangLoad::Missing)
        return;  // loaded, or an unreadable file already reported: the window stays
    QMessageBox::critical(this, QStringLiteral("Fatal Error"), missingMessage);
    close();  // as if the user closed it: the list is saved
}

void TForm1::MainMenuLanguageJapaneseClick()
{
    SwitchLanguage(QStringLiteral("ja"),
                   QStringLiteral("The Japanese language file could not be found.\n\nThe application will now close."));
}

void TForm1::MainMenuLanguageEnglishClick()
{
    SwitchLanguage(QStringLiteral("en"),
                   QStringLiteral("The English language file could not be found.\n\nThe application will now close."));
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // The room display closes with the window, keeping its place for the next start.
    if (FRoomDisplay)
        FRoomDisplay->close();
    FormClose();
    QMainWindow::closeEvent(event);
}

void TForm1::FormClose()
{
    // Every close saves the list, whatever the play state; a failed save is reported
    // and the window still closes.
    if (!startedUp || keepDefaultFile)
        return;
    SaveCsvFile(GetDefaultCsvPath());
}

QString TForm1::LangText(const QString &section, const QString &key) const
{
    return GetLangText(section, key);
}

void TForm1::SetStartCaption(const QString &caption)
{
    ButtonStart->setText(caption);
    // The caption ends in a symbol; the name says the command alone.
    const bool pause = caption == GetLangText(QStringLiteral("Playback"), QStringLiteral("Pause"));
    ButtonStart->setAccessibleName(TUiTexts::Text(pause ? "Screen.Pause" : "Screen.Start", FLangCode));
}

void TForm1::SetClockText(const QString &text)
{
    LabelTime->SetReading(text);
}

void TForm1::SetNextText(const QString &text)
{
    LabelNextRemain->SetReading(text);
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
}

int TForm1::SelectedRow() const
{
    return StringGridEvents->Row();
}

void TForm1::SelectRow(int row)
{
    // Selecting the row that is already selected loads nothing; the header row and an
    // empty list mean no selection.
    if (row == StringGridEvents->Row())
        return;
    if (row <= 0 || !StringGridEventsSelectCell(row))
        StringGridEvents->SetRow(row <= 0 ? 0 : StringGridEvents->Row());
    else
        StringGridEvents->SetRow(row);
}

void TForm1::RefreshGrid()
{
    if (!FEvents)
        return;
    GridModel->RefreshGrid();
    const int count = FEvents->Count();
    const int row = StringGridEvents->Row();
    if (count == 0)
        StringGridEvents->SetRow(0);
    else if (row > count)
        SelectRow(count);  // pulled back to the new last row: a selection change
    else
        StringGridEvents->SetRow(row);
    // The first texts of the next run, or the next of this one, may have changed.
    if (FPlayback)
        FPlayback->AnnounceUpcoming();
    if (FRoomDisplay)
        FRoomDisplay->Refresh();
}

void TForm1::RepaintGrid()
{
    StringGridEvents->viewport()->update();
}

void TForm1::UpdateMoveButtons()
{
    UpdateMoveButtons(SelectedRow());
}

void TForm1::UpdateMoveButtons(int s)
{
    const int count = FEvents ? FEvents->Count() : 0;
    ButtonUp->setEnabled(s > 1);
    ButtonDown->setEnabled(s >= 1 && s < count);
}

void TForm1::ReadEditorInto(TEventItem &event) const
{
    event.Enabled = CheckBoxEnabled->isChecked();
    event.TimeSec = TimeText::ToSeconds(EditTime->text());
    event.Text = EditText->text();
    event.Volume = SpinEditVolume->TypedValue();
    event.Rate = SpinEditRate->TypedValue();
}

void TForm1::ResetEditor()
{
    CheckBoxEnabled->setChecked(true);
    EditTime->setText(QStringLiteral("0"));
    EditText->clear();
    SpinEditVolume->setValue(100);
    SpinEditRate->setValue(0);
}

void TForm1::LoadEditor(const TEventItem &event)
{
    CheckBoxEnabled->setChecked(event.Enabled);
    EditTime->setText(QString::number(event.TimeSec));
    EditText->setText(event.Text);
    // setValue pulls the value into the field's range.
    SpinEditVolume->setValue(event.Volume);
    SpinEditRate->setValue(event.Rate);
}

bool TForm1::StringGridEventsSelectCell(int row)
{
    if (row == 0)
        return false;
    if (const TEventItem *event = FEvents ? FEvents->AtRow(row) : nullptr) {
        LoadEditor(*event);
        UpdateMoveButtons(row);
    }
    return true;
}

void TForm1::StringGridEventsMouseDown(Qt::MouseButton button, int column, int row)
{
    if (column == 0)
        ToggleRowEnabled(row);
    if (button == Qt::RightButton)
        PopupMenuEvents->popup(QCursor::pos());
}

void TForm1::ToggleRowEnabled(int row)
{
    if (!FEvents || row < 1 || row > FEvents->Count())
        return;
    FEvents->ToggleEventEnabled(row);
    RepaintGrid();
    if (FPlayback)
        FPlayback->AnnounceUpcoming();
    if (FRoomDisplay)
        FRoomDisplay->Refresh();
}

bool TForm1::StringGridEventsKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if ((modifiers & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    switch (key) {
    case Qt::Key_Space:
        // As a click on the row's check box; the selection stays.
        ToggleRowEnabled(SelectedRow());
        return true;
    case Qt::Key_Delete:
        // The Delete button's command, and only while the button is usable (not in a run).
        if (ButtonDelete->isEnabled())
            ButtonDelete->click();
        return true;
    default:
        return false;
    }
}

void TForm1::ListChanged(int selectRow)
{
    RefreshGrid();
    SelectRow(selectRow);
    UpdateMoveButtons();
}

void TForm1::ButtonAddClick()
{
    if (!FEvents)
        return;
    TEventItem event;
    ReadEditorInto(event);
    int selected = SelectedRow();
    FEvents->AddEvent(event, selected);
    ListChanged(selected);
    ResetEditor();
}

void TForm1::ButtonApplyClick()
{
    if (!FEvents)
        return;
    int selected = SelectedRow();
    if (!FEvents->AtRow(selected))
        return;
    TEventItem values;
    ReadEditorInto(values);
    FEvents->ApplyEvent(selected, values);  // Fired and the event's place stay
    ListChanged(selected);
}

void TForm1::ButtonDeleteClick()
{
    if (!FEvents)
        return;
    int selected = SelectedRow();
    if (!FEvents->AtRow(selected))
        return;
    FEvents->DeleteEvent(selected);
    ListChanged(selected);
}

void TForm1::ButtonUpClick()
{
    MoveSelectedEvent(&TEventList::MoveEventUp);
}

void TForm1::ButtonDownClick()
{
    MoveSelectedEvent(&TEventList::MoveEventDown);
}

void TForm1::MoveSelectedEvent(void (TEventList::*move)(int &))
{
    if (!FEvents)
        return;
    int selected = SelectedRow();
    const int before = selected;
    (FEvents.get()->*move)(selected);
    if (selected == before)
        return;  // no event, or already at the end it moves to
    ListChanged(selected);
}

void TForm1::MenuItemDeleteAllClick()
{
    if (!FEvents || !FPlayback)
        return;
    // Ends any run without the stop cue: clock off, voice silenced, state stopped; the
    // voice then hears of the texts due next in the emptied list.
    FPlayback->HaltPlayback([this] {
        int selected = SelectedRow();
        FEvents->DeleteAllEvents(selected);
        ResetEditor();
        FPlayback->ResetClock();
        SetEditingEnabled(true);
        ListChanged(selected);
    });
}

void TForm1::ButtonSpeakClick()
{
    if (FSpeechEngine)
        FSpeechEngine->Speak(EditText->text(), SpinEditVolume->TypedValue(), SpinEditRate->TypedValue());
}

TRoomDisplay *TForm1::RoomDisplayWindow()
{
    if (!FRoomDisplay && FPlayback) {
        FRoomDisplay = std::make_unique<TRoomDisplay>(
            *FPlayback, *FEvents, [this] { return FSpeechEngine && FSpeechEngine->IsSpeaking(); }, FLangCode);
        connect(FRoomDisplay.get(), &TRoomDisplay::OpenChanged, MainMenuViewRoomDisplay, &QAction::setChecked);
    }
    return FRoomDisplay.get();
}

void TForm1::MainMenuViewRoomDisplayClick(bool checked)
{
    if (checked && RoomDisplayWindow())
        FRoomDisplay->Open();
    else if (FRoomDisplay)
        FRoomDisplay->close();
    MainMenuViewRoomDisplay->setChecked(FRoomDisplay && FRoomDisplay->isVisible());
}

void TForm1::MainMenuViewRoomScreenClick(QAction *item)
{
    // Only a screen still in the list is used: one removed since the menu was filled is gone.
    const QObject *chosen = item->data().value<QObject *>();
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen == chosen && RoomDisplayWindow())
            FRoomDisplay->ShowOn(screen);
    }
}

void TForm1::UpdateRoomScreenMenu()
{
    FillRoomScreenMenu(FLangCode, FRoomDisplay && FRoomDisplay->isVisible() ? FRoomDisplay->screen() : nullptr);
}

void TForm1::EditTimeChange()
{
    LabelTimeMinSec->setText(u'(' + TimeText::FormatMinSec(TimeText::ToSeconds(EditTime->text())) + u')');
}

void TForm1::LoadVoices()
{
    FVoiceCatalog.Clear();
    FVoiceCatalog.Load(installedVoices.valid() ? installedVoices.get() : QList<TVoiceToken>());
    FVoiceCatalog.Arrange(FLangCode);
    // Texts in a script the chosen voice cannot read are read by one of these.
    if (FSpeechEngine)
        FSpeechEngine->SetCatalog(FVoiceCatalog.Voices());
    const int index = FVoiceCatalog.ChooseDefaultVoice(TUiLanguage::IsJapanese());
    FillVoiceBox(index);
    if (index >= 0 && FSpeechEngine)
        FSpeechEngine->SetVoice(&FVoiceCatalog.At(index));
}

void TForm1::FillVoiceBox(int index)
{
    {
        // Selecting in code raises no change event.
        const QSignalBlocker blocker(ComboBoxVoice);
        ComboBoxVoice->clear();
        ComboBoxVoice->addItems(FVoiceCatalog.Descriptions());
        ComboBoxVoice->setCurrentIndex(index);
    }
    // The field shows the start of the name, where the synthesiser is named, and the
    // list opens wide enough for the longest name.
    ComboBoxVoice->lineEdit()->setCursorPosition(0);
    QAbstractItemView *list = ComboBoxVoice->view();
    list->setMinimumWidth(list->sizeHintForColumn(0) + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent)
                          + 2 * list->frameWidth());
}

void TForm1::ComboBoxVoiceChange()
{
    int index = ComboBoxVoice->currentIndex();
    // Text typed into the box's field selects no voice.
    if (index >= 0 && ComboBoxVoice->currentText() != ComboBoxVoice->itemText(index))
        index = -1;
    if (index < 0 || index >= FVoiceCatalog.Count())
        return;
    if (FSpeechEngine)
        FSpeechEngine->SetVoice(&FVoiceCatalog.At(index));
    ComboBoxVoice->lineEdit()->setCursorPosition(0);
    ComboBoxVoice->setToolTip(ComboBoxVoice->currentText());
}

void TForm1::ButtonStartClick()
{
    if (!FPlayback)
        return;
    FPlayback->TogglePlayback();
    // A new run replaces the record of the one that was cut off.
    if (FRunOffer && FPlayback->PlayState() != psStopped)
        FRunOffer->close();
}

void TForm1::MainMenuPlaybackStartFromClick()
{
    if (!FPlayback || FPlayback->PlayState() != psStopped)
        return;
    QInputDialog dialog(this);
    dialog.setObjectName(QStringLiteral("StartFromDialog"));
    dialog.setWindowTitle(TUiTexts::Text("Run.StartFromTitle", FLangCode));
    dialog.setLabelText(TUiTexts::Text("Run.StartFromLabel", FLangCode));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(TimeText::FormatMinSec(0));
    // OK only for a time that reads as one.
    connect(&dialog, &QInputDialog::textValueChanged, &dialog, [&dialog](const QString &text) {
        if (auto *buttons = dialog.findChild<QDialogButtonBox *>())
            buttons->button(QDialogButtonBox::Ok)->setEnabled(TimeText::ParseRunTime(text).has_value());
    });
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (const std::optional<qint32> sec = TimeText::ParseRunTime(dialog.textValue()))
        StartRunFrom(*sec);
}

void TForm1::StartRunFrom(qint32 sec)
{
    if (!FPlayback)
        return;
    FPlayback->StartFrom(sec);
    if (FRunOffer && FPlayback->PlayState() != psStopped)
        FRunOffer->close();
}

void TForm1::OfferToContinue()
{
    if (!FPlayback || !FRunWriter || FPlayback->PlayState() != psStopped)
        return;
    // The offer is centred over the window, so it waits (a few seconds at most) until
    // the window manager has framed and placed the window.
    if (windowHandle() && windowHandle()->frameMargins().isNull() && offerWaits < 30) {
        ++offerWaits;
        QTimer::singleShot(100, this, &TForm1::OfferToContinue);
        return;
    }
    TRunRecord record;
    QString why;
    switch (record.ReadFor(FRunWriter->Path(), *FEvents, &why)) {
    case TRunRecord::TFound::None:
        return;
    case TRunRecord::TFound::Ignored:
        qWarning("The run record %s is ignored: %s", qPrintable(FRunWriter->Path()), qPrintable(why));
        return;
    case TRunRecord::TFound::Continuable:
        break;
    }
    FRunOffer = new TRunOffer(record, QDateTime::currentDateTimeUtc(), FLangCode, this);
    connect(FRunOffer, &TRunOffer::ContinueAt, this, &TForm1::StartRunFrom);
    connect(FRunOffer, &TRunOffer::Discarded, this, [this] { FRunWriter->Remove(); });
    FRunOffer->show();
}

void TForm1::ButtonStopClick()
{
    if (FPlayback)
        FPlayback->StopPlayback();
}

void TForm1::TimerMainTimer()
{
    if (FPlayback)
        FPlayback->PlaybackTick();
}

void TForm1::StartBanner()
{
    FBanner.Start(services.feedDownloader.get(), FLangCode);
    ShowBannerEntry();
    if (FBanner.Rotates())
        AdsTimer->start();
}

void TForm1::ShowBannerEntry()
{
    if (FBanner.Shown())
        RichEditAdsText->ShowEntry(FBanner.Shown()->Title);
}

void TForm1::AdsTimerTimer()
{
    if (FBanner.ShowRandom())
        ShowBannerEntry();
}

void TForm1::RichEditAdsTextClick()
{
    const QString link = FBanner.ClickLink();
    if (!link.isEmpty())
        QDesktopServices::openUrl(QUrl(link));
}
