#include "TRunOffer.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QWindow>

#include <algorithm>
#include <limits>

#include "core/TEventList.h"
#include "core/TimeText.h"
#include "ui/TUiTexts.h"

TRunOffer::TRunOffer(const TRunRecord &record, TClock nowUtc, std::optional<qint32> lastAnnouncementSec,
                     const QString &langCode, QWidget *parent)
    : QMessageBox(parent)
    , record(record)
    , nowUtc(std::move(nowUtc))
    , lastSec(lastAnnouncementSec)
    , langCode(langCode)
    , speakingSec(record.SpeakingSec)
{
    setObjectName(QStringLiteral("RunOffer"));
    setWindowModality(Qt::NonModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setIcon(QMessageBox::Question);
    setWindowTitle(Text("Message.Caption"));
    setAccessibleName(Text("Run.OfferName"));
    // The question icon says nothing of its own: a screen reader reads the offer's name.
    if (auto *icon = findChild<QLabel *>(QStringLiteral("qt_msgboxex_icon_label")))
        icon->setAccessibleName(Text("Run.OfferName"));

    const qint32 reachedSec = record.ReachedSec;
    const QDateTime now = this->nowUtc();
    const QLocale locale(langCode == QLatin1String("ja") ? QLocale::Japanese : QLocale::English);
    const QDateTime zero = record.ZeroUtc.toLocalTime();
    const QString zeroText = zero.date() == now.toLocalTime().date()
                                 ? locale.toString(zero.time(), QLocale::ShortFormat)
                                 : locale.toString(zero, QLocale::ShortFormat);
    setText(Text("Run.OfferText").arg(TimeText::FormatMinSec(reachedSec), zeroText));

    const qint32 passedSec = PassedSec();
    const bool ended = lastSec && passedSec > *lastSec;
    // Continuing on the run's own time line is the first choice from the first moment,
    // a restart within the same second too: the second reached would move every later
    // announcement by the time the program was away.
    if (!ended) {
        passed = addButton(QString(), QMessageBox::AcceptRole);
        passed->setObjectName(QStringLiteral("RunOfferPassed"));
    }
    reached = addButton(Text("Run.ContinueReached").arg(TimeText::FormatMinSec(reachedSec)), QMessageBox::AcceptRole);
    reached->setObjectName(QStringLiteral("RunOfferReached"));
    discard = addButton(Text("Run.Discard"), QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("RunOfferDiscard"));
    later = addButton(Text("Run.Later"), QMessageBox::RejectRole);
    later->setObjectName(QStringLiteral("RunOfferLater"));
    setDefaultButton(static_cast<QPushButton *>(passed ? passed : ended ? later : reached));
    setEscapeButton(later);
    if (ended) {
        setInformativeText(Text("Run.OfferEnded").arg(TimeText::FormatMinSec(*lastSec)));
    } else {
        ShowPassed();
        // The time passed counts on while the offer waits for an answer.
        counting.setInterval(1000);
        connect(&counting, &QTimer::timeout, this, &TRunOffer::ShowPassed);
        counting.start();
    }

    connect(this, &QMessageBox::buttonClicked, this, [this, reachedSec](QAbstractButton *button) {
        counting.stop();
        if (!offering)
            return;
        // The announcement being said when the run was cut off is said again when it was
        // due less than a minute before the time continued at.
        const auto resayFor = [this](qint32 sec) -> std::optional<qint32> {
            if (speakingSec && *speakingSec <= sec && sec - *speakingSec < 60)
                return speakingSec;
            return std::nullopt;
        };
        if (button == reached) {
            emit ContinueAt(qint64(reachedSec) * 1000, resayFor(reachedSec), reachedSec);
        } else if (button == passed) {
            // Counted at the moment the choice is taken, not when the offer appeared, to
            // the millisecond, and never before the second reached (a clock set back);
            // past the last announcement there is nothing to continue to.
            const qint32 sec = std::max(PassedSec(), reachedSec);
            const qint64 ms = std::clamp<qint64>(this->record.ZeroUtc.msecsTo(this->nowUtc()),
                                                 qint64(reachedSec) * 1000, qint64(TimeText::MaxRunSec) * 1000);
            if (!lastSec || sec <= *lastSec)
                emit ContinueAt(ms, resayFor(sec), reachedSec);
        } else if (button == discard) {
            emit Discarded();
        }
    });
}

QString TRunOffer::Text(const char *key) const
{
    return TUiTexts::Text(key, langCode);
}

qint32 TRunOffer::PassedSec() const
{
    return record.PassedSec(nowUtc());
}

void TRunOffer::ShowPassed()
{
    const qint32 passedSec = PassedSec();
    if (passed)
        passed->setText(Text("Run.ContinuePassed").arg(TimeText::FormatMinSec(std::max(passedSec, record.ReachedSec))));
    setInformativeText(passedSec > record.ReachedSec ? Text("Run.OfferPassed").arg(TimeText::FormatMinSec(passedSec))
                                                     : QString());
    // Counting past the last announcement: the run would have ended by now.
    if (passed && lastSec && passedSec > *lastSec) {
        removeButton(passed);
        passed->deleteLater();
        passed = nullptr;
        setDefaultButton(static_cast<QPushButton *>(later));
        setInformativeText(Text("Run.OfferEnded").arg(TimeText::FormatMinSec(*lastSec)));
        counting.stop();
    }
}

TRunOffer *TRunOffer::OfferFor(const QString &recordPath, const TEventList &events, const QString &langCode,
                               QWidget *window, TClock nowUtc)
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
    auto *offer = new TRunOffer(record, std::move(nowUtc), TRunRecord::LastAnnouncementSec(events), langCode, window);
    offer->ShowWhenPlaced();
    return offer;
}

