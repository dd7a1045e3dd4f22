#pragma once

#include <QPlainTextEdit>

// The banner line of the window: read-only text in blue that turns red while the mouse
// is over it. A click on it, a press and a release of the left button both on the
// banner, is reported through Clicked, and so are Enter and Space while it has the
// focus; the owner opens the entry's link. Texts are shown
// exactly as written, in the line and in its hint: nothing in them is taken as markup.
// Lives on the window's thread, like every widget.
class TBannerText : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TBannerText(QWidget *parent = nullptr);

    // Shows `title` and makes it the hint.
    void ShowEntry(const QString &title);
    // Shows the text it was designed with, "RichEditAdsText", without a hint.
    void ShowDesigned();

signals:
    void Clicked();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void SetTextColour(const QColor &colour);
    bool Inside(const QMouseEvent *event) const;

    bool pressed = false;  // the left button went down on the banner and is not yet released
};
