#pragma once

#include <QDateTime>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <optional>

#include "files/TRunRecord.h"

class QAbstractButton;
class TEventList;

// The offer to continue a run that was cut off, shown beside the window without
// blocking it. Its first choice (Enter) continues at the time that has passed since the
// run's clock read 0:00, counted when the choice is taken; its label counts on while the
// offer is shown. Then: continue at the second the run had reached, discard the record,
// or decide later (the box closes and the record stays). When the time passed lies
// beyond the list's last announcement the run would have ended: that is said instead of
// offering the time, and Enter decides later. It says which it was by its signals and
// closes; it decides nothing itself. When the list changes while it is shown it is
// checked again: a list that is no longer the record's turns it into a notice saying so.
// It waits to be shown until the window manager has framed and placed the window it
// belongs to, so that it is centred over it. GUI thread only; reading the record is a
// small file read on that thread.
class TRunOffer : public QMessageBox
{
    Q_OBJECT

public:
    using TClock = std::function<QDateTime()>;

    // `lastAnnouncementSec` is the time of the list's last enabled announcement (none:
    // no announcement is left to continue to).
    TRunOffer(const TRunRecord &record, TClock nowUtc, std::optional<qint32> lastAnnouncementSec,
              const QString &langCode, QWidget *parent);

    // Reads the record at `recordPath`; when it holds a run of `events` that can be
    // continued, makes the offer over `window` and shows it once the window is placed
    // (ShowWhenPlaced). Null when there is nothing to offer; a record that is ignored is
    // logged with the reason.
    static TRunOffer *OfferFor(
        const QString &recordPath, const TEventList &events, const QString &langCode, QWidget *window,
        TClock nowUtc = [] { return QDateTime::currentDateTimeUtc(); });

    // Shows the offer once the window manager has framed its parent window, asking every
    // PlacementPollMs, and after PlacementPolls tries without a frame all the same.
    void ShowWhenPlaced();
    static constexpr int PlacementPollMs = 100;
    static constexpr int PlacementPolls = 30;

    // The list changed while the offer is shown: when it is no longer the record's list,
    // the offer becomes a notice saying why the run can no longer be continued.
    void ListChanged(const TEventList &events);
    // Whether it still offers to continue (not turned into a notice).
    bool IsOffering() const { return offering; }

    // Start was asked for while the offer is shown: a question whether to continue the
    // cut-off run (first, the offer's default choice) or to start again from 0:00.
    enum class TStartAnswer
    {
        Continue,
        StartOver,
        Cancel
    };
    TStartAnswer AskOnStart();
    // Takes the offer's continuing choice as Enter would: the time passed, else the second
    // reached.
    void Continue();

    QAbstractButton *ReachedButton() const { return reached; }
    // Null when the time passed lies beyond the last announcement.
    QAbstractButton *PassedButton() const { return passed; }
    QAbstractButton *DiscardButton() const { return discard; }
    QAbstractButton *LaterButton() const { return later; }
    // The time that has passed since the record's clock zero, now.
    qint32 PassedSec() const;

signals:
    // Continue the run at `atMs` since its clock read 0:00 (the time passed to the
    // millisecond, or the second reached); `resaySec` names the announcement that was
    // being said when the run was cut off, to be said again; `saidThroughSec` is the
    // second the run had reached: what fell due after it was never said.
    void ContinueAt(qint64 atMs, std::optional<qint32> resaySec, qint32 saidThroughSec);
    void Discarded();

private:
    // The labels that count on with the time passed.
    void ShowPassed();
    QString Text(const char *key) const;

    TRunRecord record;
    TClock nowUtc;
    std::optional<qint32> lastSec;
    QString langCode;
    std::optional<qint32> speakingSec;  // the announcement being said at the cut-off
    QTimer counting;
    QAbstractButton *reached = nullptr;
    QAbstractButton *passed = nullptr;
    QAbstractButton *discard = nullptr;
    QAbstractButton *later = nullptr;
    int placementPolls = 0;
    bool offering = true;
};
