#pragma once

#include <QString>

// The user's settings file (QSettings "Voxtide"/"Voxtide": where the room display stands
// and whether it was open). QSettings reads it with a plain open, which a named pipe in
// its place would hold for ever and a link to a device would read without end; so before
// the program first touches its settings, anything at that path that is not a small
// regular file is moved aside (to "<file>.refused") with a line in the log, and the
// settings start afresh. GUI thread at start-up; a small file check.
namespace TSettingsFile {
// The largest settings file taken as one: far more than the few keys it holds.
inline constexpr qint64 MaxBytes = 1024 * 1024;

// The path of the settings file of `organization`/`application`, as QSettings has it.
QString PathFor(const QString &organization, const QString &application);

// The program's own settings: QSettings(ProgramOrganization, ProgramApplication).
inline const QString ProgramOrganization = QStringLiteral("Voxtide");
inline const QString ProgramApplication = QStringLiteral("Voxtide");
// Whether the program's settings may be read: SetAsideIfOdd on their file, run once per
// process before the first read, so that a pipe or a device in its place never holds
// the window.
bool ProgramSettingsUsable();

// The settings file at `path` holds the room display's page token: only the user may
// read it (0600) and its folder (0700). Nothing when it is not there yet; QSettings keeps
// a file's mode when it writes it again. A failure is logged.
void KeepPrivate(const QString &path);
// Moves aside what is at `path` when it is not a regular file of at most MaxBytes;
// returns whether the settings may be read there (nothing there, a good file, or the odd
// one moved aside).
bool SetAsideIfOdd(const QString &path);
}  // namespace TSettingsFile
