#include "TRoomDisplay.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <algorithm>

#include "core/TPlaybackEngine.h"
#include "files/TSettingsFile.h"
#include "ui/TUiTexts.h"
#include "ui/playback/TStatusLabel.h"

namespace {
// The window's bands from top to bottom, as shares of its height: caption, time
// remaining, caption, countdown, next text, text being spoken, the run's state. A
// caption's band is well over a third of its figure's, so that the back of a hall can
// tell which large number is which.
constexpr double RemainCaptionBand = 0.11;
constexpr double RemainBand = 0.29;
constexpr double NextCaptionBand = 0.08;
constexpr double CountdownBand = 0.18;
constexpr double NextTextBand = 0.12;
constexpr double StateBand = 0.08;
constexpr double SpeakingBand =
    1.0 - RemainCaptionBand - RemainBand - NextCaptionBand - CountdownBand - NextTextBand - StateBand;

// The widest reading the digits are sized for, so that they keep their size from one
// second to the next; a longer one ("100:00") makes them smaller.
const QString WidestUsualReading = QStringLiteral("00:00");
const QString NoneAhead = QStringLiteral("--:--");

const QColor CaptionColour(208, 208, 208);
const QColor SpeakingColour(255, 255, 0);
const QColor StateColour(255, 176, 64);

template <typename T> T *Styled(T *label, const char *name, const QColor &colour, bool wrap)
{
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);  // the list's texts are shown as typed, never as markup
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(wrap);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// The largest pixel size at which `text` in `font` fits into `box`, wrapped at word
// boundaries when `wrap`; 1 when none does.
int FittingPixelSize(QFont font, const QString &text, const QSize &box, bool wrap)
{
    const int flags = Qt::AlignCenter | (wrap ? Qt::TextWordWrap : 0);
    const auto fits = [&](int pixels) {
        font.setPixelSize(pixels);
        const QRect needed = QFontMetrics(font).boundingRect(QRect(QPoint(0, 0), box), flags, text);
        return needed.width() <= box.width() && needed.height() <= box.height();
    };
    int low = 1;
    int high = std::max(1, box.height());
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (fits(middle))
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

void FitFont(QLabel *label, bool wrap, const QString &widest = QString())
{
    QFont font = label->font();
    int pixels = FittingPixelSize(font, label->text(), label->size(), wrap);
    if (!widest.isEmpty())
        pixels = std::min(pixels, FittingPixelSize(font, widest, label->size(), wrap));
    if (font.pixelSize() != pixels) {
        font.setPixelSize(pixels);
        label->setFont(font);
    }
}

QScreen *ScreenNamed(const QString &name)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    const auto found = std::find_if(screens.begin(), screens.end(), [&](QScreen *s) { return s->name() == name; });
    return found != screens.end() ? *found : nullptr;
}
}  // namespace

TRoomDisplay::TRoomDisplay(TPlaybackEngine &playback, const TEventList &events, TRoomBoard::TSpeakingQuery speaking,
                           const QString &langCode)
    : QWidget(nullptr, Qt::Window)
    , playback(playback)
    , board(events, playback, std::move(speaking))
    , langCode(langCode)
{
    setObjectName(QStringLiteral("RoomDisplay"));
    setMinimumSize(320, 180);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);
    QFont base = font();
    base.setStyleHint(QFont::SansSerif);
    setFont(base);

    RemainCaption = Styled(new QLabel(this), "RoomRemainCaption", CaptionColour, false);
    RemainDigits = Styled(new TStatusLabel(TStatusLabel::TCount::Down, {}, this), "RoomRemain", Qt::white, false);
    NextCaption = Styled(new QLabel(this), "RoomNextCaption", CaptionColour, false);
    NextDigits = Styled(new TStatusLabel(TStatusLabel::TCount::Down, {}, this), "RoomNextIn", Qt::white, false);
    NextText = Styled(new QLabel(this), "RoomNextText", Qt::white, true);
    SpeakingText = Styled(new QLabel(this), "RoomSpeaking", SpeakingColour, true);
    StateText = Styled(new QLabel(this), "RoomState", StateColour, false);
    for (QLabel *bold :
         {static_cast<QLabel *>(RemainDigits), static_cast<QLabel *>(NextDigits), SpeakingText, StateText}) {
        QFont font = bold->font();
        font.setBold(true);
        bold->setFont(font);
    }

    board.SetChangeHandler([this] { ShowBoard(); });
    ApplyTexts();
    ShowBoard();
    connect(qApp, &QGuiApplication::screenRemoved, this, &TRoomDisplay::ScreenGone);
}

TRoomDisplay::~TRoomDisplay()
{
    if (listening)
        playback.RemoveListener(&board);
}

void TRoomDisplay::SetLangCode(const QString &code)
{
    langCode = code;
    ApplyTexts();
}

