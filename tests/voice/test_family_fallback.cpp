// Which family reads a piece that its own failed or hung on: only a family that has
// started, never one that failed on the piece already, so a piece goes round at most once.

#include <QtTest>

#include "TestVoices.h"
#include "voice/TFamilyFallback.h"

using namespace TestVoices;

Q_DECLARE_METATYPE(TVoiceToken)

class TestFamilyFallback : public QObject
{
    Q_OBJECT

private slots:
    // Each row fails the piece's family again and again: the voices it goes to, in order,
    // and "none" once no family is left.
    void handsOnOncePerFamily_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TVoiceToken>("first");
        QTest::addColumn<QStringList>("started");
        QTest::addColumn<QStringList>("expected");

        const QStringList all{TVoiceToken::OpenJTalkFamily, TVoiceToken::FliteFamily, TVoiceToken::EspeakFamily};
        QTest::newRow("Open JTalk to espeak-ng Japanese, and no way back")
            << u"試験を始めます。"_qs << OpenJTalk << all << QStringList{"jpx/ja", "none"};
        QTest::newRow("espeak-ng Japanese to Open JTalk")
            << u"試験を始めます。"_qs << EspeakJa << all << QStringList{OpenJTalk.Id, "none"};
        QTest::newRow("Flite to espeak-ng English")
            << "Five minutes left." << Slt << all << QStringList{"gmw/en-US", "none"};
        QTest::newRow("the family that would read it has not started")
            << u"試験を始めます。"_qs << OpenJTalk << QStringList{TVoiceToken::OpenJTalkFamily} << QStringList{"none"};
        QTest::newRow("no other family reads Russian")
            << u"Осталось пять минут."_qs << EspeakRu << all << QStringList{"none"};
    }

    void handsOnOncePerFamily()
    {
        QFETCH(QString, text);
        QFETCH(TVoiceToken, first);
        QFETCH(QStringList, started);
        QFETCH(QStringList, expected);

        TFamilyFallback fallback;
        fallback.SetVoices(TScriptVoices({OpenJTalk, Slt, EspeakJa, EspeakEn, EspeakRu}),
                           std::set<QString>(started.begin(), started.end()));
        TSpeechQueue::TPiece piece{text, first.Family, first.Id, nullptr, false, {}};
        std::atomic<qint64> held{0};
        QStringList got;
        for (int i = 0; i < expected.size(); ++i) {
            const QString before = piece.Family;
            piece.Audio = std::make_shared<TSpeechQueue::TPieceSamples>(held);
            if (expected[i] != "none")
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the synthesiser \\S+ \"failed\" ; read by"));
            const bool handed = fallback.HandOn(piece, QStringLiteral("failed"));
            QVERIFY(piece.FailedFamilies.back() == before);
            got << (handed ? piece.Voice : QStringLiteral("none"));
            // Handed on, it is rendered again from its start.
            QCOMPARE(piece.Audio == nullptr, handed);
        }
        QCOMPARE(got, expected);
        QCOMPARE(int(piece.FailedFamilies.size()), expected.size());
    }
};

QTEST_GUILESS_MAIN(TestFamilyFallback)
#include "test_family_fallback.moc"
