#include "TShow.h"

#include <QStringList>
#include <QtDebug>

#include <algorithm>

#include "core/TEventList.h"
#include "core/TListHistory.h"
#include "core/TimeText.h"
#include "speech/TextCut.h"

TShow::TShow(IPlaybackView &view, IPlaybackClock &clock, std::shared_ptr<const IRunTime> runTime)
    : events(std::make_unique<TEventList>())
    , history(std::make_unique<TListHistory>(*events))
    , engine(std::make_unique<TPlaybackEngine>(*events, view, clock, std::move(runTime)))
{
    engine->AddListener(this);
}

TShow::~TShow()
{
    engine->RemoveListener(this);
}

void TShow::SetSpeechEngine(TSpeechEngine *speech)
{
    engine->SetSpeechEngine(speech);
    // The voice hears of the texts due first, with the voice for each one's script.
    engine->ListEdited();
}

void TShow::SetCues(TCueBank *cues)
{
    engine->SetCues(cues);
}

void TShow::AddListener(IShowListener *listener)
{
    if (listener && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void TShow::RemoveListener(IShowListener *listener)
{
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

bool TShow::Record(const QString &label, const std::function<void()> &change, bool duringRun)
{
    return history->Edit(label, change, duringRun);
}

void TShow::Changed(TListChange change, bool runFollowed)
{
    // Copied: a listener may remove itself (a window closing) while it is told.
    const std::vector<IShowListener *> told = listeners;
    for (IShowListener *listener : told)
        listener->ListChanged(change);
    if (!runFollowed)
        engine->ListEdited();
    TellCommandsChanged();
}

void TShow::TellCommandsChanged()
{
    const std::vector<IShowListener *> told = listeners;
    for (IShowListener *listener : told)
        listener->CommandsChanged();
}

void TShow::Add(const TEventItem &values, int &row)
{
    if (Locked())
        return;
    Record(QStringLiteral("Undo.Add"), [&] { events->AddEvent(values, row); });
    Changed(TListChange::Edited);
}

void TShow::Apply(int row, const TEventItem &values)
{
    if (Locked() || !events->AtRow(row))
        return;
    Record(QStringLiteral("Undo.Apply"), [&] { events->ApplyEvent(row, values); });
    Changed(TListChange::Edited);
}

void TShow::Delete(int &row)
{
    if (Locked() || !events->AtRow(row))
        return;
    Record(QStringLiteral("Undo.Delete"), [&] { events->DeleteEvent(row); });
    Changed(TListChange::Edited);
}

bool TShow::MoveUp(int &row)
{
    return Move(&TEventList::MoveEventUp, QStringLiteral("Undo.MoveUp"), row);
}

bool TShow::MoveDown(int &row)
{
    return Move(&TEventList::MoveEventDown, QStringLiteral("Undo.MoveDown"), row);
}

bool TShow::Move(void (TEventList::*move)(int &), const QString &label, int &row)
{
    // A run allows it (the run goes by times, not places), but not its undo.
    const int before = row;
    Record(label, [&] { (events.get()->*move)(row); });
    if (row == before)
        return false;  // no event, or already at the end it moves to
    Changed(TListChange::Edited);
    return true;
}

void TShow::Switch(int row)
{
    if (!events->AtRow(row))
        return;
    // A run allows it, and its undo.
    Record(
        QStringLiteral("Undo.Switch"), [&] { events->ToggleEventEnabled(row); }, true);
    Changed(TListChange::Switched);
}

void TShow::DeleteAll(int &row)
{
    // Ends any run without the stop cue: clock off, voice silenced, state stopped; the
    // voice then hears of the texts due next in the emptied list.
    engine->HaltPlayback([&] {
        Record(QStringLiteral("Undo.DeleteAll"), [&] { events->DeleteAllEvents(row); });
        engine->ResetClock();
    });
    Changed(TListChange::Replaced);
}

void TShow::Replace(std::vector<std::unique_ptr<TEventItem>> items, bool undoable, const QString &label)
{
    const auto replace = [&] {
        events->Clear();
        for (auto &item : items)
            events->Append(std::move(item));
    };
    // The run ends first, so that the old list's texts are never prepared again.
    engine->HaltPlayback([&] {
        if (undoable)
            Record(label, replace);
        else
            replace();
        engine->ResetClock();
    });
    Changed(TListChange::Replaced);
}

void TShow::Halt()
{
    engine->HaltPlayback();
    TellCommandsChanged();
}

bool TShow::CanUndo() const
{
    return history->CanUndo(Locked());
}

bool TShow::CanRedo() const
{
    return history->CanRedo(Locked());
}

QString TShow::UndoLabel() const
{
    return history->UndoLabel();
}

QString TShow::RedoLabel() const
{
    return history->RedoLabel();
}

void TShow::Undo()
{
    if (history->Undo(Locked()))
        Changed(TListChange::Edited);
}

void TShow::Redo()
{
    if (history->Redo(Locked()))
        Changed(TListChange::Edited);
}

void TShow::BeginRun()
{
    // The run sorts the list by time: the grid and the file show it so before it begins.
    if (!events->IsSortedByTime()) {
        events->SortEventsByTime();
        Changed(TListChange::Edited);
    }
    const std::vector<IShowListener *> told = listeners;
    for (IShowListener *listener : told)
        listener->RunStarting();
    // One log line names the enabled texts that will pass in silence, as their rows' marks show.
    const std::vector<const TEventItem *> silent = SilentTexts();
    if (silent.empty())
        return;
    QStringList named;
    for (const TEventItem *item : silent)
        named << QStringLiteral("%1 \"%2\"")
                     .arg(TimeText::FormatMinSec(item->TimeSec), TextCut::Shortened(item->Text, 40));
    qWarning("Voxtide: %lld texts of the list will pass in silence (nothing to say, or no voice reads them): %s",
             qlonglong(named.size()), qUtf8Printable(named.join(QStringLiteral(", "))));
}

std::vector<const TEventItem *> TShow::SilentTexts() const
{
    std::vector<const TEventItem *> silent;
    if (!silentRule)
        return silent;
    for (int i = 0; i < events->Count(); ++i) {
        const TEventItem &item = events->At(i);
        if (item.Enabled && silentRule(item.Text))
            silent.push_back(&item);
    }
    return silent;
}

void TShow::StartOrPause()
{
    if (engine->PlayState() == psStopped && events->AnyEnabled())
        BeginRun();
    engine->TogglePlayback();
}

void TShow::StartFrom(qint32 sec)
{
    if (engine->PlayState() != psStopped || !events->AnyEnabled())
        return;
    BeginRun();
    engine->StartFrom(sec);
}

void TShow::ContinueAtMs(qint64 passedMs, std::optional<qint32> resaySec, std::optional<qint32> saidThroughSec)
{
    if (engine->PlayState() != psStopped || !events->AnyEnabled())
        return;
    BeginRun();
    engine->ContinueAtMs(passedMs, resaySec, saidThroughSec);
}

bool TShow::ContinueStopped()
{
    if (!CanContinueStopped() || !events->AnyEnabled())
        return false;
    BeginRun();
    return engine->ContinueStoppedRun();
}

void TShow::Stop()
{
    engine->StopPlayback();
    // A run just stopped can be continued.
    TellCommandsChanged();
}

void TShow::AddTime(qint32 deltaSec)
{
    if (Locked() == false || deltaSec == 0)
        return;
    // One step of the undo history, which a run allows; the run follows inside AddTime.
    Record(
        QStringLiteral("Undo.AddTime"), [&] { engine->AddTime(deltaSec); }, true);
    Changed(TListChange::Edited, true);
}

void TShow::RunStarted(qint64 fromMs)
{
    Q_UNUSED(fromMs);
    // The steps kept so far wait for the run's end: it sorts the list.
    history->RunStarted();
    TellCommandsChanged();
}

void TShow::RunPaused(bool paused)
{
    Q_UNUSED(paused);
    TellCommandsChanged();
}

void TShow::RunEnded()
{
    TellCommandsChanged();
}
