#include "TRunOffer.h"

#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <limits>

#include "core/TEventList.h"
#include "core/TimeText.h"
#include "ui/TUiTexts.h"

TRunOffer::TRunOffer(const TRunRecord &record, const QDateTime &nowUtc, const QString &langCode, QWidget *parent)
    : QMessageBox(parent)
{
    const auto text = [&langCode](const char *key) { return TUiTexts::Text(key, langCode); };
    setObjectName(QStringLiteral("RunOffer"));
    setWindowModality(Qt::NonModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setIcon(QMessageBox::Question);
    setWindowTitle(text("Message.Caption"));

    const qint32 reachedSec = record.ReachedSec;
    const qint32 passedSec =
        qint32(std::min<qint64>(record.SecondsSinceZero(nowUtc), std::numeric_limits<qint32>::max()));
    const QLocale locale(langCode == QLatin1String("ja") ? QLocale::Japanese : QLocale::English);
    const QDateTime zero = record.ZeroUtc.toLocalTime();
    const QString zeroText = zero.date() == nowUtc.toLocalTime().date()
                                 ? locale.toString(zero.time(), QLocale::ShortFormat)
                                 : locale.toString(zero, QLocale::ShortFormat);
    setText(text("Run.OfferText").arg(TimeText::FormatMinSec(reachedSec), zeroText));
    setInformativeText(passedSec > reachedSec ? text("Run.OfferPassed").arg(TimeText::FormatMinSec(passedSec))
                                              : QString());

    reached = addButton(text("Run.ContinueReached").arg(TimeText::FormatMinSec(reachedSec)), QMessageBox::AcceptRole);
    reached->setObjectName(QStringLiteral("RunOfferReached"));
    if (passedSec > reachedSec) {
        passed = addButton(text("Run.ContinuePassed").arg(TimeText::FormatMinSec(passedSec)), QMessageBox::AcceptRole);
        passed->setObjectName(QStringLiteral("RunOfferPassed"));
    }
    discard = addButton(text("Run.Discard"), QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("RunOfferDiscard"));
    later = addButton(text("Run.Later"), QMessageBox::RejectRole);
    later->setObjectName(QStringLiteral("RunOfferLater"));
    setDefaultButton(static_cast<QPushButton *>(reached));
    setEscapeButton(later);

    connect(this, &QMessageBox::buttonClicked, this, [this, reachedSec, passedSec](QAbstractButton *button) {
        if (button == reached)
            emit ContinueAt(reachedSec);
        else if (button == passed)
            emit ContinueAt(passedSec);
        else if (button == discard)
            emit Discarded();
    });
}

TRunOffer *TRunOffer::OfferFor(const QString &recordPath, const TEventList &events, const QString &langCode,
                               QWidget *window)
{
    TRunRecord record;
    QString why;
    switch (record.ReadFor(recordPath, events, &why)) {
    case TRunRecord::TFound::None:
        return nullptr;
    case TRunRecord::TFound::Ignored:
        qWarning("The run record %s is ignored: %s", qPrintable(recordPath), qPrintable(why));
        return nullptr;
    case TRunRecord::TFound::Continuable:
        break;
    }
    auto *offer = new TRunOffer(record, QDateTime::currentDateTimeUtc(), langCode, window);
    offer->ShowWhenPlaced();
    return offer;
}

void TRunOffer::ShowWhenPlaced()
{
    QWidget *window = parentWidget() ? parentWidget()->window() : nullptr;
    QWindow *handle = window ? window->windowHandle() : nullptr;
    // Margins of zero are taken to mean that the window is not framed yet. At 100 ms a try, 30
    // tries put off showing by about 3 s at most; without a parent or a native window the box is
    // shown at once.
    if (handle && handle->frameMargins().isNull() && placementPolls < PlacementPolls) {
        ++placementPolls;
        QTimer::singleShot(PlacementPollMs, this, &TRunOffer::ShowWhenPlaced);
        return;
    }
    show();
}
