#include "TEventList.h"

#include <QCryptographicHash>
#include <QStringList>

#include <algorithm>
#include <utility>

#include "core/TimeText.h"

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

bool TEventList::IsSortedByTime() const
{
    return std::is_sorted(items.begin(), items.end(),
                          [](const auto &a, const auto &b) { return a->TimeSec < b->TimeSec; });
}

void TEventList::SortEventsByTime()
{
    const size_t n = items.size();
    // A sorted list stays as it is: the sort below exchanges only a later, smaller time.
    if (n < 2 || IsSortedByTime())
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

std::vector<const TEventItem *> TEventList::StillToCome(qint64 afterSec, TTexts texts, int limit) const
{
    // The earliest `limit` kept in order as the list is walked: a later event goes in
    // after those of its own time, so equal times stay in list order.
    std::vector<const TEventItem *> found;
    if (limit <= 0)
        return found;
    found.reserve(size_t(limit));
    for (const auto &entry : items) {
        const TEventItem &item = *entry;
        if (!item.Enabled || item.Fired || item.TimeSec <= afterSec || !Counts(item, texts))
            continue;
        if (int(found.size()) == limit) {
            if (item.TimeSec >= found.back()->TimeSec)
                continue;
            found.pop_back();
        }
        auto at = found.end();
        while (at != found.begin() && (*(at - 1))->TimeSec > item.TimeSec)
            --at;
        found.insert(at, &item);
    }
    return found;
}

const TEventItem *TEventList::Next() const
{
    const std::vector<const TEventItem *> next = StillToCome(BeforeAll, TTexts::Any, 1);
    return next.empty() ? nullptr : next.front();
}

std::optional<qint32> TEventList::SecondsToNext(qint32 sec) const
{
    if (const TEventItem *next = Next())
        return static_cast<qint32>(std::max<qint64>(qint64(next->TimeSec) - sec, 1));
    return std::nullopt;
}

const TEventItem *TEventList::FirstEnabled() const
{
    const TEventItem *first = nullptr;
    for (const auto &item : items)
        if (item->Enabled && (!first || item->TimeSec < first->TimeSec))
            first = item.get();
    return first;
}

bool TEventList::AnyEnabled() const
{
    return std::any_of(items.begin(), items.end(), [](const auto &item) { return item->Enabled; });
}

std::vector<const TEventItem *> TEventList::LatestSpoken() const
{
    std::vector<const TEventItem *> latest;
    for (const auto &entry : items) {
        const TEventItem &item = *entry;
        if (!item.Enabled || !item.Fired || item.Missed || item.Text.isEmpty())
            continue;
        if (!latest.empty() && item.TimeSec < latest.front()->TimeSec)
            continue;
        if (!latest.empty() && item.TimeSec > latest.front()->TimeSec)
            latest.clear();
        latest.push_back(&item);
    }
    return latest;
}

bool TEventList::CollectDue(qint32 sec, std::vector<int> &due) const
{
    due.clear();
    bool anyLeft = false;
    const int count = Count();
    for (int i = 0; i < count; ++i) {
        const TEventItem &item = At(i);
        if (!item.Enabled || item.Fired)
            continue;
        if (item.TimeSec <= sec)
            due.push_back(i);
        else
            anyLeft = true;
    }
    return anyLeft;
}

void TEventList::MarkFiredThrough(qint32 sec)
{
    for (auto &item : items)
        if (item->Enabled && item->TimeSec <= sec)
            item->Fired = true;
}

std::optional<qint32> TEventList::LastEnabledSec() const
{
    std::optional<qint32> last;
    for (const auto &item : items)
        if (item->Enabled && (!last || item->TimeSec > *last))
            last = item->TimeSec;
    return last;
}

qint32 TEventList::MovedTime(qint32 timeSec, qint32 deltaSec, qint32 earliestSec)
{
    // An event never moves against the time added: one already past the bound stays, and
    // so does one already due before `earliestSec` (it falls due on the next tick anyway).
    // Both rules keep the order of the events moved.
    const qint64 moved = qint64(timeSec) + deltaSec;
    if (deltaSec >= 0)
        return timeSec > TimeText::MaxRunSec ? timeSec : qint32(std::min<qint64>(moved, TimeText::MaxRunSec));
    return timeSec < earliestSec ? timeSec : qint32(std::max<qint64>(moved, earliestSec));
}

template <typename TItems, typename TVisit>
static TEventList::TMovePlan WalkMove(TItems &items, qint32 deltaSec, qint32 earliestSec, TVisit visit)
{
    TEventList::TMovePlan plan;
    for (auto &item : items) {
        if (!item->Enabled || item->Fired)
            continue;
        const qint32 time = TEventList::MovedTime(item->TimeSec, deltaSec, earliestSec);
        if (time != item->TimeSec)
            ++plan.Moved;
        if (!plan.NextSec || time < *plan.NextSec)
            plan.NextSec = time;
        if (!plan.LastSec || time > *plan.LastSec)
            plan.LastSec = time;
        visit(*item, time);
    }
    return plan;
}

TEventList::TMovePlan TEventList::PlanMoveStillToCome(qint32 deltaSec, qint32 earliestSec) const
{
    return WalkMove(items, deltaSec, earliestSec, [](const TEventItem &, qint32) {});
}

int TEventList::MoveStillToCome(qint32 deltaSec, qint32 earliestSec)
{
    return WalkMove(items, deltaSec, earliestSec, [](TEventItem &item, qint32 time) { item.TimeSec = time; }).Moved;
}

QString TEventList::Fingerprint() const
{
    QStringList entries;
    entries.reserve(Count());
    for (const auto &item : items) {
        // The text last, so that no text can imitate the fields after it.
        entries << QStringLiteral("%1,%2,%3,%4").arg(item->TimeSec).arg(item->Volume).arg(item->Rate).arg(item->Text);
    }
    entries.sort();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString &entry : std::as_const(entries)) {
        const QByteArray bytes = entry.toUtf8();
        const qint64 size = bytes.size();
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(&size), sizeof size));
        hash.addData(bytes);
    }
    return QString::fromLatin1(hash.result().toHex());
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
    for (auto &item : items) {
        item->Fired = false;
        item->Missed = false;
    }
}
