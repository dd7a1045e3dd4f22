#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "core/IShowListener.h"
#include "files/TCsvFile.h"

class QFileDialog;
class QTimer;
class QWidget;
class TDefaultList;
class TShow;

// The event list's files as the window's commands: the list left last time, opened at
// start-up (TDefaultList) and written again shortly after every change, so that nothing
// typed is lost when the program is killed, and at every close; Import and Export
// through the File menu's dialogs, which open in the folder of the last file chosen (at
// first in the user's documents folder); and what went wrong told in the window's
// language. An import
// halts any run and replaces the list only when the file reads (TShow::Replace). It
// listens to the show: every change of the list is written, and a run never begins before
// its list is on disk. It is a child of the window, which outlives the show. GUI thread only; the file
// reads and writes block for as long as the disk takes, and the dialogs are modal.
class TListFiles : public QObject, private IShowListener
{
    Q_OBJECT

public:
    TListFiles(QWidget *window, TShow &show, std::unique_ptr<TDefaultList> defaultList);
    ~TListFiles() override;

    // The messages' language ("ja" or "en").
    void SetLangCode(const QString &code) { langCode = code; }
    const TDefaultList &DefaultList() const { return *defaultList; }
    void OpenDefault();
    // The list changed (IShowListener): the default file is written once no change has
    // followed for SaveDelayMs (a burst of edits makes one write), or at once during a
    // run, so that the record of the run always matches the file.
    void ListChanged(TListChange change = TListChange::Edited) override;
    // A run begins (IShowListener): a changed list is written first, as the record names it.
    void RunStarting() override { SaveIfChanged(); }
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
    // A file read replaces the list (TShow::Replace, which halts any run first); a file
    // refused leaves it and is reported.
    // `undoable`: an import the user chose (one step of the undo history), not the list
    // left last time.
    void ImportRead(const QString &path, TCsvFile::TReadResult result, bool undoable);
    bool Replace(const QString &path, TCsvFile::TReadResult result, bool undoable);
    void ShowError(const QString &text);

    QWidget *window;
    TShow &show;
    std::unique_ptr<TDefaultList> defaultList;
    QTimer *saveTimer = nullptr;  // single shot: the write after the last change
    bool unsaved = false;         // changed since the default file was last read or written
    bool failureShown = false;    // a failed write after a change was reported
    QString langCode;
    QString lastFolder;  // where the file dialogs open: the last file's folder
};
