#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "files/TCsvFile.h"

class QFileDialog;
class QTimer;
class QWidget;
class TDefaultList;
class TEventList;
class TPlaybackEngine;

// The event list's files as the window's commands: the list left last time, opened at
// start-up (TDefaultList) and written again shortly after every change, so that nothing
// typed is lost when the program is killed, and at every close; Import and Export
// through the File menu's dialogs, which open in the folder of the last file chosen (at
// first in the user's documents folder); and what went wrong told in the window's
// language. An import
// halts any run and replaces the list only when the file reads. It is a child of the
// window, which outlives the list and the engine it is given. GUI thread only; the file
// reads and writes block for as long as the disk takes, and the dialogs are modal.
class TListFiles : public QObject
{
    Q_OBJECT

public:
    TListFiles(QWidget *window, TEventList &events, TPlaybackEngine &playback,
               std::unique_ptr<TDefaultList> defaultList);
    ~TListFiles() override;

    // The messages' language ("ja" or "en").
    void SetLangCode(const QString &code) { langCode = code; }
    // Told after the list was replaced by a file, once the clock is reset.
    void SetReplaced(std::function<void()> replaced) { this->replaced = std::move(replaced); }

    // How an edit of the list is made undoable: the change runs inside it.
    using TEdit = std::function<void(const QString &label, const std::function<void()> &change)>;
    // Runs an import's replacement of the list as one undoable edit (TListEditing::Edit);
    // without it the list is replaced directly.
    void SetEdit(TEdit edit) { this->edit = std::move(edit); }

    const TDefaultList &DefaultList() const { return *defaultList; }
    void OpenDefault();
    // The list changed: the default file is written once no change has followed for
    // SaveDelayMs (a burst of edits makes one write), or at once during a run, so that
    // the record of the run always matches the file.
    void ListChanged();
    // Writes a changed list now (the start of a run); nothing when it is as saved.
    void SaveIfChanged();
    bool Unsaved() const { return unsaved; }
    // Every close saves, whatever the play state; a failed save is reported. A default
    // file that could not be read is never overwritten.
    void SaveDefault();
    // The wait after the last change before the write; tests shorten it.
    static constexpr int SaveDelayMs = 1000;
    void SetSaveDelay(int ms);
    void Import(QFileDialog *dialog);
    void Export(QFileDialog *dialog);

private:
    // Runs a file dialog in the last folder used; the chosen path, or empty.
    QString AskForFile(QFileDialog *dialog);
    // `report`: a failure is shown (else it is shown once until a save succeeds again).
    bool Save(const QString &path, bool report = true);
    // The write after a change; a failure is shown once until a save succeeds again.
    void SaveChanged();
    // A halt of the playback engine that replaces the list on the way (a file refused
    // leaves it), so that the voice then hears of the texts due next in the list the
    // import leaves.
    // `undoable`: an import the user chose (one step of the undo history), not the list
    // left last time.
    void ImportRead(const QString &path, TCsvFile::TReadResult result, bool undoable);
    bool Replace(const QString &path, TCsvFile::TReadResult result, bool undoable);
    void ShowError(const QString &text);

    QWidget *window;
    TEventList &events;
    TPlaybackEngine &playback;
    std::unique_ptr<TDefaultList> defaultList;
    std::function<void()> replaced;
    TEdit edit;
    QTimer *saveTimer = nullptr;  // single shot: the write after the last change
    bool unsaved = false;         // changed since the default file was last read or written
    bool failureShown = false;    // a failed write after a change was reported
    QString langCode;
    QString lastFolder;  // where the file dialogs open: the last file's folder
};
