#pragma once

#include <QDateTime>
#include <QMessageBox>

#include "files/TRunRecord.h"

class QAbstractButton;

// The offer to continue a run that was cut off, shown beside the window without
// blocking it: continue at the second the run had reached, or at the time that has
// passed since its clock read 0:00 (when that is later), discard the record, or decide
// later (the box closes and the record stays). It says which it was by its signals and
// closes; it decides nothing itself. GUI thread only.
class TRunOffer : public QMessageBox
{
    Q_OBJECT

public:
    TRunOffer(const TRunRecord &record, const QDateTime &nowUtc, const QString &langCode, QWidget *parent);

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
};
