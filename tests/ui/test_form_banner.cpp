#include <QDesktopServices>
#include <QTextDocument>
#include <QThread>
#include <QtTest>

#include "FormFixture.h"
#include "banner/TAdFeed.h"
#include "core/TEventList.h"

#include <atomic>

namespace {
// Hands out a fixed feed, or fails.
class FakeDownloader : public IFeedDownloader
{
public:
    // No value stands for a failed download; an empty list would be a successful one. The
    // downloader doesn't own `requested`, which must outlive it.
    explicit FakeDownloader(std::optional<QStringList> lines, QString *requested)
        : lines(std::move(lines))
        , requested(requested)
    {}
    std::optional<QStringList> Download(const QString &url) override
    {
        *requested = url;
        // Returns a copy, so a repeated download would get the same feed.
        return lines;
    }
    std::optional<QStringList> lines;
    QString *requested;
};

// Answers only once the test lets it, or gives up when its thread is asked to stop, as
// a download does when the window closes. What it saw stays with the test, which
// outlives the window that owns the downloader.
struct FeedGate
{
    std::atomic<bool> asked{false};
    std::atomic<bool> released{false};
    std::atomic<bool> interrupted{false};
};

class HeldDownloader : public IFeedDownloader
{
public:
    HeldDownloader(FeedGate &gate, QStringList lines)
        : gate(gate)
        , lines(std::move(lines))
    {}
    std::optional<QStringList> Download(const QString &) override
    {
        gate.asked = true;
        while (!gate.released) {
            if (QThread::currentThread()->isInterruptionRequested()) {
                gate.interrupted = true;
                return std::nullopt;
            }
            QThread::msleep(5);
        }
        return lines;
    }

private:
    FeedGate &gate;
    const QStringList lines;
};

struct BannerForm
{
    ProgramFolder folder;
    TFakeSpeechVoice::TRecord voice;
    QString requested;
    std::unique_ptr<TForm1> form;

    explicit BannerForm(std::optional<QStringList> feed)
        : BannerForm(std::make_unique<FakeDownloader>(std::move(feed), &requested))
    {}
    // Shown and started up, but for the feed when `untilFeed` is false.
    explicit BannerForm(std::unique_ptr<IFeedDownloader> downloader, bool untilFeed = true)
    {
        TComposition::Services services;
        services.programFolder = folder.dir.path();
        services.voiceFactory = [this] { return std::make_unique<TFakeSpeechVoice>(voice); };
        services.feedDownloader = std::move(downloader);
        form = TComposition::CreateMainWindow(std::move(services));
        if (untilFeed) {
            FormFixture::ShowStartedUp(*form);
        } else {
            form->show();
            QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        }
    }
    TForm1 *operator->() const { return form.get(); }
    QString Text() const { return form->Ui().RichEditAdsText->toPlainText(); }
};

// The hint as the user reads it: Qt shows hint text that looks like markup as rich text.
QString ShownHint(const QString &hint)
{
    // Plain text is returned untouched, because running it through setHtml would merge its runs of
    // spaces and hide a difference the tests look for.
    if (!Qt::mightBeRichText(hint))
        return hint;
    QTextDocument document;
    document.setHtml(hint);
    return document.toPlainText();
}
}  // namespace

class TestFormBanner : public QObject
{
    Q_OBJECT

public slots:
    // QDesktopServices calls this by the name given to setUrlHandler, so it must remain a slot
    // called "open" that takes a QUrl.
    void open(const QUrl &url) { opened << url.toString(); }

private:
    QStringList opened;

private slots:
    void initTestCase()
    {
        // Schemes the banner must refuse are registered as well: a javascript or ftp link opened
        // by mistake is then counted in `opened` and fails the test, and no desktop program is
        // started.
        for (const char *scheme : {"http", "https", "javascript", "file", "example.com", "ftp"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    void init()
    {
        opened.clear();
        // The expected feed address and built-in entry are the English ones, so the locale is
        // fixed whatever machine runs the test.
        qputenv("LC_ALL", "en_US.UTF-8");
    }
    void cleanup() { qunsetenv("LC_ALL"); }

    void oneLineIsShownAndKeptOnEveryTick()
    {
        BannerForm f(QStringList{"  Spring sale ,  https://shop.example/sale  "});
        QCOMPARE(f.requested, TAdFeed::FeedUrl("en"));
        QCOMPARE(f.Text(), QString("Spring sale"));
        QCOMPARE(ShownHint(f->Ui().RichEditAdsText->toolTip()), QString("Spring sale"));
        QCOMPARE(f->AdLink(), QString("https://shop.example/sale"));
        QVERIFY(f->Ui().AdsTimer->isActive());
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
        QTest::mouseClick(f->Ui().RichEditAdsText->viewport(), Qt::LeftButton);
        QCOMPARE(opened.size(), opens ? 1 : 0);
        if (opens)
            QCOMPARE(QUrl(opened.first()), QUrl(f->AdLink()));
    }

    // Feed text is shown as written, in the box and in its hint: no picture is loaded,
    // no tag is obeyed, no entity is resolved, spaces are kept.
    void markupIsShownLiterally_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("picture from disk") << "Sale <img src=\"/usr/share/icons/hicolor/48x48/apps/x.png\"> today";
        QTest::newRow("bold, italic, font") << "<b>bold</b> <i>it</i> <font color=red>red</font>";
        QTest::newRow("link") << "<a href='https://b.example/'>here</a>";
        QTest::newRow("whole document") << "<html><body><h1>big</h1></body></html>";
        QTest::newRow("entity") << "Tom &amp; Jerry &lt;3";
        QTest::newRow("runs of spaces") << "a    b";
        QTest::newRow("plain") << "Spring sale";
    }
    void markupIsShownLiterally()
    {
        QFETCH(QString, title);
        BannerForm f(QStringList{title + ",https://a.example/"});
        QCOMPARE(f.Text(), title);
        QCOMPARE(ShownHint(f->Ui().RichEditAdsText->toolTip()), title);
        f->AdsTimerTimer();
        QCOMPARE(ShownHint(f->Ui().RichEditAdsText->toolTip()), title);
    }

    // Only a press and a release both on the banner open its link.
    void clickNeedsPressAndReleaseOnTheBanner_data()
    {
        QTest::addColumn<bool>("press");
        QTest::addColumn<QPoint>("releaseAt");  // from the banner's right edge when x < 0
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("opens");
        QTest::newRow("press and release inside") << true << QPoint(20, 10) << Qt::LeftButton << true;
        QTest::newRow("released below the banner") << true << QPoint(20, 500) << Qt::LeftButton << false;
        QTest::newRow("released above, in the window") << true << QPoint(20, -40) << Qt::LeftButton << false;
        QTest::newRow("released right of the banner") << true << QPoint(-1, 10) << Qt::LeftButton << false;
        QTest::newRow("release without a press") << false << QPoint(20, 10) << Qt::LeftButton << false;
        QTest::newRow("right button") << true << QPoint(20, 10) << Qt::RightButton << false;
    }
    void clickNeedsPressAndReleaseOnTheBanner()
    {
        QFETCH(bool, press);
        QFETCH(QPoint, releaseAt);
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, opens);
        BannerForm f(QStringList{"Text,https://a.example/"});
        QWidget *viewport = f->Ui().RichEditAdsText->viewport();
        if (releaseAt.x() < 0)
            releaseAt.setX(viewport->width() + 5);
        if (press)
            QTest::mousePress(viewport, button, {}, QPoint(10, 10));
        QTest::mouseRelease(viewport, button, {}, releaseAt);
        QCOMPARE(opened.size(), opens ? 1 : 0);

        // The next whole click opens, whatever came before.
        opened.clear();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(30, 10));
        QCOMPARE(opened.size(), 1);
    }

