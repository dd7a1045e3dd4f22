#include "TSpeechQueue.h"

#include <algorithm>

void TSpeechQueue::TPieceSamples::Append(const std::vector<qint16> &more)
{
    Samples.insert(Samples.end(), more.begin(), more.end());
    Held += qint64(more.size() * sizeof(qint16));
}

void TSpeechQueue::TPieceSamples::CutAt(size_t end)
{
    if (end >= Samples.size())
        return;
    Held -= qint64((Samples.size() - end) * sizeof(qint16));
    Samples.resize(end);
}

void TSpeechQueue::WakeAll()
{
    wakeRenderers.notify_all();
    wakePlayer.notify_all();
}

void TSpeechQueue::Push(std::shared_ptr<TText> text, qint64 nowNs, std::optional<qint64> startAtNs)
{
    TItem item;
    item.Text = std::move(text);
    item.PurgesWhenQueued = purges;
    item.Serial = ++serials;
    item.QueuedNs = std::max(nowNs, startAtNs.value_or(nowNs));
    item.StartAtNs = startAtNs;
    items.push_back(std::move(item));
}

void TSpeechQueue::Withdraw()
{
    const auto taken = [](const TItem &item) { return item.StartAtNs && !item.Started; };
    for (const TItem &item : items) {
        // Its speech stays ready: the text is likely named again as due next.
        if (taken(item) && std::find(ahead.begin(), ahead.end(), item.Text) == ahead.end())
            ahead.insert(ahead.begin(), item.Text);
    }
    std::erase_if(items, taken);
}

void TSpeechQueue::Purge()
{
    std::vector<std::shared_ptr<TText>> dropped;
    for (const TItem &item : items)
        dropped.push_back(item.Text);
    items.clear();
    ++purges;
    // A text that had begun playing is rendered again if it is due again.
    for (const auto &text : dropped) {
        if (std::find(ahead.begin(), ahead.end(), text) == ahead.end())
            Abandon(*text);
    }
}

void TSpeechQueue::Stop()
{
    stopping = true;
    for (const auto &text : ahead)
        text->Abandoned = true;
    ahead.clear();
}

std::shared_ptr<TSpeechQueue::TText> TSpeechQueue::TakeAhead(const TKey &key)
{
    const auto found = std::find_if(ahead.begin(), ahead.end(), [&](const auto &text) { return text->Key == key; });
    if (found == ahead.end())
        return nullptr;
    std::shared_ptr<TText> text = *found;
    ahead.erase(found);
    return text;
}

std::vector<std::shared_ptr<TSpeechQueue::TText>> TSpeechQueue::TakeAheadList()
{
    std::vector<std::shared_ptr<TText>> taken;
    taken.swap(ahead);
    return taken;
}

void TSpeechQueue::SetAhead(std::vector<std::shared_ptr<TText>> texts)
{
    ahead = std::move(texts);
}

int TSpeechQueue::AheadReady() const
{
    return int(std::count_if(ahead.begin(), ahead.end(), [](const auto &text) {
        return std::all_of(text->Pieces.begin(), text->Pieces.end(),
                           [](const TPiece &piece) { return piece.Audio && piece.Audio->Done; });
    }));
}

bool TSpeechQueue::MayRender(const TText &text, size_t index, bool head) const
{
    if (heldBytes < memoryLimit)
        return true;
    if (!head)
        return false;
    qint64 aheadMs = 0;
    for (size_t i = 0; i < index; ++i) {
        const TPiece &piece = text.Pieces[i];
        if (piece.HandedOver || !piece.Audio || piece.Audio->SampleRate <= 0)
            continue;
        aheadMs += piece.Audio->End() * 1000 / piece.Audio->SampleRate;
    }
    return aheadMs < qint64(HeadReserveSeconds) * 1000;
}

bool TSpeechQueue::FindWork(const QString &family, TWork &work) const
{
    const auto search = [&](const std::shared_ptr<TText> &text, bool head) {
        if (text->Abandoned)
            return false;
        for (size_t i = 0; i < text->Pieces.size(); ++i) {
            const TPiece &piece = text->Pieces[i];
            if (piece.Family != family || piece.Audio || piece.HandedOver)
                continue;
            if (!MayRender(*text, i, head))
                return false;
            work = {text, i};
            return true;
        }
        return false;
    };
    // The head of the queue, and the text playing (which may have gone before a stalled
    // head), go on rendering whatever the memory bound: they are what is heard now.
    bool first = true;
    for (const TItem &item : items) {
        if (search(item.Text, first || item.Started))
            return true;
        first = false;
    }
    for (const auto &text : ahead)
        if (search(text, false))
            return true;
    return false;
}

TSpeechQueue::TItem *TSpeechQueue::NextItem(qint64 nowNs, qint64 &recheckNs)
{
    if (items.empty())
        return nullptr;
    const auto ready = [](const TItem &item) {
        for (const TPiece &piece : item.Text->Pieces) {
            if (piece.HandedOver)
                continue;
            if (!piece.Audio)
                return false;
            if (piece.Audio->End() > 0 || (piece.Audio->Done && !piece.Audio->Failed))
                return true;
            if (!piece.Audio->Done)
                return false;
            // Failed: look at the next piece.
        }
        return true;  // nothing left to play: it ends at once
    };
    for (TItem &item : items)
        if (item.Started)
            return &item;
    TItem &head = items.front();
    if (ready(head))
        return &head;
    const qint64 stalledAtNs = head.QueuedNs + qint64(StallMs) * 1'000'000;
    if (nowNs < stalledAtNs) {
        recheckNs = stalledAtNs;
        return nullptr;
    }
    for (TItem &item : items)
        if (ready(item))
            return &item;
    return nullptr;
}

TSpeechQueue::TItem *TSpeechQueue::FindItem(quint64 serial)
{
    const auto found =
        std::find_if(items.begin(), items.end(), [&](const TItem &item) { return item.Serial == serial; });
    return found != items.end() ? &*found : nullptr;
}

void TSpeechQueue::Finish(quint64 serial)
{
    const auto found =
        std::find_if(items.begin(), items.end(), [&](const TItem &item) { return item.Serial == serial; });
    if (found == items.end())
        return;
    const std::shared_ptr<TText> text = found->Text;
    items.erase(found);
    AbandonUnwanted({text});
}

void TSpeechQueue::LetGo(TPiece &piece)
{
    piece.HandedOver = true;
    piece.Audio.reset();
}

bool TSpeechQueue::Wanted(const TText &text) const
{
    for (const TItem &item : items)
        if (item.Text.get() == &text)
            return true;
    return std::any_of(ahead.begin(), ahead.end(), [&](const auto &entry) { return entry.get() == &text; });
}

void TSpeechQueue::AbandonUnwanted(const std::vector<std::shared_ptr<TText>> &texts)
{
    for (const auto &text : texts)
        if (text && !Wanted(*text))
            Abandon(*text);
}

// What the text has rendered is let go at once, not when the renderer that still holds
// the text returns (on a busy machine, or from a slow synthesis, that may be a while).
void TSpeechQueue::Abandon(TText &text)
{
    text.Abandoned = true;
    for (TPiece &piece : text.Pieces)
        piece.Audio.reset();
}