void TRunOffer::ListChanged(const TEventList &events)
{
    if (!offering || TRunRecord::Fingerprint(events) == record.ListFingerprint)
        return;
    // The record is of the list as it was: continuing would play another list from its
    // second. The record stays on disk; an undo brings the list and the offer back at
    // the next start.
    offering = false;
    counting.stop();
    for (QAbstractButton *button : {passed, reached, discard})
        if (button)
            button->hide();
    later->setText(Text("Run.OfferClose"));
    setDefaultButton(static_cast<QPushButton *>(later));
    setIcon(QMessageBox::Information);
    setText(Text("Run.OfferListChanged"));
    setInformativeText(QString());
}

TRunOffer::TStartAnswer TRunOffer::AskOnStart()
{
    const QAbstractButton *choice = defaultButton() == later ? reached : defaultButton();
    if (!offering || !choice)
        return TStartAnswer::StartOver;
    QMessageBox question(QMessageBox::Question, Text("Message.Caption"), Text("Run.AskOnStart"), QMessageBox::NoButton,
                         this);
    question.setObjectName(QStringLiteral("RunOfferAskOnStart"));
    QPushButton *goOn = question.addButton(choice->text(), QMessageBox::AcceptRole);
    goOn->setObjectName(QStringLiteral("RunOfferAskContinue"));
    QPushButton *over = question.addButton(Text("Run.StartOver"), QMessageBox::DestructiveRole);
    over->setObjectName(QStringLiteral("RunOfferAskStartOver"));
    QPushButton *cancel = question.addButton(QMessageBox::Cancel);
    question.setDefaultButton(goOn);
    question.setEscapeButton(cancel);
    question.exec();
    if (question.clickedButton() == goOn)
        return TStartAnswer::Continue;
    if (question.clickedButton() == over)
        return TStartAnswer::StartOver;
    return TStartAnswer::Cancel;
}

void TRunOffer::Continue()
{
    QAbstractButton *choice = defaultButton() == later ? reached : defaultButton();
    if (offering && choice)
        choice->click();
}

void TRunOffer::ShowWhenPlaced()
{
    QWidget *window = parentWidget() ? parentWidget()->window() : nullptr;
    QWindow *handle = window ? window->windowHandle() : nullptr;
    if (handle && handle->frameMargins().isNull() && placementPolls < PlacementPolls) {
        ++placementPolls;
        QTimer::singleShot(PlacementPollMs, this, &TRunOffer::ShowWhenPlaced);
        return;
    }
    show();
}
