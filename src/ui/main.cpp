#include <QApplication>

#include "TEspeakVoice.h"
#include "TQtAudioOutput.h"
#include "TQtCuePlayer.h"
#include "Unit1.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    TForm1::Services services;
    services.voiceFactory = [] { return TEspeakVoice::Create(TQtAudioOutput::CreateDefault()); };
    services.cuePlayer = std::make_unique<TQtCuePlayer>();

    TForm1 window(std::move(services));
    Form1 = &window;
    window.show();
    const int rc = app.exec();
    Form1 = nullptr;
    Q_UNUSED(rc);
    return 0;
}
