#include "TRunOffer.h"

#include <QLocale>
#include <QPushButton>

#include <limits>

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
    setWindowTitle(QStringLiteral("Voxtide"));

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
