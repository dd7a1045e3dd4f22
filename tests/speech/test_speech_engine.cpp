/*
 * Drives the speech engine through its life, from before Initialize to after Shutdown, and checks
 * both its answers and the exact calls that reach the voice. Each test builds an engine from a
 * factory whose fake voice reports into a record held by the fixture, and the same record scripts
 * the fake's replies. Tests therefore set a reply before the call under test and compare the call
 * list afterwards. A separate table checks the arithmetic that turns a rate into a length.
 */
#include <QtTest>

#include "TFakeSpeechVoice.h"
#include "speech/TSpeechEngine.h"
#include "speech/TSpeechRange.h"

// The rules TSpeechEngine keeps around the synthesiser, checked against a fake voice
// that records every call.
class TestSpeechEngine : public QObject
{
    Q_OBJECT

private:
    // Kept in the fixture rather than in the voice, so that calls and destructions can still be
    // read once the engine has destroyed the voice.
    TFakeSpeechVoice::TRecord record;
    int factoryCalls = 0;

    // The returned function captures this, so an engine must not outlive the fixture; the tests
    // keep theirs as locals. With givesVoice false it returns null, which makes Initialize fail.
    TSpeechEngine::VoiceFactory Factory(bool givesVoice = true)
    {
        return [this, givesVoice]() -> std::unique_ptr<ISpeechVoice> {
            ++factoryCalls;
            if (!givesVoice)
                return nullptr;
            return std::make_unique<TFakeSpeechVoice>(record);
        };
    }

private slots:
    // Qt Test runs this before every test function and every data row, so call lists and counts
    // start from zero each time.
    void init()
    {
        record = {};
        factoryCalls = 0;
    }

    void speakWithoutVoiceIsRefused_data()
    {
        QTest::addColumn<bool>("initialize");
        QTest::addColumn<bool>("factoryGivesVoice");
        // The factory would give a voice here, so the refusal comes from Initialize not having
        // been called.
        QTest::newRow("before Initialize") << false << true;
        QTest::newRow("after a failed Initialize") << true << false;
    }
    void speakWithoutVoiceIsRefused()
    {
        QFETCH(bool, initialize);
        QFETCH(bool, factoryGivesVoice);
        TSpeechEngine engine(Factory(factoryGivesVoice));
        if (initialize)
            QVERIFY(!engine.Initialize());

        QVERIFY(!engine.Speak(QStringLiteral("hello"), 50, 0));
        QVERIFY(!engine.IsInitialized());
        QVERIFY(record.Calls.isEmpty());
    }

