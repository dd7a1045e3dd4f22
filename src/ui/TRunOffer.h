#pragma once

#include <QDateTime>
#include <QMessageBox>

#include "files/TRunRecord.h"

class QAbstractButton;
class TEventList;

// The offer to continue a run that was cut off, shown beside the window without
// blocking it: continue at the second the run had reached, or at the time that has
// passed since its clock read 0:00 (when that is later), discard the record, or decide
// later (the box closes and the record stays). It says which it was by its signals and
// closes; it decides nothing itself. It waits to be shown until the window manager has
// framed and placed the window it belongs to, so that it is centred over it. GUI thread
// only; reading the record is a small file read on that thread.
class TRunOffer : public QMessageBox
{
    Q_OBJECT

public:
    TRunOffer(const TRunRecord &record, const QDateTime &nowUtc, const QString &langCode, QWidget *parent);

    // Reads the record at `recordPath`; when it holds a run of `events` that can be
    // continued, makes the offer over `window` and shows it once the window is placed
    // (ShowWhenPlaced). Null when there is nothing to offer; a record that is ignored is
    // logged with the reason.
    static TRunOffer *OfferFor(const QString &recordPath, const TEventList &events, const QString &langCode,
                               QWidget *window);

    // Shows the offer once the window manager has framed its parent window, asking every
    // PlacementPollMs, and after PlacementPolls tries without a frame all the same.
    void ShowWhenPlaced();
    static constexpr int PlacementPollMs = 100;
    static constexpr int PlacementPolls = 30;

    QAbstractButton *ReachedButton() const { return reached; }
    // Null when the time passed is not later than the second reached.
    QAbstractButton *PassedButton() const { return passed; }
    QAbstractButton *DiscardButton() const { return discard; }
    QAbstractButton *LaterButton() const { return later; }

signals:
    void ContinueAt(qint32 sec);
    void Discarded();

private:
    QAbstractButton *reached = nullptr;
    QAbstractButton *passed = nullptr;
    QAbstractButton *discard = nullptr;
    QAbstractButton *later = nullptr;
    int placementPolls = 0;
};
