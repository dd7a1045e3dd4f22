#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "FormFixture.h"
#include "TEventList.h"
#include "TPlaybackEngine.h"

class TestFormPlayback : public QObject
{
    Q_OBJECT

private slots:
    void startTickAndStopDriveTheLabels()
    {
        FormFixture f;
        QVERIFY(f->StartedUp());
        f.Add("1", "hello");
        f->ButtonStart->click();
        QCOMPARE(f->Playback()->PlayState(), psPlaying);
        QVERIFY(!f->GroupBoxEventEdit->isEnabled());
        QVERIFY(!f->MainMenuFile->menuAction()->isEnabled());
        QVERIFY(!f->MainMenuLanguage->menuAction()->isEnabled());
        QCOMPARE(f->LabelTime->text(), QString("0:00"));
        f->TimerMainTimer();
        QCOMPARE(f->LabelTime->text(), QString("0:01"));
        QVERIFY(f.voice.Calls.contains("Speak(hello)"));
        f->ButtonStop->click();
        QCOMPARE(f->Playback()->PlayState(), psStopped);
        QCOMPARE(f->LabelTime->text(), QString("0:00"));
        QVERIFY(f->GroupBoxEventEdit->isEnabled());
        QVERIFY(f->MainMenuLanguage->menuAction()->isEnabled());
    }

    void speechThatCannotStartEndsStartUp()
    {
        ProgramFolder folder;
        TForm1::Services services;
        services.programFolder = folder.dir.path();
        services.voiceFactory = [] { return std::unique_ptr<ISpeechVoice>(); };
        QString title;
        CloseNextModal(&title);
        TForm1 form(std::move(services));
        QVERIFY(!form.StartedUp());
        QVERIFY(form.Events() == nullptr);
        // The window still copes with every command.
        form.ButtonAddClick();
        form.ButtonStartClick();
        form.MenuItemDeleteAllClick();
    }
};

QTEST_MAIN(TestFormPlayback)
#include "test_form_playback.moc"
