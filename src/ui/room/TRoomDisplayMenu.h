#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include "core/IShowListener.h"
#include "core/TRoomBoard.h"

class QAction;
class QMenu;
class QScreen;
class TShow;
class TRoomDisplay;

// The View menu's room display: "Room display" opens and closes it (made on first use,
// then kept for next time while closed) and follows it when it closes itself; "Room
// display on" lists the desktop's screens, the display's own checked, and fills the one
// picked. The menu's actions belong to the window; the display belongs to this object.
// GUI thread only; nothing blocks.
class TRoomDisplayMenu : public QObject, private IShowListener
{
    Q_OBJECT

public:
    // `show` must outlive this object; `speaking` tells whether the
    // voice is speaking.
    TRoomDisplayMenu(QAction *toggle, QMenu *screens, TShow &show, TRoomBoard::TSpeakingQuery speaking,
                     const QString &langCode, QObject *parent);
    ~TRoomDisplayMenu() override;

    // The display's texts and the screen names in the language `code`.
    void SetLangCode(const QString &code);
    // The list changed (IShowListener): the display reads the run again.
    void Refresh();
    // Closes the display as the program ends, keeping its place and whether it was open
    // for the next start.
    void Close();
    // Opens the display again at start-up when it was open as the program last closed,
    // leaving the focus on the main window.
    void ReopenIfLeftOpen();
    // The main window, which the display never covers when its screen goes away, and
    // its actions whose keys work while the display has the focus too.
    void ShareWindow(QWidget *window, const QList<QAction *> &actions);
    // The display, once opened (closed, it stays for next time); null before.
    TRoomDisplay *Display() const { return display.get(); }

private:
    TRoomDisplay *MadeDisplay();
    void Toggled(bool checked);
    void ScreenPicked(QAction *item);
    // Lists the desktop's screens, the display's own checked.
    void FillScreens();

    QAction *toggle;
    QMenu *screens;
    void ListChanged(TListChange change) override
    {
        Q_UNUSED(change);
        Refresh();
    }

    TShow &show;
    TRoomBoard::TSpeakingQuery speaking;
    QString langCode;
    QWidget *mainWindow = nullptr;
    QList<QAction *> shared;
    std::unique_ptr<TRoomDisplay> display;
};
