#include "TListFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>

#include "core/TEventList.h"
#include "core/TShow.h"
#include "files/TDefaultList.h"
#include "ui/TUiTexts.h"

TListFiles::TListFiles(QWidget *window, TShow &show, std::unique_ptr<TDefaultList> defaultList)
    : QObject(window)
    , window(window)
    , show(show)
    , defaultList(std::move(defaultList))
    , saveTimer(new QTimer(this))
{
    saveTimer->setSingleShot(true);
    saveTimer->setInterval(SaveDelayMs);
    connect(saveTimer, &QTimer::timeout, this, &TListFiles::SaveChanged);
    show.AddListener(this);
}

TListFiles::~TListFiles()
{
    show.RemoveListener(this);
}

void TListFiles::OpenDefault()
{
    TDefaultList::TOpen open = defaultList->Open(QDateTime::currentDateTime());
    const QString caption = TUiTexts::Text("Message.Caption", langCode);
    switch (open.Status) {
    case TDefaultList::TOpened::NoFile:
        return;
    case TDefaultList::TOpened::Read:
        ImportRead(defaultList->Path(), std::move(open.Read), false);
        // The list is as the file has it: nothing to write until the user changes it.
        saveTimer->stop();
        unsaved = false;
        return;
    case TDefaultList::TOpened::MovedAside:
        QMessageBox::warning(
            window, caption,
            TUiTexts::Text("Message.UnreadableKept", langCode).arg(QDir::toNativeSeparators(open.Backup)));
        break;
    case TDefaultList::TOpened::KeptInPlace:
        QMessageBox::warning(window, caption,
                             TUiTexts::Text("Message.UnreadableNotOverwritten", langCode)
                                 .arg(QDir::toNativeSeparators(defaultList->Path())));
        break;
    }
    show.Halt();
}

void TListFiles::SetSaveDelay(int ms)
{
    saveTimer->setInterval(ms);
}

void TListFiles::ListChanged(TListChange change)
{
    Q_UNUSED(change);
    unsaved = true;
    // During a run the record of the run is written on the next tick: the file must
    // hold the list it names by then.
    if (show.PlayState() != psStopped)
        SaveChanged();
    else
        saveTimer->start();
}

void TListFiles::SaveIfChanged()
{
    if (unsaved)
        SaveChanged();
}

void TListFiles::SaveChanged()
{
    saveTimer->stop();
    if (!defaultList->MayOverwrite())
        return;
    // A disk that stays full would otherwise raise a box after every change.
    if (Save(defaultList->Path(), !failureShown))
        failureShown = false;
    else
        failureShown = true;
}

void TListFiles::SaveDefault()
{
    saveTimer->stop();
    if (defaultList->MayOverwrite())
        Save(defaultList->Path());
}

void TListFiles::Import(QFileDialog *dialog)
{
    const QString path = AskForFile(dialog);
    if (!path.isEmpty())
        ImportRead(path, TCsvFile::Read(path), true);
}

void TListFiles::Export(QFileDialog *dialog)
{
    const QString path = AskForFile(dialog);
    if (!path.isEmpty())
        Save(path);
}

QString TListFiles::AskForFile(QFileDialog *dialog)
{
    // Both dialogs open in the folder of the last file chosen in either, at first in the
    // user's documents folder (not the folder the program happened to start in).
    if (lastFolder.isEmpty()) {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        lastFolder = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    }
    dialog->setDirectory(lastFolder);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return QString();
    const QString path = dialog->selectedFiles().constFirst();
    lastFolder = QFileInfo(path).absolutePath();
    return path;
}

bool TListFiles::Save(const QString &path, bool report)
{
    const bool existed = QFileInfo::exists(path);
    QString error;
    const bool saved = TCsvFile::Write(path, show.Events(), &error);
    if (saved && path == defaultList->Path())
        unsaved = false;
    if (!saved && report) {
        // What was not saved, where, why, and what became of the file already there.
        ShowError(TUiTexts::Text("Message.NotSaved", langCode)
                      .arg(QDir::toNativeSeparators(path), error,
                           TUiTexts::Text(existed ? "Message.PreviousUnchanged" : "Message.NoFileWritten", langCode)));
    }
    return saved;
}

void TListFiles::ImportRead(const QString &path, TCsvFile::TReadResult result, bool undoable)
{
    // An import ends any run, whether the file reads or not; one that reads replaces the
    // list on the way (TShow::Replace), so the old list's texts are never prepared again.
    if (result.Status != TCsvFile::TReadStatus::Loaded)
        show.Halt();
    Replace(path, std::move(result), undoable);
}

bool TListFiles::Replace(const QString &path, TCsvFile::TReadResult result, bool undoable)
{
    switch (result.Status) {
    case TCsvFile::TReadStatus::NoFile:
    case TCsvFile::TReadStatus::TooFewLines:
        return false;
    case TCsvFile::TReadStatus::ReadError:
        ShowError(TUiTexts::Text("Message.ReadError", langCode).arg(QDir::toNativeSeparators(path), result.Error));
        return false;
    case TCsvFile::TReadStatus::Undecodable:
        ShowError(TUiTexts::Text("Message.Undecodable", langCode).arg(QDir::toNativeSeparators(path)));
        return false;
    case TCsvFile::TReadStatus::NotAFile:
        ShowError(TUiTexts::Text("Message.NotAFile", langCode).arg(QDir::toNativeSeparators(path)));
        return false;
    case TCsvFile::TReadStatus::TooLarge:
        ShowError(TUiTexts::Text("Message.TooLarge", langCode)
                      .arg(QDir::toNativeSeparators(path))
                      .arg(TCsvFile::MaxBytes / (1024 * 1024)));
        return false;
    case TCsvFile::TReadStatus::Loaded:
        break;
    }
    show.Replace(std::move(result.Events), undoable, QStringLiteral("Undo.Import"));
    return true;
}

void TListFiles::ShowError(const QString &text)
{
    QMessageBox::critical(window, TUiTexts::Text("Message.ErrorCaption", langCode), text);
}
