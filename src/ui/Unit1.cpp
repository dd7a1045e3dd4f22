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
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QUrl>

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <limits>

#include "core/TCueBank.h"
#include "core/TDriftFreeTimer.h"
#include "core/TEventList.h"
#include "core/TEventTableModel.h"
#include "core/TPlaybackEngine.h"
#include "core/TUiLanguage.h"
#include "core/TimeText.h"
#include "files/TCsvFile.h"
#include "files/TLangIni.h"
#include "speech/TScriptVoices.h"
#include "ui/TBannerText.h"
#include "ui/TEventGridDelegate.h"
#include "ui/TSpinEdit.h"
#include "ui/TStringGrid.h"
#include "ui/TSystemCheck.h"

TForm1 *Form1 = nullptr;

namespace {
constexpr int HintHidePauseMs = 30000;

QFont DesignFont(int designHeight, bool bold = false)
{
    // "Segoe UI" where installed; font matching falls back to the system's sans-serif.
    QFont font(QStringLiteral("Segoe UI"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(TForm1::Px(designHeight));
    font.setBold(bold);
    return font;
}

// Text in `text` on a background of its own.
void SetColours(QWidget *widget, const QColor &text, const QColor &background)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Window, background);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

template <typename T> T *Place(T *widget, const char *name, int x, int y, int w, int h)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(TForm1::Px(x), TForm1::Px(y), TForm1::Px(w), TForm1::Px(h));
    return widget;
}

QLabel *MakeLabel(QWidget *parent, const char *name, const QString &caption, int x, int y, int w, int h)
{
    return Place(new QLabel(caption, parent), name, x, y, w, h);
}

QPushButton *MakeButton(QWidget *parent, const char *name, const QString &caption, int x, int y, int w, int h)
{
    auto *button = Place(new QPushButton(caption, parent), name, x, y, w, h);
    button->setAutoDefault(false);
    return button;
}

QFileDialog *MakeCsvDialog(QWidget *parent, const char *name, QFileDialog::AcceptMode mode)
{
    auto *dialog = new QFileDialog(parent);
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setNameFilter(QStringLiteral("CSV files (*.csv)"));
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    dialog->setAcceptMode(mode);
    // The open dialog takes a name that does not exist; the save dialog replaces a file
    // without asking.
    dialog->setFileMode(QFileDialog::AnyFile);
    if (mode == QFileDialog::AcceptSave)
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
    return dialog;
}

const char *const HeaderKeys[TEventTableModel::ColumnCount] = {"Enabled", "Time", "Text", "Volume", "Rate"};
const int ColumnWidths[TEventTableModel::ColumnCount] = {70, 70, 580, 70, 70};
}  // namespace

QFileDialog *TForm1::OpenDialog()
{
    // The file dialogs are made on first use: building one costs more than the rest
    // of the window together.
    if (!OpenDialog1)
        OpenDialog1 = MakeCsvDialog(this, "OpenDialog1", QFileDialog::AcceptOpen);
    return OpenDialog1;
}

QFileDialog *TForm1::SaveDialog()
{
    if (!SaveDialog1)
        SaveDialog1 = MakeCsvDialog(this, "SaveDialog1", QFileDialog::AcceptSave);
    return SaveDialog1;
}

int TForm1::Px(int designPixels)
{
    return (designPixels * 96 + 60) / 120;
}

TForm1::TForm1(Services services, QWidget *parent)
    : QMainWindow(parent)
    , services(std::move(services))
    , FBanner(
          static_cast<std::mt19937::result_type>(std::chrono::high_resolution_clock::now().time_since_epoch().count()))
{
    // Reading the installed voices takes a while; it runs while the window is built.
    if (this->services.installedVoices)
        installedVoices = std::async(std::launch::async, this->services.installedVoices);
    BuildControls();
    BuildMenus();
    SetTabOrder();
    FormCreate();
    FixWindowSize();
}

