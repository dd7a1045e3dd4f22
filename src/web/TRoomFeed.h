#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>

#include "core/TRoomBoard.h"

class TEventList;
class TPlaybackEngine;

// The run's state for screens other than the window's own: follows the playback engine
// through a TRoomBoard of its own while anyone receives it (a web display, a broker), and
// hands each change to every receiver as one line of JSON (TRoomState). Receivers also
// get the state again by KeepAlive, called once a second in the program, when nothing was
// sent since its last call: so a screen hears from a quiet program at least every two
// seconds and can tell it from a program that is gone (one that hears nothing for a few
// seconds says the connection is lost), while a run still sends one state per tick. A
// board followed by no one costs the run nothing.
// Window's thread only; nothing blocks, and the receivers must not either.
class TRoomFeed
{
public:
    using TReceiver = std::function<void(const QByteArray &stateJson)>;

    // `engine` and `events` must outlive the feed.
    TRoomFeed(TPlaybackEngine &engine, const TEventList &events, TRoomBoard::TSpeakingQuery speaking);
    ~TRoomFeed();

    // A receiver, told of the current state at once and of each change; the key removes it.
    void AddReceiver(int key, TReceiver receiver);
    void RemoveReceiver(int key);
    bool HasReceivers() const { return !receivers.empty(); }

    // The room's name and the language the state names (both go into every state).
    void SetRoom(const QString &name);
    void SetLangCode(const QString &code);
    // The list changed: the board reads the run again.
    void Refresh();
    // Hands the current state to every receiver again, unless a state went out since the
    // last call.
    void KeepAlive();

    QByteArray State() const;
    const TRoomBoard &Board() const { return board; }

private:
    void Follow(bool follow);
    void Send();

    TPlaybackEngine &engine;
    TRoomBoard board;
    std::map<int, TReceiver> receivers;
    QString room;
    QString langCode = QStringLiteral("en");
    bool following = false;
    bool sentSinceKeepAlive = false;
};
