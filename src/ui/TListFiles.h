#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "files/TCsvFile.h"

class QFileDialog;
class QWidget;
class TDefaultList;
class TEventList;
class TPlaybackEngine;

// The event list's files as the window's commands: the list left last time, opened at
// start-up and saved at every close (TDefaultList); Import and Export through the File
// menu's dialogs, which open in the folder of the last file chosen (at first in the
// user's documents folder); and what went wrong told in the window's language. An import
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

    const TDefaultList &DefaultList() const { return *defaultList; }
    void OpenDefault();
    // Every close saves, whatever the play state; a failed save is reported. A default
    // file that could not be read is never overwritten.
    void SaveDefault();
    void Import(QFileDialog *dialog);
    void Export(QFileDialog *dialog);

private:
    // Runs a file dialog in the last folder used; the chosen path, or empty.
    QString AskForFile(QFileDialog *dialog);
    bool Save(const QString &path);
    // A halt of the playback engine that replaces the list on the way (a file refused
    // leaves it), so that the voice then hears of the texts due next in the list the
    // import leaves.
    void ImportRead(const QString &path, TCsvFile::TReadResult result);
    bool Replace(const QString &path, TCsvFile::TReadResult result);
    void ShowError(const QString &text);

    QWidget *window;
    TEventList &events;
    TPlaybackEngine &playback;
    std::unique_ptr<TDefaultList> defaultList;
    std::function<void()> replaced;
    QString langCode;
    QString lastFolder;  // where the file dialogs open: the last file's folder
};
