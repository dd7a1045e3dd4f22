// Renders the main window with a few events during a run and saves it as a PNG, for
// the documentation:  make_screenshot <lang folder> <ja|en> <output.png>
// Run it on a real display (for example under Xvfb) so that fonts render as a user sees them.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "app/TComposition.h"
#include "app/TEspeakVoice.h"
#include "audio/TSilentAudioOutput.h"
#include "synth/espeak/TEspeakVoiceList.h"
#include "ui/list/TStringGrid.h"
#include "ui/window/Unit1.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const QString langFolder = QString::fromLocal8Bit(argv[1]);
    const QString code = QString::fromLocal8Bit(argv[2]);

    QTemporaryDir folder;
    QDir().mkpath(folder.filePath(QStringLiteral("lang")));
    for (const QString &name : {QStringLiteral("lang_ja.lng"), QStringLiteral("lang_en.lng")})
        QFile::copy(langFolder + u'/' + name, folder.filePath(QStringLiteral("lang/") + name));

    TComposition::Services services;
    services.programFolder = folder.path();
    services.voiceFactory = [] { return TEspeakVoice::Create(std::make_unique<TSilentAudioOutput>()); };
    services.installedVoices = [] { return TEspeakVoiceList::Installed(); };
    const std::unique_ptr<TForm1> window = TComposition::CreateMainWindow(std::move(services));
    TForm1 &form = *window;
    form.UseLanguage(code);
    form.show();

    const bool ja = code == QStringLiteral("ja");
    const struct
    {
        int time;
        const char *en;
        const char *ja;
    } events[] = {
        {0, "Welcome. The exam starts now.", "試験を開始します。"},
        {1500, "Five minutes left.", "残り五分です。"},
        {1680, "Two minutes left.", "残り二分です。"},
        {1800, "Time is up. Pens down, please.", "終了です。筆記用具を置いてください。"},
    };
    for (const auto &e : events) {
        form.Ui().EditTime->setText(QString::number(e.time));
        form.Ui().EditText->setText(QString::fromUtf8(ja ? e.ja : e.en));
        form.Ui().ButtonAdd->click();
    }
    form.Ui().StringGridEvents->TrySelectRow(3);
    form.Ui().ButtonStart->click();
    form.TimerMainTimer();
    app.processEvents();
    const bool saved = form.grab().save(QString::fromLocal8Bit(argv[3]));
    form.Ui().ButtonStop->click();
    return saved ? 0 : 1;
}
