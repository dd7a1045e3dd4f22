#include "TForm1Layout.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <utility>

#include "banner/TBanner.h"
#include "core/TDriftFreeTimer.h"
#include "core/TEventTableModel.h"
#include "ui/a11y/TGroupAccessible.h"
#include "ui/a11y/TStatusLabelAccessible.h"
#include "ui/a11y/TStringGridAccessible.h"
#include "ui/a11y/TVoiceBoxAccessible.h"
#include "ui/banner/TBannerText.h"
#include "ui/list/TSpinEdit.h"
#include "ui/list/TStringGrid.h"
#include "ui/playback/TStatusLabel.h"
#include "ui/window/TWindowFit.h"

namespace {
constexpr int HintHidePauseMs = 30000;
const int ColumnWidths[TEventTableModel::ColumnCount] = {70, 70, 580, 70, 70};

QFont DesignFont(int designHeight, bool bold = false)
{
    // "Segoe UI" where installed; font matching falls back to the system's sans-serif.
    QFont font(QStringLiteral("Segoe UI"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(TForm1Layout::Px(designHeight));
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
    widget->setGeometry(TForm1Layout::Px(x), TForm1Layout::Px(y), TForm1Layout::Px(w), TForm1Layout::Px(h));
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

template <typename T> T *Named(T *object, const char *name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// A key of the window that belongs to `owner`: Qt offers it only while the owner is
// visible and enabled, wherever the focus is in the window.
QShortcut *MakeKey(QWidget *owner, const char *name, const QKeySequence &keys)
{
    auto *key = Named(new QShortcut(keys, owner), name);
    key->setContext(Qt::WindowShortcut);
    owner->setToolTipDuration(HintHidePauseMs);
    return key;
}

QFileDialog *MakeCsvDialog(QWidget *parent, const char *name, QFileDialog::AcceptMode mode)
{
    auto *dialog = Named(new QFileDialog(parent), name);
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
}  // namespace

int TForm1Layout::Px(int designPixels)
{
    return (designPixels * 96 + 60) / 120;
}

QFileDialog *TForm1Layout::OpenDialog()
{
    if (!OpenDialog1)
        OpenDialog1 = MakeCsvDialog(mainWindow, "OpenDialog1", QFileDialog::AcceptOpen);
    return OpenDialog1;
}

QFileDialog *TForm1Layout::SaveDialog()
{
    if (!SaveDialog1)
        SaveDialog1 = MakeCsvDialog(mainWindow, "SaveDialog1", QFileDialog::AcceptSave);
    return SaveDialog1;
}

void TForm1Layout::BuildLayout(QMainWindow *window)
{
    mainWindow = window;
    BuildControls();
    BuildMenus();
    BuildKeys();
    SetTabOrder();
}

void TForm1Layout::BuildControls()
{
    QMainWindow *const form = mainWindow;
    form->setObjectName(QStringLiteral("Form1"));
    form->setWindowTitle(QStringLiteral("Voxtide ver " VOXTIDE_VERSION));
    form->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                         | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    form->setFont(DesignFont(15));

    Client = Named(new QWidget(form), "Client");
    Client->setFixedSize(Px(942), Px(728));
    form->setCentralWidget(Client);

    // The group boxes are titled by the loaded language (TForm1Texts) alone: a group box
    // measures its title as soon as it is set, and a Japanese one loads the Japanese
    // fonts, which an English window never shows.
    // Event list.
    GroupBoxEventList = Place(new QGroupBox(Client), "GroupBoxEventList", 9, 9, 924, 392);
    // Screen readers read the grid as a table whose header is its row 0.
    TStringGridAccessible::Install();
    // The clock labels, the window's and the room display's.
    TStatusLabelAccessible::Install();
    StringGridEvents = Place(new TStringGrid(GroupBoxEventList), "StringGridEvents", 4, 22, 877, 359);
    StringGridEvents->horizontalHeader()->hide();
    StringGridEvents->verticalHeader()->hide();
    StringGridEvents->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGridEvents->verticalHeader()->setDefaultSectionSize(Px(30));
    StringGridEvents->horizontalHeader()->setDefaultSectionSize(Px(80));
    StringGridEvents->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGridEvents->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ButtonUp = MakeButton(GroupBoxEventList, "ButtonUp", QStringLiteral("▲"), 886, 141, 30, 30);
    ButtonDown = MakeButton(GroupBoxEventList, "ButtonDown", QStringLiteral("▼"), 886, 221, 30, 30);

    // Editor panel.
    GroupBoxEventEdit = Place(new QGroupBox(Client), "GroupBoxEventEdit", 10, 409, 923, 132);
    LabelEnabled = MakeLabel(GroupBoxEventEdit, "LabelEnabled", QStringLiteral("有効"), 16, 28, 58, 20);
    LabelEventTime = MakeLabel(GroupBoxEventEdit, "LabelEventTime", QStringLiteral("時間"), 82, 28, 99, 20);
    LabelText = MakeLabel(GroupBoxEventEdit, "LabelText", QStringLiteral("読み上げ文"), 199, 28, 442, 20);
    LabelVolume = MakeLabel(GroupBoxEventEdit, "LabelVolume", QStringLiteral("音量"), 750, 28, 90, 20);
    LabelRate = MakeLabel(GroupBoxEventEdit, "LabelRate", QStringLiteral("速度"), 836, 28, 59, 20);
    LabelTimeSec = MakeLabel(GroupBoxEventEdit, "LabelTimeSec", QStringLiteral("秒"), 149, 52, 42, 20);
    LabelTimeMinSec = MakeLabel(GroupBoxEventEdit, "LabelTimeMinSec", QStringLiteral("(--:--)"), 82, 77, 79, 20);
    LabelEditMessage = MakeLabel(GroupBoxEventEdit, "LabelEditMessage", QString(), 170, 82, 352, 44);
    LabelEditMessage->setWordWrap(true);
    LabelEditMessage->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SetColours(LabelEditMessage, QColor(192, 0, 0), GroupBoxEventEdit->palette().color(QPalette::Window));
    LabelEditMessage->setAutoFillBackground(false);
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
    GroupBoxPlayback = Place(new QGroupBox(Client), "GroupBoxPlayback", 9, 549, 392, 90);
    ButtonStart = MakeButton(GroupBoxPlayback, "ButtonStart", QStringLiteral("再生開始 ▶"), 9, 30, 176, 41);
    ButtonStop = MakeButton(GroupBoxPlayback, "ButtonStop", QStringLiteral("停止 ⏹"), 200, 30, 176, 41);
    // Under the buttons, in the playback group, which stays in sight on a small screen too.
    LabelSoundOutput = MakeLabel(GroupBoxPlayback, "LabelSoundOutput", QString(), 9, 72, 367, 17);
    LabelSoundOutput->setFont(DesignFont(13));
    SetColours(LabelSoundOutput, QColor(192, 0, 0), GroupBoxPlayback->palette().color(QPalette::Window));
    LabelSoundOutput->setAutoFillBackground(false);
    LabelSoundOutput->hide();

    // Voice.
    GroupBoxVoice = Place(new QGroupBox(Client), "GroupBoxVoice", 409, 549, 319, 90);
    ComboBoxVoice = Place(new QComboBox(GroupBoxVoice), "ComboBoxVoice", 16, 40, 286, 28);
    ComboBoxVoice->setEditable(true);
    ComboBoxVoice->setInsertPolicy(QComboBox::NoInsert);
    // Text typed into the box's field never chooses a voice: only picking an item from
    // the list (or stepping to one with the arrow keys or the wheel) does. Qt's editable
    // box would otherwise make a matching item current when the field loses the focus or
    // takes Enter, and its completer would do the same for a prefix.
    ComboBoxVoice->setCompleter(nullptr);
    // Named "Voice" for screen readers; the chosen voice is its value.
    TVoiceBoxAccessible::Install(ComboBoxVoice);
    QObject::disconnect(ComboBoxVoice->lineEdit(), &QLineEdit::editingFinished, ComboBoxVoice, nullptr);
    QObject::disconnect(ComboBoxVoice->lineEdit(), &QLineEdit::returnPressed, ComboBoxVoice, nullptr);

    // Banner.
    RichEditAdsText = Place(new TBannerText(Client), "RichEditAdsText", 9, 647, 924, 72);
    QFont adsFont = DesignFont(18);
    adsFont.setUnderline(true);
    RichEditAdsText->setFont(adsFont);
    RichEditAdsText->ShowDesigned();

    // Hints stay up 30 seconds. Qt has no application-wide setting for it, so each
    // control with a hint gets it.
    ComboBoxVoice->setToolTipDuration(HintHidePauseMs);
    RichEditAdsText->setToolTipDuration(HintHidePauseMs);

    // Clock panel.
    PanelTime = Place(new QFrame(Client), "PanelTime", 736, 549, 197, 90);
    SetColours(PanelTime, Qt::white, Qt::black);
    // The two readings belong together: a screen reader reads them as the clock's group.
    TGroupAccessible::Mark(PanelTime);
    LabelTime = Place(new TStatusLabel(TStatusLabel::TCount::Up, {QStringLiteral("00:00"), {}}, PanelTime), "LabelTime",
                      0, 0, 197, 52);
    LabelTime->setAlignment(Qt::AlignCenter);
    LabelTime->setFont(DesignFont(40, true));
    SetColours(LabelTime, QColor(0, 255, 0), Qt::black);
    LabelNextRemain =
        Place(new TStatusLabel(TStatusLabel::TCount::Down, {QStringLiteral("次まで --:--"), {}}, PanelTime),
              "LabelNextRemain", 0, 52, 197, 38);
    LabelNextRemain->setAlignment(Qt::AlignCenter);
    LabelNextRemain->setFont(DesignFont(18));
    SetColours(LabelNextRemain, Qt::white, Qt::black);
    // Its texts come from the language file like every other caption, so "&" marks an
    // access key here too. Qt reads "&" that way only in a label with a buddy; the label
    // is its own, which takes no focus, so the key leads nowhere.
    LabelNextRemain->setBuddy(LabelNextRemain);

    // Components.
    TimerMain = Named(new TDriftFreeTimer(1000, form), "TimerMain");
    AdsTimer = Named(new QTimer(form), "AdsTimer");
    AdsTimer->setInterval(TBanner::RotationMs);
    PopupMenuEvents = Named(new QMenu(form), "PopupMenuEvents");
    MenuItemDeleteAll = Named(PopupMenuEvents->addAction(QStringLiteral("全て削除(&A)")), "MenuItemDeleteAll");
}

void TForm1Layout::BuildMenus()
{
    MainMenu1 = Named(mainWindow->menuBar(), "MainMenu1");
    MainMenuFile = Named(MainMenu1->addMenu(QStringLiteral("ファイル(&F)")), "MainMenuFile");
    MainMenuCsvImport = Named(MainMenuFile->addAction(QStringLiteral("CSV インポート(&I)")), "MainMenuCsvImport");
    MainMenuCsvExport = Named(MainMenuFile->addAction(QStringLiteral("CSV エクスポート(&E)")), "MainMenuCsvExport");
    // Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo; a text field that has the focus keeps
    // them for its own typing. Their texts are set by ApplyKeyTexts and TListEditing.
    MainMenuEdit = Named(MainMenu1->addMenu(QString()), "MainMenuEdit");
    MainMenuEditUndo = Named(MainMenuEdit->addAction(QString()), "MainMenuEditUndo");
    MainMenuEditUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    MainMenuEditRedo = Named(MainMenuEdit->addAction(QString()), "MainMenuEditRedo");
    MainMenuEditRedo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    MainMenuLanguage = Named(MainMenu1->addMenu(QStringLiteral("言語(&L)")), "MainMenuLanguage");
    MainMenuLanguageJapanese =
        Named(MainMenuLanguage->addAction(QStringLiteral("&Japanese")), "MainMenuLanguageJapanese");
    MainMenuLanguageEnglish = Named(MainMenuLanguage->addAction(QStringLiteral("&English")), "MainMenuLanguageEnglish");
    // Function keys as presentation and show-control programs have them: F5 starts or
    // pauses, Shift+F5 stops. F9 previews: Ctrl+P means printing (or play in some
    // players) elsewhere, and F9 is free in the window and stays beside F5. Their texts
    // are set by ApplyKeyTexts.
    MainMenuPlayback = Named(MainMenu1->addMenu(QString()), "MainMenuPlayback");
    MainMenuPlaybackStart = Named(MainMenuPlayback->addAction(QString()), "MainMenuPlaybackStart");
    MainMenuPlaybackStart->setShortcut(QKeySequence(Qt::Key_F5));
    // Ctrl+F5 beside F5: the same start, at a time the user gives.
    MainMenuPlaybackStartFrom = Named(MainMenuPlayback->addAction(QString()), "MainMenuPlaybackStartFrom");
    MainMenuPlaybackStartFrom->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F5));
    MainMenuPlaybackStop = Named(MainMenuPlayback->addAction(QString()), "MainMenuPlaybackStop");
    MainMenuPlaybackStop->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F5));
    // Ctrl+Shift+F5 takes a Stop back: the stopped run goes on at the time passed since.
    MainMenuPlaybackContinueStopped = Named(MainMenuPlayback->addAction(QString()), "MainMenuPlaybackContinueStopped");
    MainMenuPlaybackContinueStopped->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F5));
    // Ctrl+T: time added to (or taken from) a run that goes.
    MainMenuPlaybackAddTime = Named(MainMenuPlayback->addAction(QString()), "MainMenuPlaybackAddTime");
    MainMenuPlaybackAddTime->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    MainMenuPlaybackPreview = Named(MainMenuPlayback->addAction(QString()), "MainMenuPlaybackPreview");
    MainMenuPlaybackPreview->setShortcut(QKeySequence(Qt::Key_F9));
    MainMenuPlayback->addSeparator();
    MainMenuPlaybackSoundOutput = Named(MainMenuPlayback->addMenu(QString()), "MainMenuPlaybackSoundOutput");
    // Ctrl+Shift+R opens and closes the room display: R for room, and Alt+R is the rate
    // field's key while Ctrl+R reloads in many programs. Its texts are set by ApplyKeyTexts.
    MainMenuView = Named(MainMenu1->addMenu(QString()), "MainMenuView");
    MainMenuViewRoomDisplay = Named(MainMenuView->addAction(QString()), "MainMenuViewRoomDisplay");
    MainMenuViewRoomDisplay->setCheckable(true);
    MainMenuViewRoomDisplay->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    MainMenuViewRoomScreen = Named(MainMenuView->addMenu(QString()), "MainMenuViewRoomScreen");
    MainMenuViewWebDisplay = Named(MainMenuView->addAction(QString()), "MainMenuViewWebDisplay");
}

