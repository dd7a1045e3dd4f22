// Runs that begin at a time, and runs cut off and continued: Start from, the record kept
// beside the list file while a run goes, and the offer to continue it at the next start.
#include <QInputDialog>
#include <QtTest>

#include "FormFixture.h"
#include "TestFiles.h"
#include "core/TEventList.h"
#include "core/TPlaybackEngine.h"
#include "core/TimeText.h"
#include "files/TRunRecord.h"
#include "ui/playback/TAddTimeDialog.h"
#include "ui/playback/TRunOffer.h"

namespace {
const QByteArray List = "\xEF\xBB\xBF"
                        "Enabled,TimeSec,Text,Volume,Rate\r\n"
                        "1,20,twenty,100,0\r\n"
                        "1,50,fifty,100,0\r\n"
                        "1,90,ninety,100,0\r\n";

// The fingerprint of List, as the window reads it.
QString ListFingerprint()
{
    TEventList list;
    for (int time : {20, 50, 90}) {
        auto item = std::make_unique<TEventItem>();
        item->TimeSec = time;
        item->Text = time == 20 ? "twenty" : time == 50 ? "fifty" : "ninety";
        list.Append(std::move(item));
    }
    return TRunRecord::Fingerprint(list);
}

// A program folder holding List as the default file and, when given, `record` beside it.
std::shared_ptr<ProgramFolder> FolderWith(const QByteArray &record)
{
    auto folder = std::make_shared<ProgramFolder>();
    if (!WriteBytes(folder->DefaultFile(), List))
        qFatal("cannot write the list");
    if (!record.isNull() && !WriteBytes(TRunRecord::PathFor(folder->DefaultFile()), record))
        qFatal("cannot write the record");
    return folder;
}

QByteArray Record(qint32 reached, qint64 zeroSecondsAgo, const QString &fingerprint = ListFingerprint())
{
    TRunRecord record;
    record.ReachedSec = reached;
    record.ZeroUtc = QDateTime::currentDateTimeUtc().addSecs(-zeroSecondsAgo);
    record.ListFingerprint = fingerprint;
    return record.ToBytes();
}

// A record of this list's run that reached `reached`, its clock zero `zeroAgo` seconds
// before `now`.
TRunRecord RecordOf(qint32 reached, qint64 zeroAgo, const QDateTime &now)
{
    TRunRecord record;
    record.ReachedSec = reached;
    record.ZeroUtc = now.addSecs(-zeroAgo);
    record.ListFingerprint = ListFingerprint();
    return record;
}

TRunOffer *Offer(FormFixture &f)
{
    return f->findChild<TRunOffer *>();
}

QStringList FiredTexts(FormFixture &f)
{
    QStringList fired;
    for (int i = 0; i < f->Events()->Count(); ++i) {
        if (f->Events()->At(i).Fired)
            fired << f->Events()->At(i).Text;
    }
    return fired;
}

// Types `text` into the next Start from dialog and says whether its OK button took it;
// accepts it when it did, else cancels.
void AnswerStartFrom(const QString &text, bool *okEnabled)
{
    QTimer::singleShot(0, [text, okEnabled] {
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QString("StartFromDialog"));
        dialog->setTextValue(text);
        *okEnabled = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->isEnabled();
        if (*okEnabled)
            dialog->accept();
        else
            dialog->reject();
    });
}
}  // namespace

