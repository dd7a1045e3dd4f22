#include "TBannerText.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace {
const QColor Normal(0, 0, 255);
const QColor Hovered(255, 0, 0);

// A hint that shows `text` exactly as written. Qt takes hint text that looks like markup
// as rich text, so feed text such as "<img src=...>" would be drawn or loaded; escaped
// inside a paragraph that keeps white space, every character shows as it is.
QString LiteralToolTip(const QString &text)
{
    if (text.isEmpty())
        return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}
}  // namespace

TBannerText::TBannerText(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setReadOnly(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setCursor(Qt::PointingHandCursor);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, colours.color(QPalette::Window));
    colours.setColor(QPalette::Text, Normal);
    setPalette(colours);
}

void TBannerText::ShowEntry(const QString &title)
{
    // Plain text only: nothing in the title is taken as markup or a link.
    setPlainText(title);
    setToolTip(LiteralToolTip(title));
    // Screen readers take the tooltip, which is markup, as the description: they get the
    // title as it reads instead.
    setAccessibleDescription(title);
}

void TBannerText::ShowDesigned()
{
    setPlainText(QStringLiteral("RichEditAdsText"));
    setToolTip(QString());
    setAccessibleDescription(QString());
}

void TBannerText::SetTextColour(const QColor &colour)
{
    QPalette colours = palette();
    colours.setColor(QPalette::Text, colour);
    setPalette(colours);
}

bool TBannerText::event(QEvent *event)
{
    if (event->type() == QEvent::Enter)
        SetTextColour(Hovered);
    else if (event->type() == QEvent::Leave)
        SetTextColour(Normal);
    return QPlainTextEdit::event(event);
}

bool TBannerText::Inside(const QMouseEvent *event) const
{
    // Mouse events arrive in the coordinates of the viewport, where the text is drawn.
    return rect().contains(viewport()->mapTo(this, event->position().toPoint()));
}

void TBannerText::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        pressed = Inside(event);
    QPlainTextEdit::mousePressEvent(event);
}

void TBannerText::keyPressEvent(QKeyEvent *event)
{
    // The banner is a Tab stop like a link, and opens like one from the keyboard.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && !event->isAutoRepeat()
        && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        event->accept();
        emit Clicked();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TBannerText::mouseReleaseEvent(QMouseEvent *event)
{
    // The press grabs the mouse, so the release comes here wherever it happens; one
    // outside the banner opens nothing.
    if (event->button() == Qt::LeftButton) {
        const bool click = pressed && Inside(event);
        pressed = false;
        if (click)
            emit Clicked();
    }
    QPlainTextEdit::mouseReleaseEvent(event);
}