void TRoomDisplay::ApplyTexts()
{
    const auto text = [this](const char *key) { return TUiTexts::Text(key, langCode); };
    setWindowTitle(text("Room.Title"));
    RemainCaption->setText(text("Room.Remaining"));
    NextCaption->setText(text("Room.NextIn"));
    RemainDigits->setAccessibleName(text("Room.Remaining"));
    NextDigits->setAccessibleName(text("Screen.NextRemain"));
    NextText->setAccessibleName(text("Room.NextText"));
    SpeakingText->setAccessibleName(text("Room.Speaking"));
    StateText->setAccessibleName(text("Room.State"));
    ShowState();
    FitFonts();
}

void TRoomDisplay::ShowState()
{
    const char *key = board.State() == psPaused ? "Room.Paused" : board.State() == psStopped ? "Room.Stopped" : nullptr;
    StateText->setText(key ? TUiTexts::Text(key, langCode) : QString());
}

void TRoomDisplay::Refresh()
{
    if (listening)
        board.Refresh();
}

void TRoomDisplay::ShowBoard()
{
    const std::optional<qint32> toEnd = board.SecondsToEnd();
    RemainDigits->Show(toEnd ? TStatusLabel::TReading{QString(), *toEnd} : TStatusLabel::TReading{NoneAhead, {}});
    const std::optional<qint32> toNext = board.SecondsToNext();
    NextDigits->Show(toNext ? TStatusLabel::TReading{QString(), *toNext} : TStatusLabel::TReading{NoneAhead, {}});
    NextText->setText(board.NextText());
    SpeakingText->setText(board.SpeakingText());
    ShowState();
    FitFonts();
}

void TRoomDisplay::PlaceLabels()
{
    const int margin = std::max(4, height() / 30);
    const QRect area = rect().adjusted(margin, margin, -margin, -margin);
    int top = area.top();
    const auto place = [&](QLabel *label, double band) {
        const int bandHeight = static_cast<int>(area.height() * band);
        label->setGeometry(area.left(), top, area.width(), bandHeight);
        top += bandHeight;
    };
    place(RemainCaption, RemainCaptionBand);
    place(RemainDigits, RemainBand);
    place(NextCaption, NextCaptionBand);
    place(NextDigits, CountdownBand);
    place(NextText, NextTextBand);
    place(SpeakingText, SpeakingBand);
    place(StateText, StateBand);
}

void TRoomDisplay::FitFonts()
{
    FitFont(RemainCaption, false);
    FitFont(RemainDigits, false, WidestUsualReading);
    FitFont(NextCaption, false);
    FitFont(NextDigits, false, WidestUsualReading);
    FitFont(NextText, true);
    FitFont(SpeakingText, true);
    FitFont(StateText, false, TUiTexts::Text("Room.Paused", langCode));
}

void TRoomDisplay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    PlaceLabels();
    FitFonts();
}

void TRoomDisplay::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window the window system shows again (from an icon) never left the run.
    if (event->spontaneous() || listening)
        return;
    playback.AddListener(&board);
    listening = true;
    board.Refresh();
    ShowBoard();
    emit OpenChanged(true);
}

void TRoomDisplay::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Made an icon, the window is still open.
    if (event->spontaneous() || !listening)
        return;
    playback.RemoveListener(&board);
    listening = false;
    SavePlacement();
    leftOpen = false;
    emit OpenChanged(false);
}

void TRoomDisplay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F11 && event->modifiers() == Qt::NoModifier) {
        if (isFullScreen())
            showNormal();
        else
            showFullScreen();
        return;
    }
    if (event->key() == Qt::Key_Escape && isFullScreen()) {
        showNormal();
        return;
    }
    QWidget::keyPressEvent(event);
}

QRect TRoomDisplay::DefaultGeometry(const QScreen *screen) const
{
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 960, 540);
    QRect placed(QPoint(0, 0), QSize(960, 540).boundedTo(available.size() * 3 / 4).expandedTo(minimumSize()));
    placed.moveCenter(available.center());
    return placed;
}

void TRoomDisplay::Open()
{
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    QScreen *where = nullptr;
    QRect geometry;
    bool fullScreen = false;
    if (TSettingsFile::ProgramSettingsUsable()) {
        QSettings settings(TSettingsFile::ProgramOrganization, TSettingsFile::ProgramApplication);
        settings.beginGroup(QString::fromLatin1(SettingsGroup));
        where = ScreenNamed(settings.value(QStringLiteral("Screen")).toString());
        geometry = settings.value(QStringLiteral("Geometry")).toRect();
        fullScreen = settings.value(QStringLiteral("FullScreen"), false).toBool();
    }
    if (!where) {
        // The screen is gone (a projector unplugged): a window on the primary screen, not
        // full screen over the main window.
        where = QGuiApplication::primaryScreen();
        fullScreen = false;
    }
    // A place off the screen (its size changed) is not taken up.
    if (geometry.isEmpty() || !where || !where->geometry().intersects(geometry))
        geometry = DefaultGeometry(where);
    if (where)
        setScreen(where);
    placedOn = where;
    setGeometry(geometry);
    if (fullScreen)
        showFullScreen();
    else
        showNormal();
}

