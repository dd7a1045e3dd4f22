#pragma once

#include <QMainWindow>

#include <memory>

#include "ICuePlayer.h"
#include "IPlaybackView.h"
#include "TSpeechEngine.h"

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableView;
class QWidget;
class TCueBank;
class TDriftFreeTimer;
class TEventList;
class TEventTableModel;
class TPlaybackEngine;

// The program's one window. It builds the controls, wires them to the event list and
// the playback engine, and answers the engine's requests as its view.
class TForm1 : public QMainWindow, public IPlaybackView
{
    Q_OBJECT

public:
    struct Services
    {
        TSpeechEngine::VoiceFactory voiceFactory;  // the synthesiser for the speech engine
        std::unique_ptr<ICuePlayer> cuePlayer;     // may be null: cues are then silent
    };

    explicit TForm1(Services services, QWidget *parent = nullptr);
    ~TForm1() override;

    // Scales a length of the window's design (120 pixels per inch) to Qt's logical pixels.
    static int Px(int designPixels);

    QString GetLangText(const QString &section, const QString &key) const;

    // IPlaybackView
    QString LangText(const QString &section, const QString &key) const override;
    void SetStartCaption(const QString &caption) override;
    void SetClockText(const QString &text) override;
    void SetNextText(const QString &text) override;
    void SetEditingEnabled(bool enabled) override;
    void RefreshGrid() override;
    void RepaintGrid() override;

    TEventList *Events() const { return FEvents.get(); }
    TPlaybackEngine *Playback() const { return FPlayback.get(); }
    TSpeechEngine *SpeechEngine() const { return FSpeechEngine.get(); }
    bool StartedUp() const { return startedUp; }

public slots:
    void ButtonStartClick();
    void ButtonStopClick();
    void TimerMainTimer();

private:
    void BuildControls();
    void FormCreate();
    void FatalEnd(const QString &text, const QString &caption);

    // Members in declaration order; released in reverse.
    std::unique_ptr<TSpeechEngine> FSpeechEngine;
    std::unique_ptr<TEventList> FEvents;

    Services services;
    std::unique_ptr<TCueBank> FCues;
    std::unique_ptr<TDriftFreeTimer> TimerMain;
    std::unique_ptr<TPlaybackEngine> FPlayback;
    bool startedUp = false;

    // Controls (owned by the widget tree).
    QWidget *Client = nullptr;
    QGroupBox *GroupBoxEventList = nullptr;
    QTableView *StringGridEvents = nullptr;
    TEventTableModel *GridModel = nullptr;
    QGroupBox *GroupBoxPlayback = nullptr;
    QPushButton *ButtonStart = nullptr;
    QPushButton *ButtonStop = nullptr;
    QFrame *PanelTime = nullptr;
    QLabel *LabelTime = nullptr;
    QLabel *LabelNextRemain = nullptr;
};

extern TForm1 *Form1;