TForm1::~TForm1()
{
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

void TForm1::BuildControls()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Voxtide ver 1.1.0"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(DesignFont(15));

    Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("Client"));
    Client->setFixedSize(Px(942), Px(728));
    setCentralWidget(Client);

    // Event list.
    GroupBoxEventList =
        Place(new QGroupBox(QStringLiteral("イベントリスト"), Client), "GroupBoxEventList", 9, 9, 924, 392);
    StringGridEvents = Place(new TStringGrid(GroupBoxEventList), "StringGridEvents", 4, 22, 877, 359);
    StringGridEvents->horizontalHeader()->hide();
    StringGridEvents->verticalHeader()->hide();
    StringGridEvents->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGridEvents->verticalHeader()->setDefaultSectionSize(Px(30));
    StringGridEvents->horizontalHeader()->setDefaultSectionSize(Px(80));
    StringGridEvents->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGridEvents->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    StringGridEvents->SelectCell = [this](int row) { return StringGridEventsSelectCell(row); };
    StringGridEvents->MouseDown = [this](Qt::MouseButton button, int column, int row) {
        StringGridEventsMouseDown(button, column, row);
    };
    ButtonUp = MakeButton(GroupBoxEventList, "ButtonUp", QStringLiteral("▲"), 886, 141, 30, 30);
    ButtonDown = MakeButton(GroupBoxEventList, "ButtonDown", QStringLiteral("▼"), 886, 221, 30, 30);

    // Editor panel.
    GroupBoxEventEdit =
        Place(new QGroupBox(QStringLiteral("イベント設定"), Client), "GroupBoxEventEdit", 10, 409, 923, 132);
    LabelEnabled = MakeLabel(GroupBoxEventEdit, "LabelEnabled", QStringLiteral("有効"), 16, 28, 58, 20);
    LabelEventTime = MakeLabel(GroupBoxEventEdit, "LabelEventTime", QStringLiteral("時間"), 82, 28, 99, 20);
    LabelText = MakeLabel(GroupBoxEventEdit, "LabelText", QStringLiteral("読み上げ文"), 199, 28, 442, 20);
    LabelVolume = MakeLabel(GroupBoxEventEdit, "LabelVolume", QStringLiteral("音量"), 750, 28, 90, 20);
    LabelRate = MakeLabel(GroupBoxEventEdit, "LabelRate", QStringLiteral("速度"), 836, 28, 59, 20);
    LabelTimeSec = MakeLabel(GroupBoxEventEdit, "LabelTimeSec", QStringLiteral("秒"), 149, 52, 42, 20);
    LabelTimeMinSec = MakeLabel(GroupBoxEventEdit, "LabelTimeMinSec", QStringLiteral("(--:--)"), 82, 77, 79, 20);
    CheckBoxEnabled = Place(new QCheckBox(GroupBoxEventEdit), "CheckBoxEnabled", 25, 54, 28, 21);
    EditTime = Place(new QLineEdit(GroupBoxEventEdit), "EditTime", 82, 50, 59, 28);
    EditText = Place(new QLineEdit(GroupBoxEventEdit), "EditText", 199, 50, 442, 28);
    // The list holds texts of any length; the field must not cut one that is loaded and
    // applied (QLineEdit keeps 32,767 characters unless told otherwise).
    EditText->setMaxLength(std::numeric_limits<int>::max());
    ButtonSpeak = MakeButton(GroupBoxEventEdit, "ButtonSpeak", QStringLiteral("試聴"), 649, 50, 82, 28);
    SpinEditVolume = Place(new TSpinEdit(GroupBoxEventEdit), "SpinEditVolume", 750, 50, 71, 31);
    SpinEditVolume->setRange(0, 100);
    SpinEditRate = Place(new TSpinEdit(GroupBoxEventEdit), "SpinEditRate", 836, 50, 71, 31);
    SpinEditRate->setRange(-10, 10);
    ButtonAdd = MakeButton(GroupBoxEventEdit, "ButtonAdd", QStringLiteral("追加"), 529, 89, 114, 31);
    ButtonApply = MakeButton(GroupBoxEventEdit, "ButtonApply", QStringLiteral("適用"), 661, 89, 114, 31);
    ButtonDelete = MakeButton(GroupBoxEventEdit, "ButtonDelete", QStringLiteral("削除"), 793, 89, 114, 31);
    // The labels lend their access keys to the fields they name.
    LabelEnabled->setBuddy(CheckBoxEnabled);
    LabelEventTime->setBuddy(EditTime);
    LabelTimeSec->setBuddy(EditTime);
    LabelText->setBuddy(EditText);
    LabelVolume->setBuddy(SpinEditVolume);
    LabelRate->setBuddy(SpinEditRate);

    // Playback controls.
    GroupBoxPlayback =
        Place(new QGroupBox(QStringLiteral("再生コントロール"), Client), "GroupBoxPlayback", 9, 549, 392, 90);
    ButtonStart = MakeButton(GroupBoxPlayback, "ButtonStart", QStringLiteral("再生開始 ▶"), 9, 30, 176, 41);
    ButtonStop = MakeButton(GroupBoxPlayback, "ButtonStop", QStringLiteral("停止 ⏹"), 200, 30, 176, 41);

    // Voice.
    GroupBoxVoice = Place(new QGroupBox(QStringLiteral("ボイス"), Client), "GroupBoxVoice", 409, 549, 319, 90);
    ComboBoxVoice = Place(new QComboBox(GroupBoxVoice), "ComboBoxVoice", 16, 40, 286, 28);
    ComboBoxVoice->setEditable(true);
    ComboBoxVoice->setInsertPolicy(QComboBox::NoInsert);
    // Text typed into the box's field never chooses a voice: only picking an item from
    // the list (or stepping to one with the arrow keys or the wheel) does. Qt's editable
    // box would otherwise make a matching item current when the field loses the focus or
    // takes Enter, and its completer would do the same for a prefix.
    ComboBoxVoice->setCompleter(nullptr);
    disconnect(ComboBoxVoice->lineEdit(), &QLineEdit::editingFinished, ComboBoxVoice, nullptr);
    disconnect(ComboBoxVoice->lineEdit(), &QLineEdit::returnPressed, ComboBoxVoice, nullptr);

    // Banner.
    RichEditAdsText = Place(new TBannerText(Client), "RichEditAdsText", 9, 647, 924, 72);
    QFont adsFont = DesignFont(18);
    adsFont.setUnderline(true);
    RichEditAdsText->setFont(adsFont);
    RichEditAdsText->setPlainText(QStringLiteral("RichEditAdsText"));

    // Clock panel.
    PanelTime = Place(new QFrame(Client), "PanelTime", 736, 549, 197, 90);
    SetColours(PanelTime, Qt::white, Qt::black);
    LabelTime = MakeLabel(PanelTime, "LabelTime", QStringLiteral("00:00"), 0, 0, 197, 52);
    LabelTime->setAlignment(Qt::AlignCenter);
    LabelTime->setFont(DesignFont(40, true));
    SetColours(LabelTime, QColor(0, 255, 0), Qt::black);
    LabelNextRemain = MakeLabel(PanelTime, "LabelNextRemain", QStringLiteral("次まで --:--"), 0, 52, 197, 38);
    LabelNextRemain->setAlignment(Qt::AlignCenter);
    LabelNextRemain->setFont(DesignFont(18));
    SetColours(LabelNextRemain, Qt::white, Qt::black);
    // Its texts come from the language file like every other caption, so "&" marks an
    // access key here too. Qt reads "&" that way only in a label with a buddy; the label
    // is its own, which takes no focus, so the key leads nowhere.
    LabelNextRemain->setBuddy(LabelNextRemain);

    // Components.
    TimerMain = new TDriftFreeTimer(1000, this);
    TimerMain->setObjectName(QStringLiteral("TimerMain"));
    TimerMain->SetTickHandler([this] { TimerMainTimer(); });
    AdsTimer = new QTimer(this);
    AdsTimer->setObjectName(QStringLiteral("AdsTimer"));
    AdsTimer->setInterval(TBanner::RotationMs);
    connect(AdsTimer, &QTimer::timeout, this, &TForm1::AdsTimerTimer);
    connect(RichEditAdsText, &TBannerText::Clicked, this, &TForm1::RichEditAdsTextClick);

    PopupMenuEvents = new QMenu(this);
    PopupMenuEvents->setObjectName(QStringLiteral("PopupMenuEvents"));
    MenuItemDeleteAll = PopupMenuEvents->addAction(QStringLiteral("全て削除(&A)"));
    MenuItemDeleteAll->setObjectName(QStringLiteral("MenuItemDeleteAll"));
    connect(StringGridEvents, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenuEvents->popup(StringGridEvents->viewport()->mapToGlobal(pos)); });

    connect(ButtonAdd, &QPushButton::clicked, this, &TForm1::ButtonAddClick);
    connect(ButtonApply, &QPushButton::clicked, this, &TForm1::ButtonApplyClick);
    connect(ButtonDelete, &QPushButton::clicked, this, &TForm1::ButtonDeleteClick);
    connect(ButtonUp, &QPushButton::clicked, this, &TForm1::ButtonUpClick);
    connect(ButtonDown, &QPushButton::clicked, this, &TForm1::ButtonDownClick);
    connect(ButtonSpeak, &QPushButton::clicked, this, &TForm1::ButtonSpeakClick);
    connect(ButtonStart, &QPushButton::clicked, this, &TForm1::ButtonStartClick);
    connect(ButtonStop, &QPushButton::clicked, this, &TForm1::ButtonStopClick);
    connect(MenuItemDeleteAll, &QAction::triggered, this, &TForm1::MenuItemDeleteAllClick);

    connect(EditTime, &QLineEdit::textChanged, this, &TForm1::EditTimeChange);
    connect(ComboBoxVoice, &QComboBox::currentIndexChanged, this, &TForm1::ComboBoxVoiceChange);
}