    void hoverTurnsRedAndBackToBlue()
    {
        BannerForm f(QStringList{"a,https://a.example/"});
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(f->Ui().RichEditAdsText, &enter);
        QCOMPARE(f->Ui().RichEditAdsText->palette().color(QPalette::Text), QColor(255, 0, 0));
        f->AdsTimerTimer();
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(f->Ui().RichEditAdsText, &leave);
        QCOMPARE(f->Ui().RichEditAdsText->palette().color(QPalette::Text), QColor(0, 0, 255));
        QVERIFY(f->Ui().RichEditAdsText->font().underline());
    }

    void failedDownloadShowsTheBuiltInEntryForTheRun()
    {
        BannerForm f(std::nullopt);
        const TAdItem entry = TAdFeed::BuiltInEntry("en");
        QCOMPARE(f.Text(), entry.Title);
        QCOMPARE(f->AdLink(), entry.Link);
        QVERIFY(!f->Ui().AdsTimer->isActive());
        QVERIFY(f->AdLines() == nullptr);
        f->Ui().MainMenuLanguageJapanese->trigger();  // a language switch changes nothing here
        QCOMPARE(f.Text(), entry.Title);
        QTest::mouseClick(f->Ui().RichEditAdsText->viewport(), Qt::LeftButton);
        QCOMPARE(opened, QStringList{entry.Link});
    }

    // The window is up and usable while the feed is fetched: the built-in entry shows
    // until the feed answers, then the feed's entry, which turns.
    void feedIsFetchedWithoutHoldingTheWindow()
    {
        FeedGate gate;
        BannerForm f(std::make_unique<HeldDownloader>(gate, QStringList{"Spring sale,https://shop.example/sale"}),
                     false);
        QTRY_VERIFY(gate.asked);
        const TAdItem builtIn = TAdFeed::BuiltInEntry("en");
        QCOMPARE(f.Text(), builtIn.Title);
        QCOMPARE(f->AdLink(), builtIn.Link);
        QVERIFY(!f->Ui().AdsTimer->isActive());
        QVERIFY(!f->StartUpDone());
        // The window takes edits meanwhile.
        f->Ui().EditTime->setText("7");
        f->Ui().EditText->setText("meanwhile");
        f->Ui().ButtonAdd->click();
        QCOMPARE(f->Events()->Count(), 1);

        gate.released = true;
        QTRY_VERIFY(f->StartUpDone());
        QCOMPARE(f.Text(), QString("Spring sale"));
        QCOMPARE(f->AdLink(), QString("https://shop.example/sale"));
        QVERIFY(f->Ui().AdsTimer->isActive());
    }

    // Closing the window during the download ends it: nothing waits for the network.
    void closingDuringTheDownloadEndsIt()
    {
        FeedGate gate;
        auto f = std::make_unique<BannerForm>(
            std::make_unique<HeldDownloader>(gate, QStringList{"Never shown,https://a.example/"}), false);
        QTRY_VERIFY(gate.asked);
        f->form->close();
        f.reset();  // waits for the download's thread, which is told to stop
        QVERIFY(gate.interrupted);
    }

    void lineWithoutCommaLeavesTheInitialText()
    {
        BannerForm f(QStringList{"no comma here"});
        QCOMPARE(f.Text(), QString("RichEditAdsText"));
        QCOMPARE(f->AdLink(), QString());
        QVERIFY(f->Ui().AdsTimer->isActive());
    }
};

QTEST_MAIN(TestFormBanner)
#include "test_form_banner.moc"
