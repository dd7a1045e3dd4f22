#include "TPlaybackDisplay.h"

#include <QAbstractItemView>
#include <QAction>
#include <QPushButton>

#include "ui/TUiTexts.h"
#include "ui/playback/TStatusLabel.h"

TPlaybackDisplay::TPlaybackDisplay(const TPlaybackDisplayControls &controls, TLangText text, QObject *parent)
    : QObject(parent)
    , controls(controls)
    , text(std::move(text))
{}

void TPlaybackDisplay::ShowPlayState(TPlayState state)
{
    const bool pausedChanged = (state == psPaused) != (shownState == psPaused);
    shownState = state;
    if (pausedChanged)
        ShowNextIn(shownNextIn);
    const bool playing = state == psPlaying;
    controls.Start->setText(text("Playback", playing ? "Pause" : "Start"));
    // The caption ends in a symbol; the name says the command alone, which goes on a
    // paused run.
    const char *name = playing ? "Screen.Pause" : state == psPaused ? "Screen.Resume" : "Screen.Start";
    controls.Start->setAccessibleName(TUiTexts::Text(name, langCode));
}

void TPlaybackDisplay::ShowClock(qint32 elapsedSec)
{
    controls.Clock->Show({QString(), elapsedSec});
}

void TPlaybackDisplay::ShowNextIn(std::optional<qint32> seconds)
{
    shownNextIn = seconds;
    QString lead = text("Time", seconds ? "NextIn" : "NextNone");
    // A paused run says so where the countdown stands still.
    if (shownState == psPaused)
        lead = TUiTexts::Text("Run.PausedLead", langCode).arg(lead);
    controls.NextRemain->Show({lead, seconds});
}

void TPlaybackDisplay::SetEditingEnabled(bool enabled)
{
    controls.Editor->setEnabled(enabled);
    controls.FileMenu->setEnabled(enabled);
    controls.LanguageMenu->setEnabled(enabled);
}

void TPlaybackDisplay::RepaintGrid()
{
    controls.Grid->viewport()->update();
}