void TForm1::BuildMenus()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    MainMenuFile = MainMenu1->addMenu(QStringLiteral("ファイル(&F)"));
    MainMenuFile->setObjectName(QStringLiteral("MainMenuFile"));
    MainMenuCsvImport = MainMenuFile->addAction(QStringLiteral("CSV インポート(&I)"));
    MainMenuCsvImport->setObjectName(QStringLiteral("MainMenuCsvImport"));
    MainMenuCsvExport = MainMenuFile->addAction(QStringLiteral("CSV エクスポート(&E)"));
    MainMenuCsvExport->setObjectName(QStringLiteral("MainMenuCsvExport"));
    MainMenuLanguage = MainMenu1->addMenu(QStringLiteral("言語(&L)"));
    MainMenuLanguage->setObjectName(QStringLiteral("MainMenuLanguage"));
    MainMenuLanguageJapanese = MainMenuLanguage->addAction(QStringLiteral("&Japanese"));
    MainMenuLanguageJapanese->setObjectName(QStringLiteral("MainMenuLanguageJapanese"));
    MainMenuLanguageEnglish = MainMenuLanguage->addAction(QStringLiteral("&English"));
    MainMenuLanguageEnglish->setObjectName(QStringLiteral("MainMenuLanguageEnglish"));

    connect(MainMenuCsvImport, &QAction::triggered, this, &TForm1::MainMenuCsvImportClick);
    connect(MainMenuCsvExport, &QAction::triggered, this, &TForm1::MainMenuCsvExportClick);
    connect(MainMenuLanguageJapanese, &QAction::triggered, this, &TForm1::MainMenuLanguageJapaneseClick);
    connect(MainMenuLanguageEnglish, &QAction::triggered, this, &TForm1::MainMenuLanguageEnglishClick);
}

