// The advertisement feed: addresses, built-in entries, settings and the checks a
// downloaded feed has to pass.
#include <QtTest>

#include "banner/TAdFeed.h"

namespace {
// The expected addresses come from the same build macros as the code under test, so these tests
// hold whichever server and ranking link the build sets. Paths beginning with a slash are appended
// to it directly.
const QString BuiltInServer = QString::fromUtf8(VOXTIDE_BUILT_IN_MAKER_SERVER);
const QString BuiltInRanking = QString::fromUtf8(VOXTIDE_BUILT_IN_SHOP_RANKING_LINK);
// Both titles are compared whole, so a change to a built-in title has to be made here as well.
const QString JaTitle = QStringLiteral("[PR] 今爆売れしてるのは何？楽天市場の売れ筋ランキングをチェックしよう！");
const QString EnTitle = QStringLiteral("Check for the latest version of Voxtide.");
constexpr qsizetype MiB = 1024 * 1024;
}  // namespace

// Qt Test pairs a slot with the one of the same name plus _data and runs it once for each row of
// that table. Renaming one without the other breaks the pair, and QFETCH then finds no data.
class TestAdFeed : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every row, also after a failed one. Environment variables belong to the whole
    // process, so a value left set would change the addresses the next row sees.
    void cleanup()
    {
        qunsetenv("VOXTIDE_MAKER_SERVER");
        qunsetenv("VOXTIDE_SHOP_RANKING_LINK");
    }

    void feedUrlAndBuiltInEntry_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("feedPath");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("link");

        QTest::newRow("ja") << "ja"
                            << "/software/ads/voxtide.csv" << JaTitle << BuiltInRanking;
        QTest::newRow("en") << "en"
                            << "/software/ads/voxtide_en.csv" << EnTitle << BuiltInServer + "/voxtide_en/";
        // The language is compared with case: only "ja" gives the Japanese feed and ranking link.
        // The other values tried, "JA" and the empty string, get the English ones.
        QTest::newRow("JA is not ja") << "JA"
                                      << "/software/ads/voxtide_en.csv" << EnTitle << BuiltInServer + "/voxtide_en/";
        QTest::newRow("empty") << ""
                               << "/software/ads/voxtide_en.csv" << EnTitle << BuiltInServer + "/voxtide_en/";
    }
    void feedUrlAndBuiltInEntry()
    {
        QFETCH(QString, lang);
        QFETCH(QString, feedPath);
        QFETCH(QString, title);
        QFETCH(QString, link);

        QCOMPARE(TAdFeed::FeedUrl(lang), BuiltInServer + feedPath);
        const TAdItem entry = TAdFeed::BuiltInEntry(lang);
        QCOMPARE(entry.Title, title);
        QCOMPARE(entry.Link, link);
    }

    void makerServerFromEnvironment_data()
    {
        QTest::addColumn<QByteArray>("env");
        QTest::addColumn<QString>("server");

        QTest::newRow("https") << QByteArray("https://other.test") << "https://other.test";
        // Case is ignored when the scheme is checked, but the address is used as written, with its
        // capitals and port.
        QTest::newRow("upper-case scheme") << QByteArray("HTTPS://Other.test:8443") << "HTTPS://Other.test:8443";
        QTest::newRow("trailing slash dropped") << QByteArray("https://other.test/") << "https://other.test";
        // A refused value is not an error: the built-in server takes its place.
        QTest::newRow("http ignored") << QByteArray("http://other.test") << BuiltInServer;
        QTest::newRow("no scheme ignored") << QByteArray("other.test") << BuiltInServer;
        QTest::newRow("empty ignored") << QByteArray("") << BuiltInServer;
    }
    void makerServerFromEnvironment()
    {
        QFETCH(QByteArray, env);
        QFETCH(QString, server);

        qputenv("VOXTIDE_MAKER_SERVER", env);
        QCOMPARE(TAdFeed::MakerServer(), server);
        QCOMPARE(TAdFeed::FeedUrl("ja"), server + "/software/ads/voxtide.csv");
        QCOMPARE(TAdFeed::FeedUrl("en"), server + "/software/ads/voxtide_en.csv");
        QCOMPARE(TAdFeed::BuiltInEntry("en").Link, server + "/voxtide_en/");
    }

    void shopRankingLinkFromEnvironment()
    {
        // Asked before and after the variable is set, in one process: the link must be read afresh
        // on each call, not kept from the first.
        QCOMPARE(TAdFeed::ShopRankingLink(), BuiltInRanking);
        qputenv("VOXTIDE_SHOP_RANKING_LINK", "https://shop.test/ranking");
        QCOMPARE(TAdFeed::ShopRankingLink(), QStringLiteral("https://shop.test/ranking"));
        QCOMPARE(TAdFeed::BuiltInEntry("ja").Link, QStringLiteral("https://shop.test/ranking"));
    }

    void accept_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("lines");

        // A body that passes every check, so the rows using it with another status can fail on the
        // status alone.
        const QByteArray good("A,https://a.test/\r\nB,https://b.test/\r\n");
        const QStringList goodLines{"A,https://a.test/", "B,https://b.test/"};

        QTest::newRow("200") << 200 << good << true << goodLines;
        QTest::newRow("404 with a feed body") << 404 << good << false << QStringList();
        // Success in general is not enough: the status must be exactly 200.
        QTest::newRow("201") << 201 << good << false << QStringList();
        QTest::newRow("empty body") << 200 << QByteArray() << false << QStringList();

        // The HTML rows have a comma in their first line, so it is the markup that gets them
        // refused and not a missing comma.
        QTest::newRow("<!DOCTYPE") << 200 << QByteArray("<!DOCTYPE html>,x\n") << false << QStringList();
        QTest::newRow("<html later") << 200 << QByteArray("A,x\n<html><body>,y</body>") << false << QStringList();
        QTest::newRow("<HTML") << 200 << QByteArray("A,x\n<HTML>") << false << QStringList();
        // The tag is looked for as "<html" and "<HTML"; a mixed spelling is taken as feed text.
        QTest::newRow("<Html passes") << 200 << QByteArray("<Html>,x") << true << QStringList{"<Html>,x"};

        QTest::newRow("header line is an entry") << 200 << QByteArray("text,link\nA,https://a.test/") << true
                                                 << QStringList{"text,link", "A,https://a.test/"};
        // The literal is split after the mark because a hex escape takes in every hex digit that
        // follows: "\xBFA" would be read as one number.
        QTest::newRow("BOM left out") << 200
                                      << QByteArray("\xEF\xBB\xBF"
                                                    "A,https://a.test/\n")
                                      << true << QStringList{"A,https://a.test/"};
        // Just one mark is removed from the start; the next is decoded as the character U+FEFF and
        // becomes part of the first line.
        QTest::newRow("two BOMs: the second stays")
            << 200
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                          "A,https://a.test/\n")
            << true << QStringList{QChar(0xFEFF) + QStringLiteral("A,https://a.test/")};
        QTest::newRow("BOM later in the body stays")
            << 200
            << QByteArray("A,1\n\xEF\xBB\xBF"
                          "B,2\n")
            << true << QStringList{"A,1", QChar(0xFEFF) + QStringLiteral("B,2")};
        QTest::newRow("UTF-8 text") << 200 << QByteArray("\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88,https://a.test/") << true
                                    << QStringList{QStringLiteral("テスト,https://a.test/")};
        // 0x83 can only continue a UTF-8 sequence, never begin one. The comma is there, so the
        // encoding alone decides.
        QTest::newRow("Shift_JIS refused")
            << 200 << QByteArray("\x83\x65\x83\x58\x83\x67,https://a.test/\n") << false << QStringList();
        // 0xE3 announces three bytes and only two are there. Text that simply stops inside a
        // character has to count as invalid too.
        QTest::newRow("cut UTF-8 sequence at the end") << 200 << QByteArray("A,x\xE3\x83") << false << QStringList();
        // 0xC0 0xAF spells "/" (0x2F) in two bytes; UTF-8 allows only the shortest form.
        QTest::newRow("overlong encoding") << 200 << QByteArray("A,\xC0\xAF") << false << QStringList();

        QTest::newRow("first line without comma")
            << 200 << QByteArray("Title only\nB,https://b.test/") << false << QStringList();
        // The comma check ends the first line at LF only, while the split into lines also breaks
        // at CR. With no LF the comma after "B" counts, so the feed passes although its first
        // line, "Title only", is no entry for ParseLine.
        QTest::newRow("CR breaks: first line is the whole text")
            << 200 << QByteArray("Title only\rB,https://b.test/\r") << true
            << QStringList{"Title only", "B,https://b.test/"};
        QTest::newRow("mixed breaks") << 200 << QByteArray("A,1\r\nB,2\nC,3\rD,4") << true
                                      << QStringList{"A,1", "B,2", "C,3", "D,4"};
        QTest::newRow("final LF gives no empty line") << 200 << QByteArray("A,1\n") << true << QStringList{"A,1"};
        QTest::newRow("final CR gives no empty line") << 200 << QByteArray("A,1\r") << true << QStringList{"A,1"};
        // Blank lines inside the feed stay in the list, so whoever picks a line must expect one
        // that ParseLine refuses.
        QTest::newRow("blank middle line kept")
            << 200 << QByteArray("A,1\n\nB,2\n") << true << QStringList{"A,1", "", "B,2"};
        QTest::newRow("blank CR LF middle line kept")
            << 200 << QByteArray("A,1\r\n\r\nB,2\r\n") << true << QStringList{"A,1", "", "B,2"};

        // One line of 1,048,576 bytes with its comma in front: it passes the comma check, and the
        // limit itself is still allowed.
        QByteArray oneMiB(MiB, 'x');
        oneMiB[0] = ',';
        QTest::newRow("exactly 1 MiB") << 200 << oneMiB << true << QStringList{QString::fromLatin1(oneMiB)};
        // One byte more with the comma still in place, so only the size can refuse it.
        QTest::newRow("1 MiB + 1") << 200 << oneMiB + "x" << false << QStringList();
    }
    void accept()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, accepted);
        QFETCH(QStringList, lines);

        const std::optional<QStringList> result = TAdFeed::Accept(status, body);
        QCOMPARE(result.has_value(), accepted);
        // A refused body gives no list at all, so the empty list in those rows is never compared.
        if (result)
            QCOMPARE(*result, lines);
    }

    void parseLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("link");

        QTest::newRow("plain") << "Title,https://a.test/" << true << "Title"
                               << "https://a.test/";
        // The CR at the end is trimmed along with spaces and tabs.
        QTest::newRow("spaces and tabs trimmed") << " \tNew version \t,\t https://a.test/ \r" << true << "New version"
                                                 << "https://a.test/";
        // Only the first comma separates title and link.
        QTest::newRow("commas stay in the link") << "T,https://a.test/?q=1,2,3" << true << "T"
                                                 << "https://a.test/?q=1,2,3";
        QTest::newRow("empty title") << ",https://a.test/" << true << ""
                                     << "https://a.test/";
        QTest::newRow("empty link") << "T," << true << "T"
                                    << "";
        // U+3000 is not trimmed, although QString::trimmed() would remove it; the trimming must
        // stay limited to its own set of characters.
        QTest::newRow("ideographic space kept")
            << QStringLiteral("\u3000T,L\u3000") << true << QStringLiteral("\u3000T") << QStringLiteral("L\u3000");
        QTest::newRow("no comma") << "Title only" << false << ""
                                  << "";
        QTest::newRow("empty line") << "" << false << ""
                                    << "";
    }
    void parseLine()
    {
        QFETCH(QString, line);
        QFETCH(bool, parsed);
        QFETCH(QString, title);
        QFETCH(QString, link);

        const std::optional<TAdItem> item = TAdFeed::ParseLine(line);
        QCOMPARE(item.has_value(), parsed);
        if (item) {
            QCOMPARE(item->Title, title);
            QCOMPARE(item->Link, link);
        }
    }

    // The byte order mark must not end up in the first title.
    void bomNotInFirstTitle()
    {
        const auto lines = TAdFeed::Accept(200, QByteArray("\xEF\xBB\xBF"
                                                           "First,https://a.test/\r\n"));
        // QVERIFY leaves the function on failure, so the list is not touched when Accept refused
        // the body.
        QVERIFY(lines);
        const auto item = TAdFeed::ParseLine(lines->first());
        QVERIFY(item);
        QCOMPARE(item->Title, QStringLiteral("First"));
    }
};

// Starts a QCoreApplication without a GUI, so no display is needed.
QTEST_GUILESS_MAIN(TestAdFeed)
#include "test_ad_feed.moc"
