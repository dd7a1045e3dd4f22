#include "TListFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

#include "core/TEventList.h"
#include "core/TPlaybackEngine.h"
#include "files/TDefaultList.h"
#include "ui/TUiTexts.h"

TListFiles::TListFiles(QWidget *window, TEventList &events, TPlaybackEngine &playback,
                       std::unique_ptr<TDefaultList> defaultList)
    : QObject(window)
    , window(window)
    , events(events)
    , playback(playback)
    , defaultList(std::move(defaultList))
{}

// Defined here because the header only declares TDefaultList, and the unique_ptr needs the whole
// type to delete it.
TListFiles::~TListFiles() = default;

void TListFiles::OpenDefault()
{
    TDefaultList::TOpen open = defaultList->Open(QDateTime::currentDateTime());
    const QString caption = TUiTexts::Text("Message.Caption", langCode);
    switch (open.Status) {
    case TDefaultList::TOpened::NoFile:
        return;
    case TDefaultList::TOpened::Read:
        ImportRead(defaultList->Path(), std::move(open.Read));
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
    playback.HaltPlayback();
}

void TListFiles::SaveDefault()
{
    if (defaultList->MayOverwrite())
        Save(defaultList->Path());
}

void TListFiles::Import(QFileDialog *dialog)
{
    const QString path = AskForFile(dialog);
    if (!path.isEmpty())
        ImportRead(path, TCsvFile::Read(path));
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
    // A cancelled dialog gives an empty path, on which both callers do nothing, and lastFolder
    // keeps its value.
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return QString();
    const QString path = dialog->selectedFiles().constFirst();
    lastFolder = QFileInfo(path).absolutePath();
    return path;
}

bool TListFiles::Save(const QString &path)
{
    const bool existed = QFileInfo::exists(path);
    QString error;
    if (!TCsvFile::Write(path, events, &error)) {
        // What was not saved, where, why, and what became of the file already there.
        ShowError(TUiTexts::Text("Message.NotSaved", langCode)
                      .arg(QDir::toNativeSeparators(path), error,
                           TUiTexts::Text(existed ? "Message.PreviousUnchanged" : "Message.NoFileWritten", langCode)));
        return false;
    }
    return true;
}

void TListFiles::ImportRead(const QString &path, TCsvFile::TReadResult result)
{
    playback.HaltPlayback([&] { Replace(path, std::move(result)); });
}

bool TListFiles::Replace(const QString &path, TCsvFile::TReadResult result)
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
    events.Clear();
    for (auto &event : result.Events)
        events.Append(std::move(event));
    playback.ResetClock();
    if (replaced)
        replaced();
    return true;
}

void TListFiles::ShowError(const QString &text)
{
    QMessageBox::critical(window, TUiTexts::Text("Message.ErrorCaption", langCode), text);
}
