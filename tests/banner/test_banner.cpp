// The banner's rules: what it shows after start-up, the turn to other entries of the
// feed, and which link a click opens.
#include <QtTest>

#include "banner/TBanner.h"
#include "banner/TFeedDownloader.h"

namespace {
// Hands out a fixed feed, or fails, and notes the address asked for.
class FakeDownloader : public IFeedDownloader
{
public:
    explicit FakeDownloader(std::optional<QStringList> lines)
        : lines(std::move(lines))
    {}
    std::optional<QStringList> Download(const QString &url) override
    {
        requested << url;
        return lines;
    }
    std::optional<QStringList> lines;
    QStringList requested;
};

using Feed = std::optional<QStringList>;
}  // namespace

Q_DECLARE_METATYPE(Feed)

class TestBanner : public QObject
{
    Q_OBJECT

private slots:
    // Start-up: the feed's entry (a random line; here the only one), or the language's
    // built-in entry for the whole run when there is no feed. A feed's entries turn, even
    // when the first line picked is no entry.
    void startShowsTheFeedOrTheBuiltInEntry_data()
    {
        QTest::addColumn<bool>("downloader");
        QTest::addColumn<Feed>("feed");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("rotates");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("title");  // empty: the built-in entry's
        QTest::addColumn<QString>("link");

        QTest::newRow("no downloader") << false << Feed() << "en" << false << true << ""
                                       << "";
        QTest::newRow("download failed, ja") << true << Feed() << "ja" << false << true << ""
                                             << "";
        QTest::newRow("download failed, en") << true << Feed() << "en" << false << true << ""
                                             << "";
        QTest::newRow("one line, trimmed") << true << Feed(QStringList{"  Spring sale ,  https://shop.example/sale \t"})
                                           << "en" << true << true << "Spring sale"
                                           << "https://shop.example/sale";
        QTest::newRow("comma in the link")
            << true << Feed(QStringList{"a,https://x.example/?q=1,2"}) << "ja" << true << true << "a"
            << "https://x.example/?q=1,2";
        QTest::newRow("no link") << true << Feed(QStringList{"Only text,"}) << "en" << true << true << "Only text"
                                 << "";
        QTest::newRow("line without comma") << true << Feed(QStringList{"no comma here"}) << "en" << true << false << ""
                                            << "";
        QTest::newRow("empty feed") << true << Feed(QStringList{}) << "en" << true << false << ""
                                    << "";
    }
    void startShowsTheFeedOrTheBuiltInEntry()
    {
        QFETCH(bool, downloader);
        QFETCH(Feed, feed);
        QFETCH(QString, lang);
        QFETCH(bool, rotates);
        QFETCH(bool, shown);
        QFETCH(QString, title);
        QFETCH(QString, link);

        FakeDownloader fake(feed);
        TBanner banner(1);
        banner.Start(downloader ? &fake : nullptr, lang);
        QCOMPARE(fake.requested, downloader ? QStringList{TAdFeed::FeedUrl(lang)} : QStringList());
        QCOMPARE(banner.Rotates(), rotates);
        QCOMPARE(banner.Lines() != nullptr, rotates);
        QCOMPARE(banner.Shown().has_value(), shown);
        if (!rotates) {
            title = TAdFeed::BuiltInEntry(lang).Title;
            link = TAdFeed::BuiltInEntry(lang).Link;
        }
        if (shown)
            QCOMPARE(banner.Shown()->Title, title);
        QCOMPARE(banner.Link(), link);
        // Without a feed, nothing turns: the built-in entry stays.
        QCOMPARE(banner.ShowRandom(), rotates && shown);
        QCOMPARE(banner.Link(), link);
    }

    // Every line of the feed comes up in turn, and only those; a line that is no entry
    // leaves the entry before it.
    void entriesTurnThroughTheFeed()
    {
        FakeDownloader fake(QStringList{"a,https://a.example/", "b,https://b.example/", "no entry", "c,"});
        TBanner banner(7);
        banner.Start(&fake, "en");
        QSet<QString> seen;
        int kept = 0;
        for (int i = 0; i < 400; ++i) {
            const QString before = banner.Shown() ? banner.Shown()->Title : QString();
            if (!banner.ShowRandom()) {
                ++kept;
                QCOMPARE(banner.Shown() ? banner.Shown()->Title : QString(), before);
            }
            if (banner.Shown())
                seen << banner.Shown()->Title;
        }
        QCOMPARE(seen, (QSet<QString>{"a", "b", "c"}));
        QVERIFY(kept > 0);
    }

    // A click opens the shown link only when it is a web address.
    void clickOpensOnlyWebLinks_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "Text,https://a.example/" << true;
        QTest::newRow("capital HTTPS") << "Text,HTTPS://A.EXAMPLE/" << true;
        QTest::newRow("http") << "Text,http://a.example/" << true;
        QTest::newRow("no link") << "Only text," << false;
        QTest::newRow("javascript") << "Text,javascript:alert(1)" << false;
        QTest::newRow("file") << "Text,file:///etc/passwd" << false;
        QTest::newRow("bare host") << "Text,example.com" << false;
        QTest::newRow("ftp") << "Text,ftp://a.example/" << false;
        QTest::newRow("scheme only") << "Text,https:" << false;
    }
    void clickOpensOnlyWebLinks()
    {
        QFETCH(QString, line);
        QFETCH(bool, opens);
        FakeDownloader fake(QStringList{line});
        TBanner banner(1);
        banner.Start(&fake, "en");
        QCOMPARE(banner.ClickLink(), opens ? banner.Link() : QString());
        QVERIFY(!opens || !banner.ClickLink().isEmpty());
    }

    void nothingShownOpensNothing()
    {
        TBanner banner(1);
        QVERIFY(!banner.Shown());
        QCOMPARE(banner.ClickLink(), QString());
        FakeDownloader fake(QStringList{"no comma"});
        banner.Start(&fake, "en");
        QCOMPARE(banner.ClickLink(), QString());
    }
};

QTEST_GUILESS_MAIN(TestBanner)
#include "test_banner.moc"
