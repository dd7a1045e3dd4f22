#pragma once

#include <QtWidgets>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "TFakeSpeechVoice.h"
#include "TDriftFreeTimer.h"
#include "TSpinEdit.h"
#include "TStringGrid.h"
#include "Unit1.h"

// A window over a recording synthesiser and a fixed list of voices.
struct FormFixture
{
    TFakeSpeechVoice::TRecord voice;
    std::unique_ptr<TForm1> form;

    explicit FormFixture(QList<TVoiceToken> voices = {}, bool show = true)
    {
        TForm1::Services services;
        services.voiceFactory = [this] { return std::make_unique<TFakeSpeechVoice>(voice); };
        services.installedVoices = [voices] { return voices; };
        form = std::make_unique<TForm1>(std::move(services));
        if (show)
            form->show();
    }
    TForm1 *operator->() const { return form.get(); }

    // Fills the editor and presses Add.
    void Add(const QString &time, const QString &text = QString())
    {
        form->EditTime->setText(time);
        form->EditText->setText(text);
        form->ButtonAdd->click();
    }
};

// Closes the next modal box as soon as it opens, remembering its title.
inline void CloseNextModal(QString *title = nullptr)
{
    QTimer::singleShot(0, [title] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            if (title)
                *title = box->windowTitle();
            box->close();
        }
    });
}
