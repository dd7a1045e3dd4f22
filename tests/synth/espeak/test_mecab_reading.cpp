/*
 * Compares readings with exact expected strings, then checks when and how often the dictionary is
 * loaded. Each row of readsAnnouncements_data runs through readsAnnouncements with a new
 * TMecabReading, so rows cannot affect one another. The later tests control the object's life
 * themselves: one object for several texts, a folder without a dictionary, a dictionary that
 * appears late, and one object shared by threads.
 */
#include <QtTest>

#include <QFile>
#include <QTemporaryDir>

#include <thread>
#include <vector>

#include "synth/espeak/TMecabReading.h"

// MeCab readings with the installed IPA dictionary: what espeak-ng's Japanese voice is
// given to read instead of the written text.
class TestMecabReading : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // When initTestCase fails, Qt Test skips the other tests, so a missing dictionary gives
        // this one message instead of a mismatch in nearly every row.
        QVERIFY2(QFile::exists(TMecabReading::DefaultDictionary() + QStringLiteral("/sys.dic")),
                 "mecab-ipadic-utf8 is missing: run scripts/install-deps.sh");
    }

    void readsAnnouncements_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reading");

        // The kanji numeral is read as part of the text, so no spaces appear, unlike the digits in
        // later rows.
        QTest::newRow("kanji and a counter")
            << QStringLiteral("残り五分です。") << QStringLiteral("ノコリゴフンデス。");
        QTest::newRow("particle は said ワ")
            << QStringLiteral("次はプレゼンテーションです") << QStringLiteral("ツギワプレゼンテーションデス");
        QTest::newRow("particle へ said エ")
            << QStringLiteral("会議室へ移動してください。") << QStringLiteral("カイギシツエイドーシテクダサイ。");
        QTest::newRow("particle を said オ")
            << QStringLiteral("試験を開始します。") << QStringLiteral("シケンオカイシシマス。");
        // The expected text has トーキョー, not the spelled-out トウキョウ, and ドーゾ for どうぞ.
        QTest::newRow("long vowels as said")
            << QStringLiteral("東京駅へどうぞ") << QStringLiteral("トーキョーエキエドーゾ");
        QTest::newRow("long vowels of an adjective")
            << QStringLiteral("通路は格好いい") << QStringLiteral("ツーロワカッコーイー");
        QTest::newRow("ASCII digits spaced")
            << QStringLiteral("休憩は15分です") << QStringLiteral("キューケイワ 15 フンデス");
        QTest::newRow("full-width digits folded and spaced")
            << QStringLiteral("残り時間はあと１５分です！") << QStringLiteral("ノコリジカンワアト 15 フンデス!");
        // Each number gets a space on both sides, also between two counters: 1 ジ 30 フン.
        QTest::newRow("full-width digits, three numbers")
            << QStringLiteral("午後１時３０分から第２時限") << QStringLiteral("ゴゴ 1 ジ 30 フンカラダイ 2 ジゲン");
        // No space is added at the start of the text or after 。, and the hyphen keeps Wi-Fi one
        // word.
        QTest::newRow("Latin words spaced, punctuation not")
            << QStringLiteral("CBT方式の試験です。Wi-Fiを切ってください。")
            << QStringLiteral("CBT ホーシキノシケンデス。Wi-Fi オキッテクダサイ。");
        QTest::newRow("Latin word and !") << QStringLiteral("準備ができたらStartを押してください！")
                                          << QStringLiteral("ジュンビガデキタラ Start オオシテクダサイ!");
        QTest::newRow("full-width Latin folded")
            << QStringLiteral("ＷｉＦｉは使えません？") << QStringLiteral("WiFi ワツカエマセン?");
        QTest::newRow("half-width katakana folded")
            << QStringLiteral("ｺｰﾋｰを3杯") << QStringLiteral("コーヒーオ 3 ハイ");
        // The leading space and the double space must come through unchanged, with no third one
        // put before the 5.
        QTest::newRow("spaces between words kept, none added")
            << QStringLiteral(" 残り  5 分、") << QStringLiteral(" ノコリ  5 フン、");
        // Here the Latin letter belongs to a word that has a reading, so T becomes ティー instead of
        // being kept and spaced like Start.
        QTest::newRow("katakana mixed with Latin read")
            << QStringLiteral("Tシャツを着て") << QStringLiteral("ティーシャツオキテ");
        // Only the unknown word stays as written; the rest of the text is still read.
        QTest::newRow("word without a reading kept") << QStringLiteral("ゔぁの時間") << QStringLiteral("ゔぁノジカン");
        QTest::newRow("only Latin") << QStringLiteral("Break time, 10 min.") << QStringLiteral("Break time, 10 min.");
        // A null QString equals an empty one, so either result passes.
        QTest::newRow("empty") << QString() << QString();
    }

    void readsAnnouncements()
    {
        QFETCH(QString, text);
        QFETCH(QString, reading);
        TMecabReading mecab;
        QCOMPARE(mecab.Reading(text), reading);
    }

    // The same object reads one text after another without carrying anything over.
    void readsTextsInTurn()
    {
        TMecabReading mecab;
        QCOMPARE(mecab.Reading(QStringLiteral("残り五分です。")), QStringLiteral("ノコリゴフンデス。"));
        QCOMPARE(mecab.Reading(QStringLiteral("Stop")), QStringLiteral("Stop"));
        QCOMPARE(mecab.Reading(QStringLiteral("終了です")), QStringLiteral("シューリョーデス"));
    }

    void withoutDictionaryTextIsOnlyFoldedAndSpaced()
    {
        QTemporaryDir empty;
        TMecabReading mecab(empty.path());
        // Set after construction and before the first reading, because that reading is expected to
        // give the warning. The test fails if the warning never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^MeCab: no dictionary in ")));
        QCOMPARE(mecab.Reading(QStringLiteral("残り五分です。")), QStringLiteral("残り五分です。"));
        QVERIFY(!mecab.Load());
        // The ignored message covers one warning only, so a second would show in the test's
        // output.
        QCOMPARE(mecab.Reading(QStringLiteral("試験を開始します。")),
                 QStringLiteral("試験を開始します。"));  // no second warning
        // Still folded and spaced, so that espeak-ng hears the number.
        QCOMPARE(mecab.Reading(QStringLiteral("残り１５分！")), QStringLiteral("残り 15 分!"));
    }

    // The dictionary is looked for at the first reading, not when the object is made: a
    // dictionary that appears after construction is used.
    void dictionaryLoadsOnFirstUse()
    {
        // Declared before mecab, so the folder and the link in it outlast the object that reads
        // through them.
        QTemporaryDir folder;
        const QString dictionary = folder.filePath(QStringLiteral("dic"));
        TMecabReading mecab(dictionary);
        QVERIFY(QFile::link(TMecabReading::DefaultDictionary(), dictionary));
        QCOMPARE(mecab.Reading(QStringLiteral("残り")), QStringLiteral("ノコリ"));
    }

    // Threads that all make the first call at once load the dictionary once and each get
    // their reading.
    void firstUseFromSeveralThreads()
    {
        TMecabReading mecab;
        // Sized before the threads start, so the elements never move and each thread writes only
        // its own, without a lock.
        std::vector<QString> readings(4);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < readings.size(); ++i)
            threads.emplace_back(
                [&mecab, &readings, i] { readings[i] = mecab.Reading(QStringLiteral("残り五分です。")); });
        // All threads are joined before the comparisons, since a failed QCOMPARE returns at once
        // and destroying a joinable std::thread ends the process.
        for (auto &thread : threads)
            thread.join();
        for (const QString &reading : readings)
            QCOMPARE(reading, QStringLiteral("ノコリゴフンデス。"));
    }
};

// Runs with a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestMecabReading)
#include "test_mecab_reading.moc"
