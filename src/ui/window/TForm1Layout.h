#pragma once

#include <QString>

class QAction;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QMenuBar;
class QPushButton;
class QMargins;
class QRect;
class QScrollArea;
class QShortcut;
class QTimer;
class QWidget;
class TBannerText;
class TDriftFreeTimer;
class TSpinEdit;
class TStatusLabel;
class TStringGrid;

// The main window's controls, menus and components as designed: their object names,
// places, designed captions and tab order (the words of the loaded language are set by
// TForm1Texts). The
// window holds it (TForm1::Ui); BuildLayout makes the controls, and the window and its
// helpers connect them. It owns no widget: each belongs to the
// window's object tree. Called on the window's thread; nothing blocks.
class TForm1Layout
{
public:
    // Scales a length of the window's design (120 pixels per inch) to Qt's logical pixels.
    static int Px(int designPixels);

    // The file dialogs of the File menu, made on first use: building one costs more than
    // the rest of the window together.
    QFileDialog *OpenDialog();
    QFileDialog *SaveDialog();

    // Fits the window into `available` (a screen's available area, logical pixels) with a
    // frame of `frame` around it: at the designed size when that fits, else as large as
    // fits with the client area scrolling (ClientScroll); see TWindowFit. While it
    // scrolls, the playback buttons and the clock stay in view in a strip below the
    // scrolled part (ClockStrip); back at the designed size they are in their places.
    void FitToScreen(const QRect &available, const QMargins &frame);

    QWidget *Client = nullptr;
    QScrollArea *ClientScroll = nullptr;  // holds Client while the window does not fit its screen
    QWidget *ClockStrip = nullptr;        // the playback group and the clock while Client scrolls
    QGroupBox *GroupBoxEventList = nullptr;
    TStringGrid *StringGridEvents = nullptr;
    QPushButton *ButtonUp = nullptr;
    QPushButton *ButtonDown = nullptr;
    QGroupBox *GroupBoxEventEdit = nullptr;
    QLabel *LabelEnabled = nullptr;
    QLabel *LabelEventTime = nullptr;
    QLabel *LabelText = nullptr;
    QLabel *LabelVolume = nullptr;
    QLabel *LabelRate = nullptr;
    QLabel *LabelTimeSec = nullptr;
    QLabel *LabelTimeMinSec = nullptr;
    QLabel *LabelEditMessage = nullptr;  // why Add or Apply refused the fields; empty when nothing is wrong
    QLabel *LabelSoundOutput = nullptr;  // where the sound goes when not where chosen; hidden otherwise
    QCheckBox *CheckBoxEnabled = nullptr;
    QLineEdit *EditTime = nullptr;
    QLineEdit *EditText = nullptr;
    QPushButton *ButtonSpeak = nullptr;
    TSpinEdit *SpinEditVolume = nullptr;
    TSpinEdit *SpinEditRate = nullptr;
    QPushButton *ButtonAdd = nullptr;
    QPushButton *ButtonApply = nullptr;
    QPushButton *ButtonDelete = nullptr;
    QGroupBox *GroupBoxPlayback = nullptr;
    QPushButton *ButtonStart = nullptr;
    QPushButton *ButtonStop = nullptr;
    QGroupBox *GroupBoxVoice = nullptr;
    QComboBox *ComboBoxVoice = nullptr;
    TBannerText *RichEditAdsText = nullptr;
    QFrame *PanelTime = nullptr;
    TStatusLabel *LabelTime = nullptr;
    TStatusLabel *LabelNextRemain = nullptr;
    TDriftFreeTimer *TimerMain = nullptr;
    QTimer *AdsTimer = nullptr;
    QFileDialog *SaveDialog1 = nullptr;
    QFileDialog *OpenDialog1 = nullptr;
    QMenu *PopupMenuEvents = nullptr;
    QAction *MenuItemDeleteAll = nullptr;
    QMenuBar *MainMenu1 = nullptr;
    QMenu *MainMenuFile = nullptr;
    QAction *MainMenuCsvImport = nullptr;
    QAction *MainMenuCsvExport = nullptr;
    // Undo and redo of the list's edits (TListEditing); their texts name the step.
    QMenu *MainMenuEdit = nullptr;
    QAction *MainMenuEditUndo = nullptr;
    QAction *MainMenuEditRedo = nullptr;
    QMenu *MainMenuLanguage = nullptr;
    QAction *MainMenuLanguageJapanese = nullptr;
    QAction *MainMenuLanguageEnglish = nullptr;
    // Playback from the keyboard: the Start, Stop and preview buttons' commands with
    // their function keys, shown in the menu and in the buttons' hints.
    QMenu *MainMenuPlayback = nullptr;
    QAction *MainMenuPlaybackStart = nullptr;
    QAction *MainMenuPlaybackStartFrom = nullptr;
    QAction *MainMenuPlaybackStop = nullptr;
    QAction *MainMenuPlaybackContinueStopped = nullptr;
    QAction *MainMenuPlaybackAddTime = nullptr;
    QAction *MainMenuPlaybackPreview = nullptr;
    QMenu *MainMenuPlaybackSoundOutput = nullptr;  // filled by TSoundOutputMenu
    // The room display (TRoomDisplay): on and off, and the screen it fills.
    QMenu *MainMenuView = nullptr;
    QAction *MainMenuViewRoomDisplay = nullptr;
    QMenu *MainMenuViewRoomScreen = nullptr;
    // The room display in browsers and through a broker (TWebDisplayMenu).
    QAction *MainMenuViewWebDisplay = nullptr;
    // Alt+letter keys that press the editor's buttons or move the focus to its fields
    // and to the voice box. Each belongs to its control, so it is dead while the control
    // is disabled (the editor during a run).
    QShortcut *KeyAdd = nullptr;
    QShortcut *KeyApply = nullptr;
    QShortcut *KeyDelete = nullptr;
    QShortcut *KeySpeak = nullptr;
    QShortcut *KeyTime = nullptr;
    QShortcut *KeyText = nullptr;
    QShortcut *KeyVolume = nullptr;
    QShortcut *KeyRate = nullptr;
    QShortcut *KeyVoice = nullptr;
    QShortcut *KeyMoveUp = nullptr;    // ▲: Alt+Up
    QShortcut *KeyMoveDown = nullptr;  // ▼: Alt+Down

    // Makes every control, menu and component into `window` with its designed caption,
    // and sets the tab order. Connects nothing.
    void BuildLayout(QMainWindow *window);
    // Sets the grid's designed column widths; the grid has its model by then.
    void SizeGridColumns();
    // Fixes the window at its designed client size below the menu bar and keeps the
    // grid inside its group box's frame. Called once the captions are final, so that
    // fonts for the designed captions are not loaded for nothing.
    void FixWindowSize();

private:
    void BuildControls();
    void BuildMenus();
    void BuildKeys();
    void SetTabOrder();

    QMainWindow *mainWindow = nullptr;
};
