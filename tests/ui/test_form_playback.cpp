#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "FormFixture.h"
#include "app/TSystemCheck.h"
#include "banner/TAdFeed.h"
#include "core/TEventList.h"
#include "core/TPlaybackEngine.h"
#include "speech/TSpeechEngine.h"

class TestFormPlayback : public QObject
{
    Q_OBJECT

private slots:
    // After start-up without a default file or a feed: an engine that runs, an empty
    // list, a stopped clock, the built-in banner entry, the language loaded, the voices
    // listed and the voice box's hint naming the chosen voice; hints stay up 30 s.
    void startUpLeavesTheWindowReady()
    {
        const QList<TVoiceToken> voices{{"en-us", "English (America)", "409"}, {"ja", "Japanese", "411"}};
        FormFixture f(voices);
        QVERIFY(f->StartedUp());
        QVERIFY(f->SpeechEngine() && f->SpeechEngine()->IsInitialized());
        QVERIFY(f->Events() && f->Events()->Count() == 0);
        QCOMPARE(f->Playback()->ElapsedSec(), 0);
        QCOMPARE(f->Playback()->FiringRow(), 0);
        QVERIFY(!f->Playback()->EndPending());
        QCOMPARE(f->Playback()->PlayState(), psStopped);
        QCOMPARE(f->Ui().ButtonStart->text(), f->GetLangText("Playback", "Start"));
        QVERIFY(f->GetLangText("Playback", "Start") != QLatin1String("[NO_LANG]"));
        QCOMPARE(f->AdLink(), TAdFeed::BuiltInEntry(f->LangCode()).Link);
        QVERIFY(f->AdLines() == nullptr);
        QVERIFY(f->LangCode() == QLatin1String("ja") || f->LangCode() == QLatin1String("en"));
        QCOMPARE(f->VoiceCatalog().Count(), 2);
        QVERIFY(!f->Ui().ComboBoxVoice->currentText().isEmpty());
        QCOMPARE(f->Ui().ComboBoxVoice->toolTip(), f->Ui().ComboBoxVoice->currentText());
        QCOMPARE(f->Ui().ComboBoxVoice->toolTipDuration(), 30000);
        QCOMPARE(f->Ui().RichEditAdsText->toolTipDuration(), 30000);
    }

    void startTickAndStopDriveTheLabels()
    {
        FormFixture f;
        QVERIFY(f->StartedUp());
        f.Add("1", "hello");
        f->Ui().ButtonStart->click();
        QCOMPARE(f->Playback()->PlayState(), psPlaying);
        QVERIFY(!f->Ui().GroupBoxEventEdit->isEnabled());
        QVERIFY(!f->Ui().MainMenuFile->menuAction()->isEnabled());
        QVERIFY(!f->Ui().MainMenuLanguage->menuAction()->isEnabled());
        QCOMPARE(f->Ui().LabelTime->text(), QString("0:00"));
        f.Tick();
        QCOMPARE(f->Ui().LabelTime->text(), QString("0:01"));
        QVERIFY(f.voice.Calls.contains("Speak(hello)"));
        f->Ui().ButtonStop->click();
        QCOMPARE(f->Playback()->PlayState(), psStopped);
        QCOMPARE(f->Ui().LabelTime->text(), QString("0:00"));
        QVERIFY(f->Ui().GroupBoxEventEdit->isEnabled());
        QVERIFY(f->Ui().MainMenuLanguage->menuAction()->isEnabled());
    }

    void unsupportedSystemEndsStartUpFirst()
    {
        ProgramFolder folder;
        {
            // The inner block closes the file, so its content is on disk before the window starts.
            QFile file(folder.DefaultFile());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("untouched");
        }
        bool voiceAsked = false;
        TComposition::Services services;
        services.programFolder = folder.dir.path();
        services.systemSupported = [] { return false; };
        // Only records that it was asked: the system check has to end start-up before a voice is
        // created.
        services.voiceFactory = [&voiceAsked] {
            voiceAsked = true;
            return std::unique_ptr<ISpeechVoice>();
        };
        QString title;
        // Set up first, because the error box is shown and closed inside CreateMainWindow().
        CloseNextModal(&title);
        std::unique_ptr<TForm1> window = TComposition::CreateMainWindow(std::move(services));
        TForm1 &form = *window;
        QCOMPARE(title, QString("Fatal Error"));
        QVERIFY(!form.StartedUp());
        QVERIFY(!voiceAsked);
        QCOMPARE(form.GetLangText("Playback", "Start"), QString("[NO_LANG]"));
        // Closing must not write the empty list over the user's file.
        form.close();
        QFile file(folder.DefaultFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("untouched"));
    }

    void versionTest_data()
    {
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<bool>("supported");
        QTest::newRow("older minor") << "6.3.9" << false;
        QTest::newRow("older major") << "5.15.8" << false;
        // The minimum itself counts as supported, so the comparison is "at least", not "newer
        // than".
        QTest::newRow("same") << TSystemCheck::MinimumVersion() << true;
        QTest::newRow("newer") << "6.8.0" << true;
        // A version that cannot be read counts as unsupported.
        QTest::newRow("garbage") << "not a version" << false;
    }
    void versionTest()
    {
        QFETCH(QString, runtime);
        QFETCH(bool, supported);
        QCOMPARE(TSystemCheck::IsSupported(runtime), supported);
    }

    void speechThatCannotStartEndsStartUp()
    {
        ProgramFolder folder;
        TComposition::Services services;
        services.programFolder = folder.dir.path();
        services.voiceFactory = [] { return std::unique_ptr<ISpeechVoice>(); };
        QString title;
        CloseNextModal(&title);
        std::unique_ptr<TForm1> window = TComposition::CreateMainWindow(std::move(services));
        TForm1 &form = *window;
        QVERIFY(!form.StartedUp());
        QVERIFY(form.Events() == nullptr);
        // The window still copes with every command.
        form.Ui().ButtonAdd->click();
        form.Ui().ButtonStart->click();
        form.Ui().MenuItemDeleteAll->trigger();
    }
};

QTEST_MAIN(TestFormPlayback)
#include "test_form_playback.moc"
