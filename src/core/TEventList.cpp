#include "TEventList.h"

#include <algorithm>
#include <utility>

TEventItem *TEventList::AtRow(int row)
{
    return IsEventRow(row) ? items[static_cast<size_t>(row - 1)].get() : nullptr;
}

const TEventItem *TEventList::AtRow(int row) const
{
    return IsEventRow(row) ? items[static_cast<size_t>(row - 1)].get() : nullptr;
}

void TEventList::CopyUserValues(TEventItem &target, const TEventItem &values)
{
    target.Enabled = values.Enabled;
    target.TimeSec = values.TimeSec;
    target.Text = values.Text;
    target.Volume = values.Volume;
    target.Rate = values.Rate;
}

void TEventList::AddEvent(const TEventItem &values, int &selectedRow)
{
    auto item = std::make_unique<TEventItem>();
    CopyUserValues(*item, values);
    items.push_back(std::move(item));
    selectedRow = Count();
}

void TEventList::ApplyEvent(int &selectedRow, const TEventItem &values)
{
    if (!IsEventRow(selectedRow))
        return;
    CopyUserValues(*AtRow(selectedRow), values);
}

void TEventList::DeleteEvent(int &selectedRow)
{
    if (!IsEventRow(selectedRow))
        return;
    items.erase(items.begin() + (selectedRow - 1));
    selectedRow = IsEmpty() ? 0 : std::min(selectedRow, Count());
}

void TEventList::MoveEventUp(int &selectedRow)
{
    if (selectedRow < 2 || selectedRow > Count())
        return;
    std::swap(items[static_cast<size_t>(selectedRow - 2)], items[static_cast<size_t>(selectedRow - 1)]);
    --selectedRow;
}

void TEventList::MoveEventDown(int &selectedRow)
{
    if (selectedRow < 1 || selectedRow > Count() - 1)
        return;
    std::swap(items[static_cast<size_t>(selectedRow - 1)], items[static_cast<size_t>(selectedRow)]);
    ++selectedRow;
}

void TEventList::DeleteAllEvents(int &selectedRow)
{
    Clear();
    selectedRow = 0;
}

void TEventList::ToggleEventEnabled(int row)
{
    if (TEventItem *item = AtRow(row))
        item->Enabled = !item->Enabled;
}

void TEventList::SortEventsByTime()
{
    const size_t n = items.size();
    if (n < 2)
        return;
    // An exchange sort: for each index i, every later item whose time is below the time
    // now at i changes places with it. It is not stable on purpose: 5, 5', 3 ends as
    // 3, 5', 5. The order of equal times decides which of them is spoken first, so the
    // result must stay exactly this one.
    //
    // On random times about a quarter of all n^2/2 comparisons exchange, so the loop runs
    // over one flat array: each entry packs the time (biased so that an unsigned
    // comparison orders it as signed) above the item's index.
    std::vector<quint64> packed(n);
    for (size_t k = 0; k < n; ++k)
        packed[k] = (quint64(quint32(items[k]->TimeSec) ^ 0x80000000u) << 32) | quint64(k);
    quint64 *a = packed.data();
    for (size_t i = 0; i + 1 < n; ++i) {
        quint64 held = a[i];
        for (size_t j = i + 1; j < n; ++j) {
            // Filling the index bits of `other` with ones compares the times alone,
            // so an equal time never exchanges.
            const quint64 other = a[j];
            quint64 stays = other;
#if defined(__x86_64__)
            // Conditional moves: on random times half the comparisons in a pass
            // exchange, so a branch here would be mispredicted all the time.
            asm("cmpq %[held], %[probe]\n\t"
                "cmovb %[held], %[stays]\n\t"
                "cmovb %[other], %[held]"
                : [held] "+&r"(held), [stays] "+&r"(stays)
                : [probe] "r"(other | 0xffffffffu), [other] "r"(other)
                : "cc");
#else
            if ((other | 0xffffffffu) < held) {
                stays = held;
                held = other;
            }
#endif
            a[j] = stays;
        }
        a[i] = held;
    }
    std::vector<std::unique_ptr<TEventItem>> sorted(n);
    for (size_t k = 0; k < n; ++k)
        sorted[k] = std::move(items[size_t(packed[k] & 0xffffffffu)]);
    items = std::move(sorted);
}

void TEventList::Append(std::unique_ptr<TEventItem> item)
{
    items.push_back(std::move(item));
}

void TEventList::Clear()
{
    items.clear();
}

void TEventList::ClearFired()
{
    for (auto &item : items)
        item->Fired = false;
}
