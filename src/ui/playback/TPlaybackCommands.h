#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "core/IShowListener.h"

class QAction;
class QPushButton;
class QWidget;
class TRunOffer;
class TRunRecordWriter;
class TShow;

// The controls of the run, the window's.
struct TPlaybackControls
{
    QPushButton *Start = nullptr;  // Start, Pause and Resume
    QPushButton *Stop = nullptr;
    QAction *StartAction = nullptr;
    QAction *StartFrom = nullptr;
    QAction *StopAction = nullptr;
    QAction *ContinueStopped = nullptr;
    QAction *AddTime = nullptr;
    QAction *Preview = nullptr;
};

// The run's commands from the Start and Stop buttons and the Playback menu, handed to
// the show (TShow): Start, pause and resume, Start from… (its dialog), Continue the
// stopped run, Add time… (its dialog and its preview in words), Stop; and the offer to
// continue a run that was cut off (TRunOffer), which Start and Start from never throw
// away unasked. The menu's items follow what the show allows, as it tells them
// (IShowListener::CommandsChanged). A child of the window, which outlives the show.
// GUI thread only; the dialogs and the question on Start are modal.
class TPlaybackCommands : public QObject, private IShowListener
{
    Q_OBJECT

public:
    TPlaybackCommands(const TPlaybackControls &controls, TShow &show, TRunRecordWriter &runWriter, QWidget *window);
    ~TPlaybackCommands() override;

    void SetLangCode(const QString &code) { langCode = code; }

    void StartOrPause();
    void StartFrom();
    void ContinueStopped();
    void AddTime();
    void Stop();
    // Offers to continue a run of this list that was cut off, when its record is found
    // and no run goes.
    void OfferToContinue();
    // The offer while it lasts; null otherwise.
    TRunOffer *Offer() const { return offer; }

    // The menu's items follow the show.
    void UpdateMenu();

private:
    // IShowListener
    void ListChanged(TListChange change) override;
    void CommandsChanged() override { UpdateMenu(); }

    // A run began: it replaces the record of the one that was cut off.
    void CloseOfferIfRunning();

    TPlaybackControls controls;
    TShow &show;
    TRunRecordWriter &runWriter;
    QWidget *window;
    QString langCode;
    QPointer<TRunOffer> offer;
};
