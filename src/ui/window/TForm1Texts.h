#pragma once

#include <QString>

#include <functional>

#include "core/IPlaybackView.h"

class TForm1Layout;

// The main window's words in its language: the captions the language file gives
// (section and key), and from TUiTexts the hints that name the keys and the names that
// screen readers say. Kept beside TUiTexts so that every text of the window is found in
// one place; the controls are TForm1Layout's. GUI thread only; nothing blocks.
namespace TForm1Texts {
// The text for a section and key of the loaded language file.
using TLangText = std::function<QString(const char *section, const char *key)>;

// Every caption the language file names; the grid's column titles are the model's
// (HeaderKey).
void ApplyCaptions(TForm1Layout &form, const TLangText &text);
// The names and descriptions that screen readers say of the controls, in the language
// `langCode`, and the language the grid says its rows' states in.
void ApplyAccessibleNames(TForm1Layout &form, const QString &langCode);
// The Playback and View menus' texts and the hints that name the keys.
void ApplyKeyTexts(TForm1Layout &form, const QString &langCode);
// The language file's key (section "EventList") of the grid's column `column`.
const char *HeaderKey(int column);
}  // namespace TForm1Texts
