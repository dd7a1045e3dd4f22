#pragma once

#include <QString>

// The texts the window shows beyond its language files' captions: messages, tooltips,
// shortcuts' descriptions, accessible names and descriptions. Both languages stand side
// by side in TUiTexts.cpp, one row per text, so a translator finds them all in one
// place. Plain data; any thread.
namespace TUiTexts {
// The text for `key` in the language `code` ("ja" gives Japanese, anything else
// English). A key that has no row gives the key itself, so a missing text shows.
QString Text(const char *key, const QString &code);
// Whether a row exists for `key`.
bool Has(const char *key);
}  // namespace TUiTexts
