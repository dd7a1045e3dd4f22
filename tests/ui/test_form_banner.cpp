#include <QDesktopServices>
#include <QtTest>

#include "FormFixture.h"
#include "TAdFeed.h"

namespace
{
// Hands out a fixed feed, or fails.
class FakeDownloader : public IFeedDownloader
{
public:
    explicit FakeDownloader(std::optional<QStringList> lines, QString *requested)
        : lines(std::move(lines)), requested(requested)
    {
    }
    std::optional<QStringList> Download(const QString &url) override
    {
        *requested = url;
        return lines;
    }
    std::optional<QStringList> lines;
    QString *requested;
};

struct BannerForm
{
    ProgramFolder folder;
    TFakeSpeechVoice::TRecord voice;
    QString requested;
    std::unique_ptr<TForm1> form;

    explicit BannerForm(std::optional<QStringList> feed)
    {
        TForm1::Services services;
        services.programFolder = folder.dir.path();
        services.voiceFactory = [this] { return std::make_unique<TFakeSpeechVoice>(voice); };
        services.feedDownloader = std::make_unique<FakeDownloader>(std::move(feed), &requested);
        form = std::make_unique<TForm1>(std::move(services));
        form->show();
    }
    TForm1 *operator->() const { return form.get(); }
    QString Text() const { return form->RichEditAdsText->toPlainText(); }
};
}  // namespace

class TestFormBanner : public QObject
{
    Q_OBJECT

public slots:
    void open(const QUrl &url) { opened << url.toString(); }

private:
    QStringList opened;

private slots:
    void initTestCase()
    {
        for (const char *scheme : {"http", "https", "javascript", "file", "example.com", "ftp"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    void init()
    {
        opened.clear();
        qputenv("LC_ALL", "en_US.UTF-8");
    }
    void cleanup() { qunsetenv("LC_ALL"); }

    void oneLineIsShownAndKeptOnEveryTick()
    {
        BannerForm f(QStringList{"  Spring sale ,  https://shop.example/sale  "});
        QCOMPARE(f.requested, TAdFeed::FeedUrl("en"));
        QCOMPARE(f.Text(), QString("Spring sale"));
        QCOMPARE(f->RichEditAdsText->toolTip(), QString("Spring sale"));
        QCOMPARE(f->AdLink(), QString("https://shop.example/sale"));
        QVERIFY(f->AdsTimer->isActive());
        for (int i = 0; i < 5; ++i) {
            f->AdsTimerTimer();
            QCOMPARE(f.Text(), QString("Spring sale"));
        }
    }

    void clicksOpenOnlyWebLinks_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "Text,https://a.example/" << true;
        QTest::newRow("capital HTTPS") << "Text,HTTPS://A.EXAMPLE/" << true;
        QTest::newRow("http") << "Text,http://a.example/" << true;
        QTest::newRow("comma last") << "Only text," << false;
        QTest::newRow("javascript") << "Text,javascript:alert(1)" << false;
        QTest::newRow("file") << "Text,file:///etc/passwd" << false;
        QTest::newRow("bare host") << "Text,example.com" << false;
        QTest::newRow("ftp") << "Text,ftp://a.example/" << false;
    }
    void clicksOpenOnlyWebLinks()
    {
        QFETCH(QString, line);
        QFETCH(bool, opens);
        BannerForm f(QStringList{line});
        QTest::mouseClick(f->RichEditAdsText->viewport(), Qt::LeftButton);
        QCOMPARE(opened.size(), opens ? 1 : 0);
        if (opens)
            QCOMPARE(QUrl(opened.first()), QUrl(f->AdLink()));
    }

    void markupIsShownLiterally()
    {
        BannerForm f(QStringList{"<b>bold</b> <a href='x'>link</a> <img src='y'>,https://a.example/"});
        QCOMPARE(f.Text(), QString("<b>bold</b> <a href='x'>link</a> <img src='y'>"));
    }

    void hoverTurnsRedAndBackToBlue()
    {
        BannerForm f(QStringList{"a,https://a.example/"});
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(f->RichEditAdsText, &enter);
        QCOMPARE(f->RichEditAdsText->palette().color(QPalette::Text), QColor(255, 0, 0));
        f->AdsTimerTimer();
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(f->RichEditAdsText, &leave);
        QCOMPARE(f->RichEditAdsText->palette().color(QPalette::Text), QColor(0, 0, 255));
        QVERIFY(f->RichEditAdsText->font().underline());
    }

    void failedDownloadShowsTheBuiltInEntryForTheRun()
    {
        BannerForm f(std::nullopt);
        const TAdItem entry = TAdFeed::BuiltInEntry("en");
        QCOMPARE(f.Text(), entry.Title);
        QCOMPARE(f->AdLink(), entry.Link);
        QVERIFY(!f->AdsTimer->isActive());
        QVERIFY(f->AdLines() == nullptr);
        f->MainMenuLanguageJapanese->trigger();  // a language switch changes nothing here
        QCOMPARE(f.Text(), entry.Title);
        QTest::mouseClick(f->RichEditAdsText->viewport(), Qt::LeftButton);
        QCOMPARE(opened, QStringList{entry.Link});
    }

    void lineWithoutCommaLeavesTheInitialText()
    {
        BannerForm f(QStringList{"no comma here"});
        QCOMPARE(f.Text(), QString("RichEditAdsText"));
        QCOMPARE(f->AdLink(), QString());
        QVERIFY(f->AdsTimer->isActive());
    }
};

QTEST_MAIN(TestFormBanner)
#include "test_form_banner.moc"
