#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "TEventList.h"
#include "TFakeSpeechVoice.h"
#include "TPlaybackEngine.h"
#include "Unit1.h"

class TestFormPlayback : public QObject
{
    Q_OBJECT

private:
    static std::unique_ptr<TForm1> MakeForm(TFakeSpeechVoice::TRecord &record)
    {
        TForm1::Services services;
        services.voiceFactory = [&record] { return std::make_unique<TFakeSpeechVoice>(record); };
        return std::make_unique<TForm1>(std::move(services));
    }

private slots:
    void startTickAndStopDriveTheLabels()
    {
        TFakeSpeechVoice::TRecord record;
        auto form = MakeForm(record);
        QVERIFY(form->StartedUp());
        auto *start = form->findChild<QPushButton *>("ButtonStart");
        auto *stop = form->findChild<QPushButton *>("ButtonStop");
        auto *clock = form->findChild<QLabel *>("LabelTime");
        QVERIFY(start && stop && clock);
        QVERIFY(form->findChild<QTableView *>("StringGridEvents"));
        QVERIFY(form->findChild<QLabel *>("LabelNextRemain"));

        TEventItem v;
        v.TimeSec = 1;
        v.Text = "hello";
        int selected = 0;
        form->Events()->AddEvent(v, selected);
        form->RefreshGrid();

        start->click();
        QCOMPARE(form->Playback()->PlayState(), psPlaying);
        QCOMPARE(clock->text(), QString("0:00"));
        form->TimerMainTimer();
        QCOMPARE(clock->text(), QString("0:01"));
        QVERIFY(record.Calls.contains("Speak(hello)"));
        stop->click();
        QCOMPARE(form->Playback()->PlayState(), psStopped);
        QCOMPARE(clock->text(), QString("0:00"));
    }

    void designPlacesAtNinetySixOverOneTwenty()
    {
        TFakeSpeechVoice::TRecord record;
        auto form = MakeForm(record);
        auto *start = form->findChild<QPushButton *>("ButtonStart");
        QCOMPARE(start->geometry(), QRect(7, 24, 141, 33));  // 9,30 176x41 at 120 dpi
        QCOMPARE(form->centralWidget()->size(), QSize(754, 582));  // 942x728
    }

    void speechThatCannotStartEndsStartUp()
    {
        TForm1::Services services;
        services.voiceFactory = [] { return std::unique_ptr<ISpeechVoice>(); };
        QTimer::singleShot(0, [] {
            if (QWidget *box = QApplication::activeModalWidget())
                box->close();
        });
        TForm1 form(std::move(services));
        QVERIFY(!form.StartedUp());
    }
};

QTEST_MAIN(TestFormPlayback)
#include "test_form_playback.moc"