void TRoomDisplay::ShowOn(QScreen *screen)
{
    if (!screen)
        return;
    const QSize size = isVisible() ? normalGeometry().size() : DefaultGeometry(screen).size();
    // Full screen is left first: the window manager puts a window full screen on the
    // screen it stands on, so it is moved there as a normal window.
    if (isFullScreen())
        setWindowState(windowState() & ~Qt::WindowFullScreen);
    setScreen(screen);
    placedOn = screen;
    QRect placed(QPoint(0, 0), size.boundedTo(screen->availableGeometry().size()));
    placed.moveCenter(screen->availableGeometry().center());
    setGeometry(placed);
    showFullScreen();
}

void TRoomDisplay::SavePlacement() const
{
    if (!TSettingsFile::ProgramSettingsUsable())
        return;
    QSettings settings(TSettingsFile::ProgramOrganization, TSettingsFile::ProgramApplication);
    settings.beginGroup(QString::fromLatin1(SettingsGroup));
    if (const QScreen *where = screen())
        settings.setValue(QStringLiteral("Screen"), where->name());
    settings.setValue(QStringLiteral("Geometry"), normalGeometry());
    settings.setValue(QStringLiteral("FullScreen"), isFullScreen());
    settings.setValue(QStringLiteral("Open"), leftOpen);
}

bool TRoomDisplay::LeftOpen()
{
    if (!TSettingsFile::ProgramSettingsUsable())
        return false;
    QSettings settings(TSettingsFile::ProgramOrganization, TSettingsFile::ProgramApplication);
    settings.beginGroup(QString::fromLatin1(SettingsGroup));
    return settings.value(QStringLiteral("Open"), false).toBool();
}

void TRoomDisplay::Reopen()
{
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    Open();
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    if (mainWindow) {
        mainWindow->raise();
        mainWindow->activateWindow();
    }
}

void TRoomDisplay::CloseKeeping(bool open)
{
    leftOpen = open && isVisible();
    close();
}

QRect TRoomDisplay::RoomBeside(const QScreen *screen, const QWidget *window)
{
    const QRect area = screen->availableGeometry();
    if (!window || !window->isVisible() || !window->frameGeometry().intersects(area))
        return area;
    const QRect taken = window->frameGeometry().intersected(area);
    const QRect beside[] = {
        QRect(QPoint(area.left(), area.top()), QPoint(taken.left() - 1, area.bottom())),
        QRect(QPoint(taken.right() + 1, area.top()), QPoint(area.right(), area.bottom())),
        QRect(QPoint(area.left(), area.top()), QPoint(area.right(), taken.top() - 1)),
        QRect(QPoint(area.left(), taken.bottom() + 1), QPoint(area.right(), area.bottom())),
    };
    QRect best;
    for (const QRect &part : beside) {
        if (part.isValid() && qint64(part.width()) * part.height() > qint64(best.width()) * best.height())
            best = part;
    }
    return best;
}

void TRoomDisplay::ScreenGone(QScreen *gone)
{
    if (!isVisible() || !gone || (gone != placedOn && gone != screen()))
        return;
    QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary || primary == gone) {
        const QList<QScreen *> all = QGuiApplication::screens();
        const auto other = std::find_if(all.begin(), all.end(), [gone](QScreen *s) { return s != gone; });
        primary = other != all.end() ? *other : nullptr;
    }
    if (isFullScreen())
        setWindowState(windowState() & ~Qt::WindowFullScreen);
    placedOn = primary;
    if (!primary) {
        showMinimized();
        return;
    }
    setScreen(primary);
    // The frame the window manager adds is kept inside the room found.
    const QMargins frame =
        frameGeometry().isValid() && frameGeometry() != geometry()
            ? QMargins(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                       frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom())
            : QMargins();
    const QRect room = RoomBeside(primary, mainWindow).marginsRemoved(frame);
    if (room.width() < minimumWidth() || room.height() < minimumHeight()) {
        setGeometry(DefaultGeometry(primary));
        showMinimized();
        return;
    }
    QRect placed(QPoint(0, 0), DefaultGeometry(primary).size().boundedTo(room.size()));
    placed.moveCenter(room.center());
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setGeometry(placed);
    showNormal();
    setAttribute(Qt::WA_ShowWithoutActivating, false);
}
