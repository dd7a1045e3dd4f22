#pragma once

#include <QByteArray>
#include <QString>

class TRoomBoard;

// The run's state as one line of JSON: what the room display shows, for the browsers'
// page, its event stream and the broker's subscribers alike. Its fields:
//
//     {"v":1,"room":"Hall A","lang":"ja","state":"running","elapsed":1200,
//      "remaining":1800,"remainingText":"30:00","nextIn":60,"nextInText":"1:00",
//      "next":"five minutes left","speaking":""}
//
// "state" is "stopped", "running" or "paused". "remaining" and "nextIn" are whole
// seconds, null when no event is enabled or none is ahead; their texts are as the window
// writes them (m:ss, "--:--" for none), so a screen that shows the texts shows what the
// window shows. "speaking" holds the texts being spoken, one a line. "next" and
// "speaking" are cut to MaxTextLength characters and "…" (a screen shows two lines of
// them; a list may hold texts of 100,000 characters), so a state stays a few kilobytes at
// most. A reader ignores fields it does not know; "v" grows when a field changes its
// meaning.
namespace TRoomState {
inline constexpr qsizetype MaxTextLength = 500;

QByteArray Json(const TRoomBoard &board, const QString &room, const QString &langCode);
}  // namespace TRoomState
