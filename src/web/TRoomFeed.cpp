#include "TRoomFeed.h"

#include "core/TPlaybackEngine.h"
#include "web/TRoomState.h"

TRoomFeed::TRoomFeed(TPlaybackEngine &engine, const TEventList &events, TRoomBoard::TSpeakingQuery speaking)
    : engine(engine)
    , board(events, engine, std::move(speaking))
{
    board.SetChangeHandler([this] { Send(); });
}

TRoomFeed::~TRoomFeed()
{
    Follow(false);
}

void TRoomFeed::AddReceiver(int key, TReceiver receiver)
{
    receivers[key] = std::move(receiver);
    Follow(true);
    receivers[key](State());
}

void TRoomFeed::RemoveReceiver(int key)
{
    receivers.erase(key);
    if (receivers.empty())
        Follow(false);
}

void TRoomFeed::SetRoom(const QString &name)
{
    if (name == room)
        return;
    room = name;
    Send();
}

void TRoomFeed::SetLangCode(const QString &code)
{
    if (code == langCode)
        return;
    langCode = code;
    Send();
}

void TRoomFeed::Refresh()
{
    if (following)
        board.Refresh();
}

void TRoomFeed::KeepAlive()
{
    if (!sentSinceKeepAlive)
        Send();
    sentSinceKeepAlive = false;
}

QByteArray TRoomFeed::State() const
{
    return TRoomState::Json(board, room, langCode);
}

void TRoomFeed::Follow(bool follow)
{
    if (follow == following)
        return;
    following = follow;
    if (follow) {
        engine.AddListener(&board);
        // Quietly: the receiver added is told of the state by its caller.
        board.SetChangeHandler({});
        board.Refresh();
        board.SetChangeHandler([this] { Send(); });
    } else {
        engine.RemoveListener(&board);
    }
}

void TRoomFeed::Send()
{
    if (receivers.empty())
        return;
    const QByteArray state = State();
    for (const auto &[key, receiver] : receivers)
        receiver(state);
    sentSinceKeepAlive = true;
}
