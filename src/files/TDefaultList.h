#pragma once

#include <QDateTime>
#include <QString>

#include "files/TCsvFile.h"

class TEventList;

// The list the user left last time: the event file "Voxtide_default.csv", read at
// start-up and written at every close, with the record of a run beside it. It lives in
// the program's folder when the program runs from a folder of the user's (a build tree,
// `make install` under the home), and in the user's data folder when the program is
// installed in the system's folders (FolderFor). A file that cannot be read or decoded would be replaced by the next save, so it is
// moved aside first ("<file>.unreadable-<yyyyMMdd-HHmmss>") and its bytes are never lost;
// one that cannot be moved aside is never overwritten for the rest of the session.
// Called on the window's thread; Open and Save do disk I/O and block for as long as the
// disk takes (a small file: milliseconds).
class TDefaultList
{
public:
    static constexpr const char *FileName = "Voxtide_default.csv";

    // How Open found the file.
    enum class TOpened
    {
        NoFile,      // none yet: the list starts empty
        Read,        // read: Read holds the result (Loaded, or a file too short to hold events)
        MovedAside,  // unreadable or undecodable, now kept as Backup
        KeptInPlace  // unreadable or undecodable, and could not be moved: never overwritten
    };

    struct TOpen
    {
        TOpened Status = TOpened::NoFile;
        TCsvFile::TReadResult Read;
        QString Backup;  // MovedAside: where the file is now
    };

    // `folder`: where the file lives (a trailing "/" is optional).
    explicit TDefaultList(const QString &folder);

    // Where the list of a program in `programFolder` lives: that folder when the user
    // may write there and it is not one of the system's (under /usr, as a package
    // installs it: even root keeps its list out of the package's files, so that removing
    // the package removes only what it installed); else `userDataFolder`, which is made
    // when missing (mode 0700). Blocks for a folder check and at most one mkdir.
    static QString FolderFor(const QString &programFolder, const QString &userDataFolder);
    // The user's data folder for the list: ~/.local/share/Voxtide ($XDG_DATA_HOME).
    static QString UserDataFolder();

    QString Folder() const { return folder; }  // ends with "/"
    QString Path() const;
    // The record of a run of this list (TRunRecord).
    QString RunRecordPath() const;

    // Removes what a save cut off before its rename left behind, then reads the file; an
    // unreadable one is moved aside, its new name stamped with `now`.
    TOpen Open(const QDateTime &now);
    // Whether Save may write: not once an unreadable file could not be moved aside.
    bool MayOverwrite() const { return mayOverwrite; }
    // Writes `events` over the file (TCsvFile::Write, atomic). False with `error` set
    // when it failed; false without error when MayOverwrite is false.
    bool Save(const TEventList &events, QString *error);

private:
    QString folder;
    bool mayOverwrite = true;
};
