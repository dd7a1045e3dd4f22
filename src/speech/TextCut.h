#pragma once

#include <QString>
#include <QtGlobal>

// Long texts cut short for showing: in a grid cell, a tooltip, a log line. Plain
// functions of their arguments: any thread may call them, and none blocks.
namespace TextCut {
// The text whole when it has at most `limit` UTF-16 units; else its start and "…",
// `limit` units in all, or one fewer where the cut would split a surrogate pair (an
// emoji is kept whole or left out, never halved). A limit below 1 counts as 1.
QString Shortened(const QString &text, qsizetype limit);
}  // namespace TextCut