void TForm1Layout::BuildKeys()
{
    // The menu bar takes Alt+F (File), Alt+Z (Edit), Alt+L (Language), Alt+P (Playback)
    // and Alt+I (View, whose V is the preview's); these letters stay clear of them.
    KeyAdd = MakeKey(ButtonAdd, "KeyAdd", QKeySequence(Qt::ALT | Qt::Key_A));
    KeyApply = MakeKey(ButtonApply, "KeyApply", QKeySequence(Qt::ALT | Qt::Key_Y));
    KeyDelete = MakeKey(ButtonDelete, "KeyDelete", QKeySequence(Qt::ALT | Qt::Key_D));
    KeySpeak = MakeKey(ButtonSpeak, "KeySpeak", QKeySequence(Qt::ALT | Qt::Key_V));
    KeyTime = MakeKey(EditTime, "KeyTime", QKeySequence(Qt::ALT | Qt::Key_T));
    KeyText = MakeKey(EditText, "KeyText", QKeySequence(Qt::ALT | Qt::Key_X));
    KeyVolume = MakeKey(SpinEditVolume, "KeyVolume", QKeySequence(Qt::ALT | Qt::Key_U));
    KeyRate = MakeKey(SpinEditRate, "KeyRate", QKeySequence(Qt::ALT | Qt::Key_R));
    KeyVoice = MakeKey(ComboBoxVoice, "KeyVoice", QKeySequence(Qt::ALT | Qt::Key_O));
    // ▲ and ▼ move the selected row from anywhere in the window; Alt+E, the event list's
    // access key, is in its group box's title (TForm1Texts).
    KeyMoveUp = MakeKey(ButtonUp, "KeyMoveUp", QKeySequence(Qt::ALT | Qt::Key_Up));
    KeyMoveDown = MakeKey(ButtonDown, "KeyMoveDown", QKeySequence(Qt::ALT | Qt::Key_Down));
    for (QWidget *hinted : {static_cast<QWidget *>(ButtonStart), static_cast<QWidget *>(ButtonStop),
                            static_cast<QWidget *>(GroupBoxVoice)})
        hinted->setToolTipDuration(HintHidePauseMs);
}

