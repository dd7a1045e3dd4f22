#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

#include "core/IPlaybackView.h"
#include "core/IRunListener.h"

class TEventList;
class TPlaybackEngine;

// What the room display shows of a run: the time remaining until the run's end (the
// latest enabled announcement), the time to the next announcement and its text, the
// text being spoken, whether the run is going, paused or stopped, and the elapsed time. It follows the playback engine
// as one of its listeners and reads the engine and the event list; whether the voice is
// still speaking comes from the query it is given (the speech engine's IsSpeaking in the
// program). It owns no widget: the change handler hears of each change of what it
// shows. Every function is called on the window's thread, inside the engine's calls or
// the window's; none blocks, and the speaking query must not either.
//
// The text being spoken is that of the events that fell due on the latest tick that
// spoke any; it stays while the voice speaks, goes on the first tick on which the voice
// is silent, and at the run's end.
class TRoomBoard final : public IRunListener
{
public:
    using TSpeakingQuery = std::function<bool()>;

    // `events` and `engine` must outlive the board; `speaking` may be empty (never
    // speaking).
    TRoomBoard(const TEventList &events, const TPlaybackEngine &engine, TSpeakingQuery speaking);

    // Called once after each change of what the board shows.
    void SetChangeHandler(std::function<void()> handler) { changed = std::move(handler); }

    // Reads the engine and the list again: when the display opens (in a run too, so it
    // shows the run's state at once) and after the list changed.
    void Refresh();

    qint32 ElapsedSec() const { return shown.ElapsedSec; }
    // Seconds until the latest enabled announcement is due, never below 0; while stopped
    // the length of a run from the start (that announcement's time). None when no event
    // is enabled.
    std::optional<qint32> SecondsToEnd() const { return shown.SecondsToEnd; }
    // Seconds until the next announcement is due; none when no event is ahead. During a
    // run the next is the earliest one not yet handled (an event at 0 s right after
    // Start too), at least 1 s away (it is said on a tick); while stopped, the first
    // event that Start would speak, at its own time.
    std::optional<qint32> SecondsToNext() const { return shown.SecondsToNext; }
    TPlayState State() const { return shown.State; }
    QString NextText() const { return shown.NextText; }
    // The texts due on the latest tick, one a line; empty while the voice is silent.
    QString SpeakingText() const { return shown.SpeakingText; }

    // IRunListener
    void RunStarted(qint64 fromMs) override;
    void RunTicked(qint32 elapsedSec) override;
    void RunPaused(bool paused) override;
    // Time added or an edit undone during the run: the next announcement follows at once.
    void RunListChanged() override;
    void RunEnded() override;

private:
    struct TShown
    {
        qint32 ElapsedSec = 0;
        TPlayState State = psStopped;
        std::optional<qint32> SecondsToEnd;
        std::optional<qint32> SecondsToNext;
        QString NextText;
        QString SpeakingText;
        bool operator==(const TShown &) const = default;
    };

    bool IsSpeaking() const { return speaking && speaking(); }
    // The elapsed time and the next announcement as the engine has them now.
    void ReadClock();
    // The texts of the events that fell due on the latest tick, one a line.
    QString DueTexts() const;
    // The texts of the latest events the run has spoken, for a display opened mid-run.
    QString LatestSpoken() const;
    void Publish(const TShown &before);

    const TEventList &events;
    const TPlaybackEngine &engine;
    TSpeakingQuery speaking;
    std::function<void()> changed;
    TShown shown;
};