void TForm1::FixWindowSize()
{
    // The window keeps its designed client size below the menu bar. Measured once the
    // captions are final, so that fonts for the designed captions are not loaded for
    // nothing.
    setFixedSize(Client->width(), Client->height() + MainMenu1->sizeHint().height());

    // The grid's designed top lies on the group box's frame where the style draws the
    // title above the frame line; it starts below the frame instead and keeps its bottom.
    const QRect inside = GroupBoxEventList->contentsRect();
    QRect grid = StringGridEvents->geometry();
    if (grid.top() < inside.top())
        grid.setTop(inside.top());
    if (grid.bottom() > inside.bottom())
        grid.setBottom(inside.bottom());
    StringGridEvents->setGeometry(grid);
}

void TForm1::SetTabOrder()
{
    const QList<QWidget *> order{StringGridEvents, ButtonUp,   ButtonDown,    CheckBoxEnabled,
                                 EditTime,         EditText,   ButtonSpeak,   SpinEditVolume,
                                 SpinEditRate,     ButtonAdd,  ButtonApply,   ButtonDelete,
                                 ButtonStart,      ButtonStop, ComboBoxVoice, RichEditAdsText};
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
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

    // Grid: five columns, one row (the header).
    GridModel = new TEventTableModel(*FEvents, this);
    StringGridEvents->setModel(GridModel);
    // A text that no installed voice can read would be silent in a run: its row says so.
    GridModel->SetTextWarning([this](const QString &text) {
        const int chosen = ComboBoxVoice->currentIndex();
        if (TScriptVoices(FVoiceCatalog.Voices()).CanRead(text, FVoiceCatalog.At(chosen)))
            return QString();
        return FLangCode == QStringLiteral("ja") ? QStringLiteral("この文を読める音声がインストールされていません。")
                                                 : QStringLiteral("No installed voice can read this text.");
    });
    StringGridEvents->setItemDelegate(
        new TEventGridDelegate([this] { return FPlayback ? FPlayback->FiringRow() : 0; }, StringGridEvents));
    for (int c = 0; c < TEventTableModel::ColumnCount; ++c) {
        StringGridEvents->setColumnWidth(c, Px(ColumnWidths[c]));
        GridModel->SetHeaderText(c, GetLangText(QStringLiteral("EventList"), QString::fromLatin1(HeaderKeys[c])));
    }
    StringGridEvents->SetRow(0);

    // Editor.
    ResetEditor();

    // Playback controls.
    SetStartCaption(GetLangText(QStringLiteral("Playback"), QStringLiteral("Start")));
    TimerMain->Stop();
    startedUp = true;

    // Hints stay up 30 seconds. Qt has no application-wide setting for it, so each
    // control with a hint gets it.
    ComboBoxVoice->setToolTipDuration(HintHidePauseMs);
    RichEditAdsText->setToolTipDuration(HintHidePauseMs);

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
        FormShow();
    }
}

