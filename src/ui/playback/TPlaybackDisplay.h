#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "core/IPlaybackView.h"

class QAbstractItemView;
class QAction;
class QPushButton;
class QWidget;
class TStatusLabel;

// The window's controls that show the run.
struct TPlaybackDisplayControls
{
    QPushButton *Start = nullptr;        // its caption says what it does next
    TStatusLabel *Clock = nullptr;       // the elapsed time
    TStatusLabel *NextRemain = nullptr;  // the countdown to the next announcement
    QWidget *Editor = nullptr;           // the editor panel, closed during a run
    QAction *FileMenu = nullptr;         // and the File and Language menus
    QAction *LanguageMenu = nullptr;
    QAbstractItemView *Grid = nullptr;  // repainted for the firing and fired rows
};

// What the playback engine shows through the window (IPlaybackView): the Start button's
// caption and name for the play state, the clock, the countdown ("Paused" before it while
// paused), the editor panel and the File and Language menus closed during a run, the
// grid repainted. Asked to fill the grid again, it says so (GridRefreshAsked) to the
// list's editing, which keeps the selection. The words come from the loaded language
// file and TUiTexts. A child of the window; GUI thread only; nothing blocks.
class TPlaybackDisplay : public QObject, public IPlaybackView
{
    Q_OBJECT

public:
    // The text for a section and key of the loaded language file.
    using TLangText = std::function<QString(const char *section, const char *key)>;

    TPlaybackDisplay(const TPlaybackDisplayControls &controls, TLangText text, QObject *parent);

    void SetLangCode(const QString &code) { langCode = code; }

    // IPlaybackView
    void ShowPlayState(TPlayState state) override;
    void ShowClock(qint32 elapsedSec) override;
    void ShowNextIn(std::optional<qint32> seconds) override;
    void SetEditingEnabled(bool enabled) override;
    void RefreshGrid() override { emit GridRefreshAsked(); }
    void RepaintGrid() override;

signals:
    void GridRefreshAsked();

private:
    TPlaybackDisplayControls controls;
    TLangText text;
    QString langCode;
    TPlayState shownState = psStopped;
    std::optional<qint32> shownNextIn;
};
