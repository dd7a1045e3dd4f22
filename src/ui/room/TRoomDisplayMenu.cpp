#include "TRoomDisplayMenu.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include "core/TShow.h"
#include "ui/TUiTexts.h"
#include "ui/room/TRoomDisplay.h"

TRoomDisplayMenu::TRoomDisplayMenu(QAction *toggle, QMenu *screens, TShow &show, TRoomBoard::TSpeakingQuery speaking,
                                   const QString &langCode, QObject *parent)
    : QObject(parent)
    , toggle(toggle)
    , screens(screens)
    , show(show)
    , speaking(std::move(speaking))
    , langCode(langCode)
{
    connect(toggle, &QAction::triggered, this, &TRoomDisplayMenu::Toggled);
    connect(screens, &QMenu::triggered, this, &TRoomDisplayMenu::ScreenPicked);
    connect(screens, &QMenu::aboutToShow, this, &TRoomDisplayMenu::FillScreens);
    connect(qApp, &QGuiApplication::screenAdded, this, &TRoomDisplayMenu::FillScreens);
    connect(qApp, &QGuiApplication::screenRemoved, this, &TRoomDisplayMenu::FillScreens);
    FillScreens();
    show.AddListener(this);
}

TRoomDisplayMenu::~TRoomDisplayMenu()
{
    show.RemoveListener(this);
}

void TRoomDisplayMenu::SetLangCode(const QString &code)
{
    langCode = code;
    FillScreens();
    if (display)
        display->SetLangCode(code);
}

void TRoomDisplayMenu::Refresh()
{
    if (display)
        display->Refresh();
}

void TRoomDisplayMenu::Close()
{
    if (display)
        display->CloseKeeping(true);
}

void TRoomDisplayMenu::ReopenIfLeftOpen()
{
    if (TRoomDisplay::LeftOpen())
        MadeDisplay()->Reopen();
}

void TRoomDisplayMenu::ShareWindow(QWidget *window, const QList<QAction *> &actions)
{
    mainWindow = window;
    shared = actions;
    if (display) {
        display->SetMainWindow(mainWindow);
        display->addActions(shared);
    }
}

TRoomDisplay *TRoomDisplayMenu::MadeDisplay()
{
    if (!display) {
        display = std::make_unique<TRoomDisplay>(show.Playback(), show.Events(), speaking, langCode);
        display->SetMainWindow(mainWindow);
        display->addActions(shared);
        connect(display.get(), &TRoomDisplay::OpenChanged, toggle, &QAction::setChecked);
    }
    return display.get();
}

void TRoomDisplayMenu::Toggled(bool checked)
{
    if (checked)
        MadeDisplay()->Open();
    else if (display)
        display->close();
    toggle->setChecked(display && display->isVisible());
}

void TRoomDisplayMenu::ScreenPicked(QAction *item)
{
    // Only a screen still in the list is used: one removed since the menu was filled is gone.
    const QObject *chosen = item->data().value<QObject *>();
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen == chosen)
            MadeDisplay()->ShowOn(screen);
    }
}

void TRoomDisplayMenu::FillScreens()
{
    const QScreen *checked = display && display->isVisible() ? display->screen() : nullptr;
    screens->clear();
    const QList<QScreen *> all = QGuiApplication::screens();
    for (qsizetype i = 0; i < all.size(); ++i) {
        QScreen *screen = all[i];
        QString name = screen->name();
        name = name.isEmpty() ? TUiTexts::Text("View.UnnamedScreen", langCode).arg(i + 1)
                              : name.replace(u'&', QStringLiteral("&&"));
        const QSize size = screen->geometry().size();
        QAction *item = screens->addAction(
            TUiTexts::Text("View.ScreenItem", langCode).arg(name).arg(size.width()).arg(size.height()));
        item->setObjectName(QStringLiteral("MainMenuViewRoomScreen%1").arg(i + 1));
        item->setData(QVariant::fromValue(static_cast<QObject *>(screen)));
        item->setCheckable(true);
        item->setChecked(screen == checked);
    }
}
