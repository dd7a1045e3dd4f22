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
// a run in large print, white and yellow on black: the elapsed time, the time to the
// next announcement and its text, and the text being spoken. Its TRoomBoard follows the
// playback engine only while the window is open (it joins the engine's listeners when
// the window is shown and leaves them when it is hidden), so a closed display costs the
// run nothing, and closing it never touches the run. The texts' sizes follow the
// window's. F11 switches full screen on and off, Escape leaves it.
//
// Its place (the screen's name, the window's geometry, full screen or not) is kept in
// the user's settings (QSettings "Voxtide"/"Voxtide", group RoomDisplay) when it closes
// and taken up again when it opens, on the primary screen when that screen is gone.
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
    // Shows the window full screen on `screen`, opening it when closed.
    void ShowOn(QScreen *screen);
    // The window's texts in the language `code` ("ja" or "en").
    void SetLangCode(const QString &code);
    // Reads the run again after the list changed; nothing while closed.
    void Refresh();

    const TRoomBoard &Board() const { return board; }

    static constexpr const char *SettingsGroup = "RoomDisplay";

    QLabel *ElapsedCaption = nullptr;
    TStatusLabel *ElapsedDigits = nullptr;
    QLabel *NextCaption = nullptr;
    TStatusLabel *NextDigits = nullptr;
    QLabel *NextText = nullptr;
    QLabel *SpeakingText = nullptr;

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
    // Places the labels in bands of the window's height and sizes each text to fill its band.
    void PlaceLabels();
    void FitFonts();
    void SavePlacement() const;
    // The window's size when it opens without a remembered place, centred on `screen`.
    QRect DefaultGeometry(const QScreen *screen) const;

    TPlaybackEngine &playback;
    TRoomBoard board;
    QString langCode;
    bool listening = false;
};
