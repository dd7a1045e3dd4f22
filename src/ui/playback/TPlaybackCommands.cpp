#include "TPlaybackCommands.h"

#include <QAction>
#include <QPushButton>

#include <cstdlib>

#include "core/TEventList.h"
#include "core/TShow.h"
#include "core/TimeText.h"
#include "files/TRunRecordWriter.h"
#include "ui/TUiTexts.h"
#include "ui/playback/TAddTimeDialog.h"
#include "ui/playback/TRunOffer.h"
#include "ui/playback/TStartFromDialog.h"

TPlaybackCommands::TPlaybackCommands(const TPlaybackControls &controls, TShow &show, TRunRecordWriter &runWriter,
                                     QWidget *window)
    : QObject(window)
    , controls(controls)
    , show(show)
    , runWriter(runWriter)
    , window(window)
{
    connect(controls.Start, &QPushButton::clicked, this, &TPlaybackCommands::StartOrPause);
    connect(controls.Stop, &QPushButton::clicked, this, &TPlaybackCommands::Stop);
    connect(controls.StartAction, &QAction::triggered, this, &TPlaybackCommands::StartOrPause);
    connect(controls.StartFrom, &QAction::triggered, this, &TPlaybackCommands::StartFrom);
    connect(controls.StopAction, &QAction::triggered, this, &TPlaybackCommands::Stop);
    connect(controls.ContinueStopped, &QAction::triggered, this, &TPlaybackCommands::ContinueStopped);
    connect(controls.AddTime, &QAction::triggered, this, &TPlaybackCommands::AddTime);
    show.AddListener(this);
    UpdateMenu();
}

TPlaybackCommands::~TPlaybackCommands()
{
    show.RemoveListener(this);
}

void TPlaybackCommands::UpdateMenu()
{
    // Start and Stop are always offered: each does what the state allows (Start pauses a
    // run that goes, Stop while stopped ends nothing).
    controls.StartFrom->setEnabled(show.CanStartFrom());
    controls.Preview->setEnabled(show.Editable());
    controls.ContinueStopped->setEnabled(show.CanContinueStopped());
    controls.AddTime->setEnabled(show.CanAddTime());
}

void TPlaybackCommands::ListChanged(TListChange change)
{
    Q_UNUSED(change);
    if (offer)
        offer->ListChanged(show.Events());
}

void TPlaybackCommands::CloseOfferIfRunning()
{
    if (offer && show.PlayState() != psStopped)
        offer->close();
}

void TPlaybackCommands::StartOrPause()
{
    // Start while a cut-off run is offered never throws it away unasked.
    if (offer && offer->IsOffering() && show.PlayState() == psStopped) {
        switch (offer->AskOnStart()) {
        case TRunOffer::TStartAnswer::Continue:
            offer->Continue();
            return;
        case TRunOffer::TStartAnswer::Cancel:
            return;
        case TRunOffer::TStartAnswer::StartOver:
            break;
        }
    }
    show.StartOrPause();
    CloseOfferIfRunning();
}

void TPlaybackCommands::StartFrom()
{
    if (!show.CanStartFrom())
        return;
    // A stopped run is offered to be continued at the time passed since it began.
    const std::optional<qint32> stopped = show.StoppedRunPassedSec();
    TStartFromDialog dialog(langCode, show.Events().LastEnabledSec(), stopped, window);
    const std::optional<qint32> sec = dialog.Ask();
    if (!sec)
        return;
    if (stopped && *sec == *stopped) {
        ContinueStopped();
        return;
    }
    show.StartFrom(*sec);
    CloseOfferIfRunning();
}

void TPlaybackCommands::ContinueStopped()
{
    if (show.ContinueStopped() && offer)
        offer->close();
}

void TPlaybackCommands::AddTime()
{
    if (!show.CanAddTime())
        return;
    const QString lang = langCode;
    TAddTimeDialog dialog(
        lang,
        [this, lang](qint32 delta) {
            const TAddTimePreview preview = show.PreviewAddTime(delta);
            if (preview.Moved == 0 || !preview.NextSec || !preview.LastSec || !preview.NextSecNow
                || !preview.LastSecNow)
                return TUiTexts::Text("AddTime.NothingLeft", lang);
            const QString by =
                (delta > 0 ? QStringLiteral("+") : QStringLiteral("−")) + TimeText::FormatMinSec(std::abs(delta));
            // The next announcement and the last one, now and after the change.
            return TUiTexts::Text("AddTime.Preview", lang)
                .arg(preview.Moved)
                .arg(by, preview.NextText, TimeText::FormatMinSec(*preview.NextSecNow),
                     TimeText::FormatMinSec(*preview.NextSec), TimeText::FormatMinSec(*preview.LastSecNow),
                     TimeText::FormatMinSec(*preview.LastSec));
        },
        window);
    if (const std::optional<qint32> delta = dialog.Ask())
        show.AddTime(*delta);
}

void TPlaybackCommands::Stop()
{
    show.Stop();
}

void TPlaybackCommands::OfferToContinue()
{
    if (show.PlayState() != psStopped)
        return;
    offer = TRunOffer::OfferFor(runWriter.Path(), show.Events(), langCode, window);
    if (!offer)
        return;
    connect(offer, &TRunOffer::ContinueAt, this,
            [this](qint64 atMs, std::optional<qint32> resaySec, qint32 saidThroughSec) {
                show.ContinueAtMs(atMs, resaySec, saidThroughSec);
                CloseOfferIfRunning();
            });
    connect(offer, &TRunOffer::Discarded, this, [this] { runWriter.Remove(); });
}
