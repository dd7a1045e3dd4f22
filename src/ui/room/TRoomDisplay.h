#pragma once

#include <QString>
#include <QWidget>

#include "core/TRoomBoard.h"

class QLabel;
class QScreen;
class TEventList;
class TPlaybackEngine;
class TStatusLabel;

// The room display: a window of its own for a projector or a second screen that shows
// a run in large print, white and yellow on black, as an exam room needs it: largest the
// time remaining until the run's end, then the time to the next announcement and its
// text, the text being spoken, and in words whether the run is paused or stopped. Each
// figure has a caption large enough to be read from the back of a hall. Its TRoomBoard follows the
// playback engine only while the window is open (it joins the engine's listeners when
// the window is shown and leaves them when it is hidden), so a closed display costs the
// run nothing, and closing it never touches the run. The texts' sizes follow the
// window's. F11 switches full screen on and off, Escape leaves it.
//
// Its place (the screen's name, the window's geometry, full screen or not) is kept in
// the user's settings (QSettings "Voxtide"/"Voxtide", group RoomDisplay) when it closes
// and taken up again when it opens, on the primary screen when that screen is gone;
// whether it was open when the program closed is kept too (LeftOpen). When the screen it
// stands on goes away (a projector unplugged) it becomes a window on the primary screen
// beside the main window, never over it. The window's actions added to it (Start, Stop,
// Start from, Add time) work while it has the focus, as in the main window.
// GUI thread only; nothing blocks.
class TRoomDisplay : public QWidget
{
    Q_OBJECT

public:
    // `playback` and `events` must outlive the window; `speaking` tells whether the voice
    // is speaking. No parent: the window stands apart from the main window.
    TRoomDisplay(TPlaybackEngine &playback, const TEventList &events, TRoomBoard::TSpeakingQuery speaking,
                 const QString &langCode);
    ~TRoomDisplay() override;

    // Shows the window at its remembered place, or brings it to the front when open.
    void Open();
    // Shows the window at its remembered place without taking the focus from `mainWindow`
    // (at start-up, when it was left open).
    void Reopen();
    // Closes the window; `leftOpen` says whether it opens again at the next start.
    void CloseKeeping(bool leftOpen);
    // The window the display must not cover when it leaves a screen that went away.
    void SetMainWindow(QWidget *window) { mainWindow = window; }
    // The screen `gone` is going away: when the display stands on it, it leaves full
    // screen and becomes a window on the primary screen where it covers no part of the
    // main window (made an icon when no such room is left).
    void ScreenGone(QScreen *gone);
    // Whether the display was open when the program last closed.
    static bool LeftOpen();
    // Shows the window full screen on `screen`, opening it when closed.
    void ShowOn(QScreen *screen);
    // The window's texts in the language `code` ("ja" or "en").
    void SetLangCode(const QString &code);
    // Reads the run again after the list changed; nothing while closed.
    void Refresh();

    const TRoomBoard &Board() const { return board; }

    static constexpr const char *SettingsGroup = "RoomDisplay";

    QLabel *RemainCaption = nullptr;
    TStatusLabel *RemainDigits = nullptr;
    QLabel *NextCaption = nullptr;
    TStatusLabel *NextDigits = nullptr;
    QLabel *NextText = nullptr;
    QLabel *SpeakingText = nullptr;
    QLabel *StateText = nullptr;  // "Paused" or "Stopped"; empty while a run goes

signals:
    // The window opened (true) or closed (false): the View menu's check follows it.
    void OpenChanged(bool open);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The board's state into the labels.
    void ShowBoard();
    void ApplyTexts();
    void ShowState();
    // Places the labels in bands of the window's height and sizes each text to fill its band.
    void PlaceLabels();
    void FitFonts();
    void SavePlacement() const;
    // The window's size when it opens without a remembered place, centred on `screen`.
    QRect DefaultGeometry(const QScreen *screen) const;

    // The largest part of `screen`'s available area beside `window`'s frame.
    static QRect RoomBeside(const QScreen *screen, const QWidget *window);

    TPlaybackEngine &playback;
    QWidget *mainWindow = nullptr;
    QScreen *placedOn = nullptr;  // the screen it was last placed on, compared only
    bool leftOpen = false;        // saved as the window closes
    TRoomBoard board;
    QString langCode;
    bool listening = false;
};
