#pragma once

#include <memory>
#include <vector>

#include "core/TEventItem.h"

// The ordered list of events. It owns its records; each record keeps one identity for
// its whole life, so moves and sorts change positions, never records.
//
// The commands count in grid rows: row 0 is the header, row r (1..Count()) shows list
// item r-1, and a selected row of 0 means that no event is selected. A command whose
// precondition does not hold changes neither the list nor the selection.
class TEventList
{
public:
    int Count() const { return static_cast<int>(items.size()); }
    bool IsEmpty() const { return items.empty(); }
    TEventItem &At(int index) { return *items[static_cast<size_t>(index)]; }
    const TEventItem &At(int index) const { return *items[static_cast<size_t>(index)]; }
    // The event shown in grid row r, or nullptr for the header or a row past the end.
    TEventItem *AtRow(int row);
    const TEventItem *AtRow(int row) const;

    // Appends a record built from the defaults and the five user values of `values`;
    // selects the new last row.
    void AddEvent(const TEventItem &values, int &selectedRow);
    // The event in the selected row takes the five user values; Fired and its place stay.
    void ApplyEvent(int &selectedRow, const TEventItem &values);
    // Removes the event in the selected row; the selection stays on the same row number,
    // pulled back to the last row, or 0 when the list is now empty.
    void DeleteEvent(int &selectedRow);
    void MoveEventUp(int &selectedRow);
    void MoveEventDown(int &selectedRow);
    void DeleteAllEvents(int &selectedRow);
    void ToggleEventEnabled(int row);
    // The exchange sort by TimeSec that decides which of equal times is spoken first.
    void SortEventsByTime();

    // Appends an owned record as it is (used by file readers).
    void Append(std::unique_ptr<TEventItem> item);
    // Removes and destroys every record.
    void Clear();
    void ClearFired();

private:
    static void CopyUserValues(TEventItem &target, const TEventItem &values);
    bool IsEventRow(int row) const { return row >= 1 && row <= Count(); }

    std::vector<std::unique_ptr<TEventItem>> items;
};
