#pragma once

// What changed in the list, for the listeners that treat the kinds apart.
enum class TListChange
{
    Edited,    // an edit of rows (Add, Apply, Delete, a move), an undo or redo, time added
    Switched,  // a row switched on or off: the rows stay where they are
    Replaced   // the whole list replaced: an import, the list left last time, Delete All
};

// Told by the show (TShow) of each change of the list and of what its commands allow,
// once per command: the default list's save, the grid, the room displays and the offer
// to continue a run each listen for themselves. Called on the window's thread, inside the
// show's command; a listener must return at once and must not call a command of the show.
class IShowListener
{
public:
    virtual ~IShowListener() = default;

    // The list changed. Called before the run follows the change, so that whatever the run
    // then writes of the list (its record) names a list the listeners already hold (the
    // file on disk).
    virtual void ListChanged(TListChange change) = 0;
    // A run is about to begin (Start, Start from, Continue) with the list as it is now.
    // Does nothing unless overridden.
    virtual void RunStarting() {}
    // What the commands allow may have changed: the play state, the steps of the undo
    // history, a stopped run remembered or forgotten. Does nothing unless overridden.
    virtual void CommandsChanged() {}
};