void TForm1Layout::SetTabOrder()
{
    const QList<QWidget *> order{StringGridEvents, ButtonUp,   ButtonDown,    CheckBoxEnabled,
                                 EditTime,         EditText,   ButtonSpeak,   SpinEditVolume,
                                 SpinEditRate,     ButtonAdd,  ButtonApply,   ButtonDelete,
                                 ButtonStart,      ButtonStop, ComboBoxVoice, RichEditAdsText};
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
}

void TForm1Layout::SizeGridColumns()
{
    for (int c = 0; c < TEventTableModel::ColumnCount; ++c)
        StringGridEvents->setColumnWidth(c, Px(ColumnWidths[c]));
}

void TForm1Layout::FixWindowSize()
{
    mainWindow->setFixedSize(Client->width(), Client->height() + MainMenu1->sizeHint().height());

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

void TForm1Layout::FitToScreen(const QRect &available, const QMargins &frame)
{
    const int menu = MainMenu1->sizeHint().height();
    const QSize room(available.width() - frame.left() - frame.right(),
                     available.height() - frame.top() - frame.bottom() - menu);
    const int scrollBar = mainWindow->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const TWindowFit fit = TWindowFit::For(Client->size(), room, scrollBar);
    // The playback group and the clock leave the scrolled part for a strip of their own:
    // the room it takes comes out of the scrolled part's height.
    const int gap = Px(8);
    const int stripHeight = std::max(GroupBoxPlayback->height(), PanelTime->height()) + 2 * gap;
    if (fit.Scrolls && !ClientScroll) {
        QWidget *client = mainWindow->takeCentralWidget();
        auto *frameWidget = new QWidget(mainWindow);
        frameWidget->setObjectName(QStringLiteral("ClientFrame"));
        auto *column = new QVBoxLayout(frameWidget);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        ClientScroll = new QScrollArea(frameWidget);
        ClientScroll->setObjectName(QStringLiteral("ClientScroll"));
        ClientScroll->setFrameShape(QFrame::NoFrame);
        ClientScroll->setWidget(client);
        // A control that takes the focus scrolls into view, so Tab reaches every one.
        QObject::connect(qApp, &QApplication::focusChanged, ClientScroll, [this](QWidget *, QWidget *now) {
            if (ClientScroll && now && ClientScroll->widget() && ClientScroll->widget()->isAncestorOf(now))
                ClientScroll->ensureWidgetVisible(now);
        });
        ClockStrip = new QWidget(frameWidget);
        ClockStrip->setObjectName(QStringLiteral("ClockStrip"));
        ClockStrip->setFixedHeight(stripHeight);
        GroupBoxPlayback->setParent(ClockStrip);
        PanelTime->setParent(ClockStrip);
        column->addWidget(ClientScroll, 1);
        column->addWidget(ClockStrip);
        mainWindow->setCentralWidget(frameWidget);
    } else if (!fit.Scrolls && ClientScroll) {
        QScrollArea *scroll = std::exchange(ClientScroll, nullptr);
        ClockStrip = nullptr;
        QWidget *client = scroll->takeWidget();
        GroupBoxPlayback->setParent(client);
        PanelTime->setParent(client);
        GroupBoxPlayback->setGeometry(Px(9), Px(549), GroupBoxPlayback->width(), GroupBoxPlayback->height());
        PanelTime->setGeometry(Px(736), Px(549), PanelTime->width(), PanelTime->height());
        GroupBoxPlayback->show();
        PanelTime->show();
        mainWindow->setCentralWidget(client);  // the scroll area and the strip are deleted with their frame
        client->show();
    }
    if (ClockStrip) {
        // The playback group on the left, the clock at the right edge (or beside it).
        GroupBoxPlayback->move(Px(9), gap);
        const int right = fit.Client.width() - PanelTime->width() - Px(9);
        PanelTime->move(std::max(GroupBoxPlayback->geometry().right() + 1 + gap, right), gap);
        GroupBoxPlayback->show();
        PanelTime->show();
    }
    mainWindow->setFixedSize(fit.Client.width(), fit.Client.height() + menu);
}