class TestFormContinue : public QObject
{
    Q_OBJECT

private slots:
    void startFromATimeAsksAndStarts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("clock");
        QTest::addColumn<QStringList>("fired");
        QTest::newRow("seconds") << "30" << true << 30 << QStringList{"twenty"};
        QTest::newRow("minutes and seconds") << "0:50" << true << 50 << QStringList{"twenty", "fifty"};
        QTest::newRow("not a time") << "1:60" << false << 0 << QStringList{};
        QTest::newRow("at the last announcement") << "1:30" << true << 90 << QStringList{"twenty", "fifty", "ninety"};
        QTest::newRow("after the last announcement") << "91" << false << 0 << QStringList{};
        QTest::newRow("past 99:59:59") << "6000:00" << false << 0 << QStringList{};
    }
    void startFromATimeAsksAndStarts()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(int, clock);
        QFETCH(QStringList, fired);
        FormFixture f({}, true, FolderWith(QByteArray()));
        QVERIFY(f->Ui().MainMenuPlaybackStartFrom->isEnabled());
        bool okEnabled = false;
        AnswerStartFrom(typed, &okEnabled);
        f->Ui().MainMenuPlaybackStartFrom->trigger();
        QCOMPARE(okEnabled, accepted);
        QCOMPARE(f->Playback()->PlayState(), accepted ? psPlaying : psStopped);
        QCOMPARE(f->Playback()->ElapsedSec(), clock);
        QCOMPARE(f->Ui().LabelTime->text(), TimeText::FormatMinSec(clock));
        QCOMPARE(FiredTexts(f), fired);
        // From the stopped state only.
        QCOMPARE(f->Ui().MainMenuPlaybackStartFrom->isEnabled(), !accepted);
        if (accepted) {
            f.Tick();
            QCOMPARE(f->Playback()->ElapsedSec(), clock + 1);
            QVERIFY(f.voice.Calls.filter("Speak(").isEmpty());
        }
    }

    // A record of this list is offered beside the window, which stays usable; a damaged
    // record or one of another list is ignored with a log line.
    void recordIsOfferedOnlyForThisList_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QString>("logged");
        QTest::newRow("this list") << Record(40, 70) << true << QString();
        QTest::newRow("no record") << QByteArray() << false << QString();
        QTest::newRow("another list") << Record(40, 100, QString(64, u'0')) << false << "of another list";
        QTest::newRow("damaged") << QByteArray("{\"voxtideRun\":1,") << false << "damaged";
    }
    void recordIsOfferedOnlyForThisList()
    {
        QFETCH(QByteArray, record);
        QFETCH(bool, offered);
        QFETCH(QString, logged);
        if (!logged.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("run record .* is ignored: .*" + logged));
        FormFixture f({}, true, FolderWith(record.isEmpty() ? QByteArray() : record));
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(Offer(f) != nullptr, offered);
        QCOMPARE(f->Playback()->PlayState(), psStopped);
        if (!offered)
            return;
        QVERIFY(Offer(f)->isVisible());
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(Offer(f)->text().contains("0:40"));
        QVERIFY(Offer(f)->PassedButton());
        // Read by a screen reader: the offer and its icon have names.
        QVERIFY(!Offer(f)->accessibleName().isEmpty());
        int icons = 0;
        for (const QLabel *label : Offer(f)->findChildren<QLabel *>()) {
            if (label->pixmap().isNull())
                continue;
            ++icons;
            QVERIFY2(!label->accessibleName().isEmpty(), qPrintable(label->objectName()));
        }
        QCOMPARE(icons, 1);
        // The window is not in the offer's way: a row can be edited meanwhile.
        QVERIFY(f->Ui().GroupBoxEventEdit->isEnabled());
    }

    // Each answer to the offer, and what becomes of the record.
    void offerAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("clockFrom");  // -1: no run
        QTest::addColumn<int>("clockTo");
        QTest::addColumn<bool>("recordKept");
        QTest::addColumn<QStringList>("fired");
        QTest::newRow("at the second reached") << "RunOfferReached" << 40 << 40 << true << QStringList{"twenty"};
        QTest::newRow("at the time passed") << "RunOfferPassed" << 70 << 73 << true << QStringList{"twenty", "fifty"};
        QTest::newRow("discard") << "RunOfferDiscard" << -1 << -1 << false << QStringList{};
        QTest::newRow("not now") << "RunOfferLater" << -1 << -1 << true << QStringList{};
    }
    void offerAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(int, clockFrom);
        QFETCH(int, clockTo);
        QFETCH(bool, recordKept);
        QFETCH(QStringList, fired);
        auto folder = FolderWith(Record(40, 70));
        const QString path = TRunRecord::PathFor(folder->DefaultFile());
        FormFixture f({}, true, folder);
        QTRY_VERIFY(Offer(f));
        Offer(f)->findChild<QAbstractButton *>(answer)->click();
        QTRY_VERIFY(!Offer(f));
        if (clockFrom < 0) {
            QCOMPARE(f->Playback()->PlayState(), psStopped);
        } else {
            QCOMPARE(f->Playback()->PlayState(), psPlaying);
            QVERIFY(f->Playback()->ElapsedSec() >= clockFrom && f->Playback()->ElapsedSec() <= clockTo);
            QCOMPARE(FiredTexts(f), fired);
            QVERIFY(f.cues.size() == 1);  // the start cue
        }
        QTRY_COMPARE(QFile::exists(path), recordKept);
        if (clockFrom == 40) {
            // The continued run keeps its record: now at the second it starts from.
            f.Tick();
            TRunRecord record;
            QTRY_VERIFY(record.Read(path).Status == TRunRecord::TReadStatus::Read && record.ReachedSec == 41);
        }
    }

    // The offer's first choice is the time passed, counted when it is taken: an answer
    // given 21 s after the offer appeared continues 21 s later. Past the list's last
    // announcement the run would have ended: that is said, and Enter decides later.
    void offerCountsTheTimePassed_data()
    {
        QTest::addColumn<qint64>("zeroAgo");  // seconds from the record's clock zero to the offer
        QTest::addColumn<QString>("defaultButton");
        QTest::addColumn<int>("continuedAt");  // continued 21 s later; -1: no run
        QTest::newRow("within the list") << qint64(30) << "RunOfferPassed" << 51;
        QTest::newRow("passed the end while waiting") << qint64(80) << "RunOfferPassed" << -1;
        // Enter decides later; continuing all the same (Start's question) is at the second reached.
        QTest::newRow("after the end") << qint64(95) << "RunOfferLater" << 25;
        QTest::newRow("a record from 1970") << qint64(1800000000) << "RunOfferLater" << 25;
    }
    void offerCountsTheTimePassed()
    {
        QFETCH(qint64, zeroAgo);
        QFETCH(QString, defaultButton);
        QFETCH(int, continuedAt);
        QDateTime now = QDateTime::currentDateTimeUtc();
        const TRunRecord record = RecordOf(25, zeroAgo, now);
        TRunOffer offer(
            record, [&now] { return now; }, 90, "en", nullptr);
        offer.setAttribute(Qt::WA_DeleteOnClose, false);
        QCOMPARE(offer.defaultButton()->objectName(), defaultButton);
        QCOMPARE(offer.informativeText().contains("would have ended"), defaultButton == "RunOfferLater");
        std::optional<qint32> continued;
        connect(&offer, &TRunOffer::ContinueAt,
                [&continued](qint64 ms, std::optional<qint32>) { continued = qint32(ms / 1000); });
        now = now.addSecs(21);
        offer.Continue();
        QCOMPARE(continued.value_or(-1), continuedAt);
    }

    // The passed choice's label counts on while the offer waits.
    void offerLabelCountsOn()
    {
        QDateTime now = QDateTime::currentDateTimeUtc();
        const TRunRecord record = RecordOf(25, 30, now);
        TRunOffer offer(
            record, [&now] { return now; }, 90, "en", nullptr);
        offer.setAttribute(Qt::WA_DeleteOnClose, false);
        QCOMPARE(offer.PassedButton()->text(), QString("Continue at 0:30 (time passed)"));
        now = now.addSecs(5);
        QTRY_COMPARE(offer.PassedButton()->text(), QString("Continue at 0:35 (time passed)"));
    }

    // Offered the moment the program is back after a crash, within the second the run
    // had reached: the time passed is the first choice all the same, to the millisecond,
    // so no later announcement moves by the time the program was away; it counts on.
    void offerAtOnceAfterACrashKeepsTheTimeLine_data()
    {
        QTest::addColumn<int>("waitMs");  // from the offer to Enter
        QTest::addColumn<qint64>("continuedMs");
        QTest::addColumn<QString>("label");
        QTest::newRow("Enter within the same second") << 400 << qint64(25'400) << "Continue at 0:25 (time passed)";
        QTest::newRow("Enter 12 s later") << 12'000 << qint64(37'000) << "Continue at 0:37 (time passed)";
    }
    void offerAtOnceAfterACrashKeepsTheTimeLine()
    {
        QFETCH(int, waitMs);
        QFETCH(qint64, continuedMs);
        QFETCH(QString, label);
        QDateTime now = QDateTime::currentDateTimeUtc();
        const TRunRecord record = RecordOf(25, 25, now);
        TRunOffer offer(
            record, [&now] { return now; }, 90, "en", nullptr);
        offer.setAttribute(Qt::WA_DeleteOnClose, false);
        QVERIFY(offer.PassedButton());
        QCOMPARE(offer.defaultButton(), offer.PassedButton());
        now = now.addMSecs(waitMs);
        QTRY_COMPARE(offer.PassedButton()->text(), label);
        std::optional<qint64> continued;
        std::optional<qint32> saidThrough;
        connect(&offer, &TRunOffer::ContinueAt, [&](qint64 ms, std::optional<qint32>, qint32 reached) {
            continued = ms;
            saidThrough = reached;
        });
        offer.Continue();
        QCOMPARE(continued.value_or(-1), continuedMs);
        QCOMPARE(saidThrough.value_or(-1), 25);
    }

    // Start while the offer is shown asks first, continuing first; an edit of the list
    // while it is shown turns it into a notice, and Start then simply starts.
    void startWhileOfferedAsks_data()
    {
        QTest::addColumn<QString>("answer");  // empty: the list is edited first, no question
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("clockFrom");
        QTest::newRow("continue") << "RunOfferAskContinue" << int(psPlaying) << 70;
        QTest::newRow("start from 0:00") << "RunOfferAskStartOver" << int(psPlaying) << 0;
        QTest::newRow("cancel") << "cancel" << int(psStopped) << 0;
        QTest::newRow("list edited") << "" << int(psPlaying) << 0;
    }
    void startWhileOfferedAsks()
    {
        QFETCH(QString, answer);
        QFETCH(int, state);
        QFETCH(int, clockFrom);
        FormFixture f({}, true, FolderWith(Record(40, 70)));
        QTRY_VERIFY(Offer(f) && Offer(f)->isVisible());
        bool asked = false;
        if (answer.isEmpty()) {
            f.Add("70", "seventy");
            QVERIFY(!Offer(f)->IsOffering());
            QVERIFY(Offer(f)->text().contains("changed"));
        } else {
            QTimer::singleShot(0, [&asked, answer] {
                auto *question = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                QVERIFY(question);
                QCOMPARE(question->objectName(), QString("RunOfferAskOnStart"));
                asked = true;
                if (answer == "cancel")
                    question->reject();
                else
                    question->findChild<QAbstractButton *>(answer)->click();
            });
        }
        f->Ui().MainMenuPlaybackStart->trigger();
        QCOMPARE(asked, !answer.isEmpty());
        QCOMPARE(int(f->Playback()->PlayState()), state);
        QVERIFY(f->Playback()->ElapsedSec() >= clockFrom && f->Playback()->ElapsedSec() <= clockFrom + 3);
        if (answer == "cancel")
            QVERIFY(Offer(f) && Offer(f)->IsOffering());
        else
            QTRY_VERIFY(!Offer(f) || !Offer(f)->isVisible());
    }

    // Add time during a run: the dialog shows what would move before OK; the events
    // still to come move, the clock does not; Undo takes it back during the run.
    void addTimeDuringARunAndUndo()
    {
        FormFixture f({}, true, FolderWith(QByteArray()));
        f->Ui().ButtonStart->click();
        for (int tick = 0; tick < 25; ++tick)
            f.Tick();
        QVERIFY(f->Ui().MainMenuPlaybackAddTime->isEnabled());
        QString preview;
        QTimer::singleShot(0, [&preview] {
            auto *dialog = qobject_cast<TAddTimeDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->Minutes->setValue(1);
            dialog->Seconds->setValue(30);
            preview = dialog->Preview->text();
            dialog->accept();
        });
        f->Ui().MainMenuPlaybackAddTime->trigger();
        QVERIFY2(preview.contains("+1:30") && preview.contains("\"fifty\", from 0:50 to 2:20")
                     && preview.contains("from 1:30 to 3:00"),
                 qPrintable(preview));
        const auto times = [&f] {
            QList<int> list;
            for (int i = 0; i < f->Events()->Count(); ++i)
                list << f->Events()->At(i).TimeSec;
            return list;
        };
        QCOMPARE(times(), (QList<int>{20, 140, 180}));
        QCOMPARE(f->Playback()->ElapsedSec(), 25);
        QVERIFY(f->Ui().MainMenuEditUndo->isEnabled());
        f->Ui().MainMenuEditUndo->trigger();
        QCOMPARE(times(), (QList<int>{20, 50, 90}));
        QCOMPARE(f->Playback()->PlayState(), psPlaying);
        QVERIFY(f->Events()->At(0).Fired);
    }

    // Starting a run another way withdraws the offer: the new run's record replaces it.
    void startingARunWithdrawsTheOffer()
    {
        FormFixture f({}, true, FolderWith(Record(40, 70)));
        QTRY_VERIFY(Offer(f));
        StartRunFromTicks(f, 30);
        QTRY_VERIFY(!Offer(f));
        QCOMPARE(f->Playback()->ElapsedSec(), 30);
    }

    // The record lives while a run goes: written at its start and ticks, removed by Stop
    // and at the natural end, left behind when the window closes during the run.
    void recordFollowsTheRun()
    {
        auto folder = FolderWith(QByteArray());
        const QString path = TRunRecord::PathFor(folder->DefaultFile());
        TRunRecord record;
        {
            FormFixture f({}, true, folder);
            f->Ui().ButtonStart->click();
            QTRY_VERIFY(QFile::exists(path));
            f->Ui().ButtonStop->click();
            QTRY_VERIFY(!QFile::exists(path));

            StartRunFromTicks(f, 89);
            for (int tick = 0; tick < 3 && f->Playback()->PlayState() != psStopped; ++tick)
                f.Tick();
            QCOMPARE(f->Playback()->PlayState(), psStopped);  // the natural end
            QTRY_VERIFY(!QFile::exists(path));

            f->Ui().ButtonStart->click();
            f.Tick();
            f.Tick();
        }
        // The window closed during the run.
        QCOMPARE(record.Read(path).Status, TRunRecord::TReadStatus::Read);
        QCOMPARE(record.ReachedSec, 2);
        FormFixture again({}, true, folder);
        QTRY_VERIFY(Offer(again));
    }

private:
    static void StartRunFromTicks(FormFixture &f, int sec)
    {
        bool okEnabled = false;
        AnswerStartFrom(QString::number(sec), &okEnabled);
        f->Ui().MainMenuPlaybackStartFrom->trigger();
        QVERIFY(okEnabled);
    }
};

QTEST_MAIN(TestFormContinue)
#include "test_form_continue.moc"
