// Playback → Sound output as the user sees it: "System default" first, then the server's
// outputs by their descriptions, the one in use checked; a pick is handed to the outputs
// and remembered for the next start; an output unplugged stays chosen, and the status
// says where the sound goes until it is back.

#include <QSettings>
#include <QtTest>

#include <thread>

#include "FormFixture.h"
#include "TFakeSoundOutputs.h"
#include "ui/sound/TSoundOutputMenu.h"

namespace {

const ISoundOutputs::TOutput Speakers{QStringLiteral("alsa_output.pci-0000_00_1f.3.analog-stereo"),
                                      QStringLiteral("Built-in Audio Analog Stereo")};
const ISoundOutputs::TOutput Amplifier{QStringLiteral("alsa_output.usb-Room_Amp-00.analog-stereo"),
                                       QStringLiteral("Room Amp & Speakers")};

QStringList Items(const QMenu *menu)
{
    QStringList items;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator())
            items << action->text() + (action->isChecked() ? QStringLiteral(" [x]") : QString());
    }
    return items;
}

QAction *Item(const QMenu *menu, const QString &name)
{
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator() && action->data().toString() == name)
            return action;
    }
    return nullptr;
}

// The outputs' news comes from their own thread.
void PlugFromAnotherThread(TFakeSoundOutputs &outputs, const QList<ISoundOutputs::TOutput> &now, bool answering = true)
{
    std::thread([&outputs, now, answering] { outputs.Plug(now, answering); }).join();
}

}  // namespace

class TestSoundOutputMenu : public QObject
{
    Q_OBJECT

    QTemporaryDir home;

private slots:
    void initTestCase() { QVERIFY(UseOwnHome(home)); }

    void init()
    {
        QSettings(QStringLiteral("Voxtide"), QStringLiteral("Voxtide")).remove(QStringLiteral("SoundOutput"));
    }
    void cleanupTestCase() { init(); }

    // The menu lists the outputs by description ("&" shown as itself), follows outputs
    // plugged in and out, and its title follows the window's language.
    void listsTheOutputsAndFollowsThem()
    {
        auto outputs = std::make_shared<TFakeSoundOutputs>();
        FormFixture f({}, true, std::make_shared<ProgramFolder>(), outputs);
        QMenu *menu = f->Ui().MainMenuPlaybackSoundOutput;
        QCOMPARE(Items(menu), QStringList{"System default [x]"});

        PlugFromAnotherThread(*outputs, {Speakers, Amplifier});
        QTRY_COMPARE(Items(menu),
                     (QStringList{"System default [x]", "Built-in Audio Analog Stereo", "Room Amp && Speakers"}));
        QVERIFY(f->Ui().MainMenuPlayback->actions().contains(menu->menuAction()));
        PlugFromAnotherThread(*outputs, {Amplifier});
        QTRY_COMPARE(Items(menu), (QStringList{"System default [x]", "Room Amp && Speakers"}));
        QVERIFY(f->Ui().LabelSoundOutput->isHidden());

        QCOMPARE(menu->title(), QStringLiteral("Sound &output"));
        f->Ui().MainMenuLanguageJapanese->trigger();
        QCOMPARE(menu->title(), QStringLiteral("音声出力先(&O)"));
        QCOMPARE(Items(menu).first(), QStringLiteral("システムの既定 [x]"));
    }

    // A pick goes to the outputs at once and is there again at the next start; picking
    // the default again forgets it.
    void aPickIsUsedAndRemembered()
    {
        auto outputs = std::make_shared<TFakeSoundOutputs>();
        outputs->Plug({Speakers, Amplifier});
        {
            FormFixture f({}, true, std::make_shared<ProgramFolder>(), outputs);
            Item(f->Ui().MainMenuPlaybackSoundOutput, Amplifier.Name)->trigger();
            QCOMPARE(outputs->Chosen(), Amplifier.Name);
            QCOMPARE(Items(f->Ui().MainMenuPlaybackSoundOutput),
                     (QStringList{"System default", "Built-in Audio Analog Stereo", "Room Amp && Speakers [x]"}));
            QVERIFY(f->Ui().LabelSoundOutput->isHidden());
        }
        auto nextStart = std::make_shared<TFakeSoundOutputs>();
        nextStart->Plug({Speakers, Amplifier});
        FormFixture f({}, true, std::make_shared<ProgramFolder>(), nextStart);
        QCOMPARE(nextStart->Chosen(), Amplifier.Name);
        Item(f->Ui().MainMenuPlaybackSoundOutput, QString())->trigger();
        QCOMPARE(nextStart->Chosen(), QString());
        QCOMPARE(QSettings(QStringLiteral("Voxtide"), QStringLiteral("Voxtide")).value("SoundOutput/Output").toString(),
                 QString());
    }

    // The chosen output unplugged: it stays chosen, shown as not connected, and the
    // status says the sound goes to the default; plugged in again, the status says so
    // and the item is the output again. Before the server has answered nothing is said.
    void anUnpluggedOutputStaysChosenAndTheStatusSaysSo()
    {
        auto first = std::make_shared<TFakeSoundOutputs>();
        first->Plug({Speakers, Amplifier});
        {
            FormFixture f({}, true, std::make_shared<ProgramFolder>(), first);
            Item(f->Ui().MainMenuPlaybackSoundOutput, Amplifier.Name)->trigger();
        }

        auto outputs = std::make_shared<TFakeSoundOutputs>();
        FormFixture f({}, true, std::make_shared<ProgramFolder>(), outputs);
        QLabel *status = f->Ui().LabelSoundOutput;
        QVERIFY(status->isHidden());  // not listed yet: nothing is known to be missing

        PlugFromAnotherThread(*outputs, {Speakers});
        QTRY_VERIFY(!status->isHidden());
        QCOMPARE(status->toolTip(), QStringLiteral("On the default output: “Room Amp & Speakers” is not connected"));
        QCOMPARE(Items(f->Ui().MainMenuPlaybackSoundOutput),
                 (QStringList{"System default", "Built-in Audio Analog Stereo",
                              "Room Amp && Speakers (not connected) [x]"}));
        QCOMPARE(outputs->Chosen(), Amplifier.Name);

        PlugFromAnotherThread(*outputs, {Speakers, Amplifier});
        QTRY_COMPARE(status->toolTip(), QStringLiteral("Sound back on “Room Amp & Speakers”"));
        QVERIFY(!status->isHidden());
        QCOMPARE(Items(f->Ui().MainMenuPlaybackSoundOutput),
                 (QStringList{"System default", "Built-in Audio Analog Stereo", "Room Amp && Speakers [x]"}));

        f->Ui().MainMenuLanguageJapanese->trigger();
        PlugFromAnotherThread(*outputs, {Speakers});
        QTRY_COMPARE(status->toolTip(), QStringLiteral("既定の出力で再生中:「Room Amp & Speakers」が未接続です"));
        QVERIFY(status->text().size() <= status->toolTip().size());

        // No server at all: nothing is heard, whatever was chosen, and the status says that.
        PlugFromAnotherThread(*outputs, {}, false);
        QTRY_COMPARE(status->toolTip(), QStringLiteral("サウンドサーバーが応答しません。音は出ません"));
        Item(f->Ui().MainMenuPlaybackSoundOutput, QString())->trigger();
        QCOMPARE(status->toolTip(), QStringLiteral("サウンドサーバーが応答しません。音は出ません"));
        PlugFromAnotherThread(*outputs, {Speakers});
        QTRY_VERIFY(status->isHidden());
    }
};

QTEST_MAIN(TestSoundOutputMenu)
#include "test_sound_output_menu.moc"
