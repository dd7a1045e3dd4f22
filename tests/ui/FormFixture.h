#pragma once

#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QtWidgets>

#include <memory>

#include "TFakeSpeechVoice.h"
#include "TTestClock.h"
#include "app/TComposition.h"
#include "core/ICuePlayer.h"
#include "core/TDriftFreeTimer.h"
#include "ui/banner/TBannerText.h"
#include "ui/list/TSpinEdit.h"
#include "ui/list/TStringGrid.h"
#include "ui/playback/TStatusLabel.h"
#include "ui/window/Unit1.h"

// A program folder with the shipped language files and, optionally, a default event file.
struct ProgramFolder
{
    QTemporaryDir dir;

    explicit ProgramFolder(bool withLanguages = true)
    {
        if (withLanguages) {
            QDir().mkpath(dir.filePath("lang"));
            for (const char *name : {"lang_ja.lng", "lang_en.lng"})
                QFile::copy(QStringLiteral(VOXTIDE_LANG_DIR "/") + name, dir.filePath(QStringLiteral("lang/") + name));
        }
    }
    QString Path(const QString &name) const { return dir.filePath(name); }
    QString DefaultFile() const { return Path("Voxtide_default.csv"); }
};

// Notes the size of every cue played: the start and the stop cue differ in size.
class TRecordingCuePlayer final : public ICuePlayer
{
public:
    explicit TRecordingCuePlayer(QList<qsizetype> &played)
        : played(played)
    {}
    void Play(const QByteArray &wavImage) override { played << wavImage.size(); }

private:
    QList<qsizetype> &played;
};

// Points HOME at `home` and puts QStandardPaths in its test mode, so that a test keeps
// its settings and data in a home of its own, never the user's: ctest runs the window's
// tests side by side, and several keep the same settings. False when `home` is unusable.
inline bool UseOwnHome(const QTemporaryDir &home)
{
    if (!home.isValid())
        return false;
    qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    return true;
}

// A window over a recording synthesiser, recording cues and a fixed list of voices, in
// its own program folder.
struct FormFixture
{
    TFakeSpeechVoice::TRecord voice;
    QList<qsizetype> cues;
    std::shared_ptr<ProgramFolder> folder;
    std::shared_ptr<TTestClock> runTime = TTestClock::Make();  // the run's clock
    std::unique_ptr<TForm1> form;

    explicit FormFixture(QList<TVoiceToken> voices = {}, bool show = true,
                         std::shared_ptr<ProgramFolder> programFolder = std::make_shared<ProgramFolder>(),
                         std::shared_ptr<ISoundOutputs> soundOutputs = nullptr)
        : folder(std::move(programFolder))
    {
        TComposition::Services services;
        services.programFolder = folder->dir.path();
        services.voiceFactory = [this] { return std::make_unique<TFakeSpeechVoice>(voice); };
        services.installedVoices = [voices] { return voices; };
        services.cuePlayer = std::make_unique<TRecordingCuePlayer>(cues);
        services.runTime = runTime;
        services.soundOutputs = std::move(soundOutputs);
        form = TComposition::CreateMainWindow(std::move(services));
        if (show)
            ShowStartedUp(*form);
    }

    // Shows the window and waits for the start-up steps that follow its first paint (the
    // voices, the banner's feed), as a user sees it a moment after it appears.
    static void ShowStartedUp(TForm1 &window)
    {
        window.show();
        if (window.StartedUp() && !QTest::qWaitFor([&window] { return window.StartUpDone(); }, 10000))
            qWarning("the window's start-up after its first paint did not run");
    }
    TForm1 *operator->() const { return form.get(); }

    // A second of the run passes and the window's timer ticks.
    void Tick()
    {
        runTime->AdvanceMs(1000);
        form->TimerMainTimer();
    }

    // Fills the editor and presses Add.
    void Add(const QString &time, const QString &text = QString())
    {
        form->Ui().EditTime->setText(time);
        form->Ui().EditText->setText(text);
        form->Ui().ButtonAdd->click();
    }
};

// Answers the file dialog with `path` as soon as it opens, remembering the folder it
// opened in.
inline void AnswerFileDialog(QFileDialog *dialog, const QString &path, QString *openedIn = nullptr)
{
    QTimer::singleShot(0, dialog, [dialog, path, openedIn] {
        if (openedIn)
            *openedIn = dialog->directory().absolutePath();
        dialog->selectFile(path);
        static_cast<QDialog *>(dialog)->accept();
    });
}

// Closes the next message box as soon as it opens, remembering its title and text.
inline void CloseNextModal(QString *title = nullptr, QString *text = nullptr)
{
    // Owned by the application too, so a test that ends before the deferred delete runs
    // leaves nothing behind.
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll, tries = 0, title, text]() mutable {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box) {
            if (title)
                *title = box->windowTitle();
            if (text)
                *text = box->text();
            box->close();
        }
        if (box || ++tries > 500) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(5);
}

// Answers the next question box with `answer` as soon as it opens, remembering its text
// and the button it would take on Enter.
inline void AnswerNextQuestion(QMessageBox::StandardButton answer, QString *text = nullptr,
                               QMessageBox::StandardButton *defaultButton = nullptr)
{
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll, tries = 0, answer, text, defaultButton]() mutable {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box) {
            if (text)
                *text = box->text();
            if (defaultButton)
                *defaultButton = box->standardButton(box->defaultButton());
            box->button(answer)->click();
        }
        if (box || ++tries > 500) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(5);
}