void TForm1::FormShow()
{
    UpdateMoveButtons();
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
    const auto text = [this](const char *section, const char *key) {
        return GetLangText(QString::fromLatin1(section), QString::fromLatin1(key));
    };
    const auto header = [this](int column, const QString &caption) {
        if (GridModel)
            GridModel->SetHeaderText(column, caption);
    };
    MainMenuFile->setTitle(text("MainMenu", "File"));
    MainMenuCsvImport->setText(text("MainMenu", "ImportCSV"));
    MainMenuCsvExport->setText(text("MainMenu", "ExportCSV"));
    MainMenuLanguage->setTitle(text("MainMenu", "Language"));
    GroupBoxEventList->setTitle(text("EventList", "EventList"));
    header(0, text("EventList", "Enabled"));
    header(1, text("EventList", "Time"));
    header(2, text("EventList", "Text"));
    header(3, text("EventList", "Volume"));
    header(4, text("EventList", "Rate"));
    MenuItemDeleteAll->setText(text("EventList", "DeleteAll"));
    GroupBoxEventEdit->setTitle(text("EventEdit", "EventEdit"));
    LabelEnabled->setText(text("EventList", "Enabled"));
    LabelEventTime->setText(text("EventList", "Time"));
    LabelText->setText(text("EventList", "Text"));
    LabelVolume->setText(text("EventList", "Volume"));
    LabelRate->setText(text("EventList", "Rate"));
    LabelTimeSec->setText(text("EventEdit", "Second"));
    ButtonSpeak->setText(text("EventEdit", "Preview"));
    ButtonAdd->setText(text("EventEdit", "Add"));
    ButtonApply->setText(text("EventEdit", "Apply"));
    ButtonDelete->setText(text("EventEdit", "Delete"));
    GroupBoxPlayback->setTitle(text("Playback", "Playback"));
    ButtonStart->setText(text("Playback", "Start"));
    ButtonStop->setText(text("Playback", "Stop"));
    GroupBoxVoice->setTitle(text("Voice", "Voice"));
    // The voices are named and ordered in the window's language; the chosen one stays.
    if (FVoiceCatalog.Count() > 0) {
        const TVoiceToken chosen = FVoiceCatalog.At(ComboBoxVoice->currentIndex());
        FVoiceCatalog.Arrange(FLangCode);
        FillVoiceBox(FVoiceCatalog.IndexOf(chosen));
        ComboBoxVoice->setToolTip(ComboBoxVoice->currentText());
    }
    LabelNextRemain->setText(text("Time", "NextNone"));
}

