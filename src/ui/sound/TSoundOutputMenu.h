#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include "core/ISoundOutputs.h"
#include "core/TSoundOutputChoice.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QTimer;

// Playback → Sound output: "System default" and the sound server's outputs by their
// descriptions, the one the sound goes to checked; the list follows outputs plugged in
// and out. The choice is remembered in the settings (group "SoundOutput": the output's
// name and its description, for showing it while it is not connected) and handed to
// ISoundOutputs, which sends speech and cues there. The status label says when the
// chosen output is missing and the sound goes to the default instead, and when it comes
// back. GUI thread only; nothing here waits for the server: the outputs' news comes as a
// posted event.
class TSoundOutputMenu : public QObject
{
    Q_OBJECT

public:
    // How long "the sound goes to ... again" stays in the status.
    static constexpr int BackNoticeMs = 10'000;

    // `outputs` may be null: the menu then offers the system default alone.
    TSoundOutputMenu(QMenu *menu, QLabel *status, std::shared_ptr<ISoundOutputs> outputs, const QString &langCode,
                     QObject *parent);
    ~TSoundOutputMenu() override;

    void SetLangCode(const QString &code);
    // Fills the menu and the status from what the outputs say now (done on their news).
    void Refresh();

protected:
    bool event(QEvent *event) override;

private:
    void Picked(QAction *item);
    void FillMenu();
    void ShowStatus();
    QString ChosenDescription() const;

    QMenu *menu;
    QLabel *status;
    std::shared_ptr<ISoundOutputs> outputs;
    QString langCode;
    QString chosenDescription;  // as remembered, for an output not connected now
    TSoundOutputChoice::TWhere shownWhere = TSoundOutputChoice::TWhere::Default;
    bool backNotice = false;  // "again" is shown
    QActionGroup *group;      // the items, one of them checked
    QTimer *backTimer;
};
