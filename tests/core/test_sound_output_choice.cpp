// Where the sound goes: the chosen output while the server has it, the default otherwise.

#include <QtTest>

#include "core/TSoundOutputChoice.h"

Q_DECLARE_METATYPE(TSoundOutputChoice::TWhere)

class TestSoundOutputChoice : public QObject
{
    Q_OBJECT

private slots:
    void whereTheSoundGoes_data()
    {
        using W = TSoundOutputChoice::TWhere;
        const QList<ISoundOutputs::TOutput> both{{"speakers", "Speakers"}, {"hdmi", "HDMI"}};
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QList<ISoundOutputs::TOutput>>("outputs");
        QTest::addColumn<W>("where");
        QTest::addColumn<QString>("target");
        QTest::newRow("nothing chosen") << QString() << both << W::Default << QString();
        QTest::newRow("chosen and there") << "hdmi" << both << W::Chosen << "hdmi";
        QTest::newRow("chosen, unplugged") << "usb" << both << W::DefaultInstead << QString();
        QTest::newRow("no server") << "hdmi" << QList<ISoundOutputs::TOutput>() << W::DefaultInstead << QString();
        QTest::newRow("a description is not a name") << "HDMI" << both << W::DefaultInstead << QString();
    }

    void whereTheSoundGoes()
    {
        QFETCH(QString, chosen);
        QFETCH(QList<ISoundOutputs::TOutput>, outputs);
        QFETCH(TSoundOutputChoice::TWhere, where);
        QFETCH(QString, target);
        TSoundOutputChoice choice;
        choice.SetChosen(chosen);
        choice.SetOutputs(outputs);
        QCOMPARE(choice.Where(), where);
        QCOMPARE(choice.Target(), target);
        QCOMPARE(choice.ChosenOutput() != nullptr, where == TSoundOutputChoice::TWhere::Chosen);
    }
};

QTEST_APPLESS_MAIN(TestSoundOutputChoice)
#include "test_sound_output_choice.moc"