    void speakClampsAndPassesOn_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("volume");
        QTest::addColumn<int>("rate");
        QTest::addColumn<bool>("verdict");
        QTest::addColumn<QStringList>("calls");
        // Builds the expected call list in its required order: volume and rate are set before the
        // text is spoken, so they apply to that text.
        auto calls = [](int volume, int rate, const QString &text) {
            return QStringList{QStringLiteral("SetVolume(%1)").arg(volume), QStringLiteral("SetRate(%1)").arg(rate),
                               QStringLiteral("Speak(%1)").arg(text)};
        };
        QTest::newRow("volume below 0") << "a" << -5 << 0 << true << calls(0, 0, "a");
        QTest::newRow("volume above 100") << "a" << 150 << 0 << true << calls(100, 0, "a");
        QTest::newRow("rate above 10") << "a" << 50 << 11 << true << calls(50, 10, "a");
        QTest::newRow("rate below -10") << "a" << 50 << -11 << true << calls(50, -10, "a");
        QTest::newRow("lowest limits") << "a" << 0 << -10 << true << calls(0, -10, "a");
        QTest::newRow("highest limits") << "a" << 100 << 10 << true << calls(100, 10, "a");
        // The voice's refusal comes back as Speak's result, after all three calls were made.
        QTest::newRow("voice refuses") << "a" << 40 << 3 << false << calls(40, 3, "a");
        // Empty text is not filtered out by the engine; the voice gets it and decides the result.
        QTest::newRow("empty text, accepted") << "" << 40 << 3 << true << calls(40, 3, "");
        QTest::newRow("empty text, refused") << "" << 40 << 3 << false << calls(40, 3, "");
    }
    void speakClampsAndPassesOn()
    {
        QFETCH(QString, text);
        QFETCH(int, volume);
        QFETCH(int, rate);
        QFETCH(bool, verdict);
        QFETCH(QStringList, calls);
        TSpeechEngine engine(Factory());
        QVERIFY(engine.Initialize());
        record.SpeakResult = verdict;

        QCOMPARE(engine.Speak(text, volume, rate), verdict);
        QCOMPARE(record.Calls, calls);
    }

    // The one rate law every synthesiser family follows: 2.5^(-rate/10) times the length
    // at rate 0, the rate clamped first.
    void lengthFactorFollowsTheRate_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<double>("factor");
        QTest::newRow("normal") << 0 << 1.0;
        QTest::newRow("slowest") << -10 << 2.5;
        QTest::newRow("fastest") << 10 << 0.4;
        // 2.5^(-5/10) is 1/sqrt(2.5), about 0.632456; one step slower gives 2.5^(1/10), about
        // 1.095958.
        QTest::newRow("halfway faster") << 5 << 0.632456;
        QTest::newRow("one step slower") << -1 << 1.095958;
        QTest::newRow("above the range: fastest") << 40 << 0.4;
        QTest::newRow("below the range: slowest") << -11 << 2.5;
    }
    void lengthFactorFollowsTheRate()
    {
        QFETCH(int, rate);
        QFETCH(double, factor);
        // The table's factors are rounded to six decimals, hence a tolerance instead of an exact
        // comparison.
        QVERIFY2(qAbs(TSpeechRange::LengthFactor(rate) - factor) < 1e-6,
                 qPrintable(QString::number(TSpeechRange::LengthFactor(rate), 'f', 6)));
    }

    void stopAndIsSpeakingNeedOnlyTheVoice()
    {
        TSpeechEngine engine(Factory());
        engine.Stop();
        QVERIFY(!engine.IsSpeaking());
        QVERIFY(record.Calls.isEmpty());

        QVERIFY(engine.Initialize());
        record.Speaking = true;
        engine.Stop();
        // The fake still says it is speaking after the purge, and the engine must pass that on
        // rather than assume silence after Stop.
        QVERIFY(engine.IsSpeaking());
        QCOMPARE(record.Calls, (QStringList{"Purge()", "IsSpeaking()"}));
    }

    void secondInitializeChangesNothing()
    {
        TSpeechEngine engine(Factory());
        QVERIFY(engine.Initialize());
        QVERIFY(engine.Initialize());
        // The second Initialize succeeds without asking the factory again, and the first voice
        // stays alive.
        QCOMPARE(factoryCalls, 1);
        QCOMPARE(record.Destroyed, 0);
        QVERIFY(engine.Speak(QStringLiteral("a"), 10, 1));
    }

    void shutdownTwiceIsSafe()
    {
        TSpeechEngine engine(Factory());
        QVERIFY(engine.Initialize());
        engine.Shutdown();
        engine.Shutdown();
        // The voice is destroyed by the first Shutdown; the second finds none and must not fail.
        QCOMPARE(record.Destroyed, 1);
        QVERIFY(!engine.IsInitialized());
        QVERIFY(!engine.HasVoice());
        QVERIFY(!engine.Speak(QStringLiteral("a"), 10, 1));
        engine.Stop();
        // Neither Shutdown nor the later Speak and Stop may have reached the voice.
        QVERIFY(record.Calls.isEmpty());
    }

    void setVoice_data()
    {
        QTest::addColumn<bool>("verdict");
        QTest::newRow("voice accepts") << true;
        QTest::newRow("voice refuses") << false;
    }
    void setVoice()
    {
        QFETCH(bool, verdict);
        TSpeechEngine engine(Factory());
        QVERIFY(engine.Initialize());
        record.SetVoiceResult = verdict;

        // A null token is refused by the engine itself, so the call list below holds only the
        // second attempt.
        QVERIFY(!engine.SetVoice(nullptr));
        const TVoiceToken token{QStringLiteral("en-us"), QStringLiteral("English (America)"), QStringLiteral("409")};
        QCOMPARE(engine.SetVoice(&token), verdict);
        QCOMPARE(record.Calls, QStringList{"SetVoice(en-us)"});
    }

    void setVoiceBeforeInitializeIsRefused()
    {
        TSpeechEngine engine(Factory());
        const TVoiceToken token{QStringLiteral("en-us"), QString(), QString()};
        QVERIFY(!engine.SetVoice(&token));
        // SetVoice must not create a voice on demand; the factory stays uncalled until Initialize.
        QCOMPARE(factoryCalls, 0);
    }
};

QTEST_GUILESS_MAIN(TestSpeechEngine)
#include "test_speech_engine.moc"