void TForm1::ShowError(const QString &text)
{
    QMessageBox::critical(this, QStringLiteral("Error"), text);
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
        ShowError(QStringLiteral("The event list was not saved.\n\nFile: %1\n%2.\n\n%3")
                      .arg(QDir::toNativeSeparators(path), error,
                           existed ? QStringLiteral("The previous file there is unchanged.")
                                   : QStringLiteral("No file was written there.")));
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
        ShowError(QStringLiteral("\"%1\" is neither UTF-8 nor Shift_JIS text. The event list was not changed.")
                      .arg(QDir::toNativeSeparators(path)));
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
                                 QStringLiteral("The saved event list could not be read, so it was not loaded.\n\n"
                                                "It has been kept as:\n%1")
                                     .arg(where));
        } else {
            keepDefaultFile = true;
            QMessageBox::warning(this, QStringLiteral("Voxtide"),
                                 QStringLiteral("The saved event list \"%1\" could not be read, so it was not loaded. "
                                                "It will not be overwritten when Voxtide closes.")
                                     .arg(QDir::toNativeSeparators(path)));
        }
        FPlayback->HaltPlayback();
        return;
    }
    ImportCsv(path, std::move(result));
}

void TForm1::MainMenuCsvImportClick()
{
    if (!FEvents)
        return;
    QFileDialog *dialog = OpenDialog();
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return;
    const QString path = dialog->selectedFiles().constFirst();
    ImportCsv(path, TCsvFile::Read(path));
}

void TForm1::MainMenuCsvExportClick()
{
    if (!FEvents)
        return;
    QFileDialog *dialog = SaveDialog();
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return;
    SaveCsvFile(dialog->selectedFiles().constFirst());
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
}

void TForm1::SetClockText(const QString &text)
{
    LabelTime->setText(text);
}

void TForm1::SetNextText(const QString &text)
{
    LabelNextRemain->setText(text);
}

void TForm1::SetEditingEnabled(bool enabled)
{
    GroupBoxEventEdit->setEnabled(enabled);
    MainMenuFile->menuAction()->setEnabled(enabled);
    MainMenuLanguage->menuAction()->setEnabled(enabled);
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
    if (FEvents && column == 0 && row >= 1 && row <= FEvents->Count()) {
        FEvents->ToggleEventEnabled(row);
        RepaintGrid();
        if (FPlayback)
            FPlayback->AnnounceUpcoming();
    }
    if (button == Qt::RightButton)
        PopupMenuEvents->popup(QCursor::pos());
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
    if (FPlayback)
        FPlayback->TogglePlayback();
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
