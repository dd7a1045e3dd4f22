// The record of a run that is going: its bytes, what reads as damaged, the list it
// belongs to, the writer's atomic latest-wins writes and the keeper's life of a record.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <unistd.h>

#include "TestFiles.h"
#include "core/TEventList.h"
#include "core/TimeText.h"
#include "files/TRunKeeper.h"
#include "files/TRunRecord.h"
#include "files/TRunRecordWriter.h"

namespace {
void Add(TEventList &list, qint32 time, const QString &text, bool enabled = true, qint32 volume = 100, qint32 rate = 0)
{
    auto item = std::make_unique<TEventItem>();
    item->TimeSec = time;
    item->Text = text;
    item->Enabled = enabled;
    item->Volume = volume;
    item->Rate = rate;
    list.Append(std::move(item));
}

const QDateTime Noon = QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC);

TRunRecord Sample()
{
    TRunRecord record;
    record.ReachedSec = 2832;
    record.ZeroUtc = Noon.addMSecs(250);
    record.ListFingerprint = QString(64, u'a');
    return record;
}

QStringList FilesIn(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
}
}  // namespace

class TestRunRecord : public QObject
{
    Q_OBJECT

private slots:
    void roundTripThroughTheFile()
    {
        QTemporaryDir dir;
        const QString path = TRunRecord::PathFor(dir.filePath("Voxtide_default.csv"));
        QCOMPARE(QFileInfo(path).fileName(), QString("Voxtide_default.csv.run"));
        TRunRecord read;
        QCOMPARE(read.Read(path).Status, TRunRecord::TReadStatus::None);
        {
            TRunRecordWriter writer(path);
            writer.Write(Sample().ToBytes());
        }
        QCOMPARE(read.Read(path).Status, TRunRecord::TReadStatus::Read);
        QCOMPARE(read.ReachedSec, 2832);
        QCOMPARE(read.ZeroUtc, Noon.addMSecs(250));
        QCOMPARE(read.ListFingerprint, QString(64, u'a'));
        QCOMPARE(read.SecondsSinceZero(Noon.addSecs(3000)), qint64(2999));
        QCOMPARE(read.SecondsSinceZero(Noon.addSecs(-60)), qint64(0));  // a clock set back
    }

    void damagedRecordsAreRecognised_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = Sample().ToBytes();
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut off") << good.left(good.size() / 2);
        QTest::newRow("not an object") << QByteArray("[1,2]");
        QTest::newRow("another program's") << QByteArray(good).replace("voxtideRun", "somethingElse");
        QTest::newRow("another version") << QByteArray(good).replace("\"voxtideRun\":2", "\"voxtideRun\":3");
        QTest::newRow("version 0") << QByteArray(good).replace("\"voxtideRun\":2", "\"voxtideRun\":0");
        QTest::newRow("short fingerprint") << QByteArray(good).replace(QByteArray(64, 'a'), "abc");
        QTest::newRow("no time") << QByteArray(good).replace("2026-12-16T12:00:00.250Z", "noon");
        QTest::newRow("negative second") << QByteArray(good).replace("2832", "-1");
        QTest::newRow("fractional second") << QByteArray(good).replace("2832", "2832.5");
        QTest::newRow("second out of range") << QByteArray(good).replace("2832", "9999999999");
        QTest::newRow("second as text") << QByteArray(good).replace("2832", "\"2832\"");
        QTest::newRow("second past the longest run") << QByteArray(good).replace("2832", "360000");
        QTest::newRow("negative second being said")
            << QByteArray(good).replace("\"reached\"", "\"speaking\":-1,\"reached\"");
        QTest::newRow("stopped as text") << QByteArray(good).replace("\"reached\"", "\"stopped\":\"yes\",\"reached\"");
        QTest::newRow("too large") << good + QByteArray(TRunRecord::MaxBytes, ' ');
    }
    void damagedRecordsAreRecognised()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath("list.csv.run");
        QVERIFY(WriteBytes(path, bytes));
        TRunRecord record;
        const TRunRecord::TReadResult result = record.Read(path);
        QCOMPARE(result.Status, TRunRecord::TReadStatus::Damaged);
        QVERIFY(!result.Error.isEmpty());
        QVERIFY(record.ListFingerprint.isEmpty());
    }

    // Something other than a file in the record's place is refused at once, unread: a
    // pipe with no writer, a link to a device that never ends, a folder.
    void oddFilesAreRefusedAtOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("link to /dev/zero") << "zero";
        QTest::newRow("folder") << "folder";
    }
    void oddFilesAreRefusedAtOnce()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath("list.csv.run");
        if (kind == "pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == "zero")
            QVERIFY(QFile::link("/dev/zero", path));
        else
            QVERIFY(QDir(dir.path()).mkdir("list.csv.run"));
        TRunRecord record;
        const TRunRecord::TReadResult result = record.Read(path);
        QCOMPARE(result.Status, TRunRecord::TReadStatus::Damaged);
        QVERIFY2(result.Error.startsWith("not a file"), qPrintable(result.Error));
    }

    // The same events in another order, or switched on or off, are the same list; any
    // change to a time, text, volume or rate makes another.
    void fingerprintIdentifiesTheList()
    {
        TEventList list;
        Add(list, 10, "ten");
        Add(list, 5, "five");
        Add(list, 5, "five again");
        const QString print = TRunRecord::Fingerprint(list);
        QCOMPARE(print.size(), 64);

        TEventList reordered;
        Add(reordered, 5, "five again", false);
        Add(reordered, 10, "ten");
        Add(reordered, 5, "five");
        QCOMPARE(TRunRecord::Fingerprint(reordered), print);

        const auto changed = [&](auto change) {
            TEventList other;
            Add(other, 10, "ten");
            Add(other, 5, "five");
            Add(other, 5, "five again");
            change(other.At(1));
            return TRunRecord::Fingerprint(other);
        };
        QVERIFY(changed([](TEventItem &e) { e.TimeSec = 6; }) != print);
        QVERIFY(changed([](TEventItem &e) { e.Text = "Five"; }) != print);
        QVERIFY(changed([](TEventItem &e) { e.Volume = 99; }) != print);
        QVERIFY(changed([](TEventItem &e) { e.Rate = 1; }) != print);
        // A text cannot pass for the fields around it.
        TEventList a, b;
        Add(a, 1, "2,3");
        Add(b, 1, "2");
        Add(b, 3, "");
        QVERIFY(TRunRecord::Fingerprint(a) != TRunRecord::Fingerprint(b));
        QVERIFY(TRunRecord::Fingerprint(TEventList()) != print);
    }

    // The two fields a record may go without: the announcement being said, and the mark
    // of a run that ended. A record of the first version has neither and still reads.
    void optionalFieldsAndTheFirstVersion()
    {
        TRunRecord record = Sample();
        record.SpeakingSec = 2830;
        record.Stopped = true;
        TRunRecord read;
        QVERIFY(read.FromBytes(record.ToBytes(), nullptr));
        QCOMPARE(read.SpeakingSec, std::optional<qint32>(2830));
        QVERIFY(read.Stopped);

        const QByteArray first = QByteArray(Sample().ToBytes()).replace("\"voxtideRun\":2", "\"voxtideRun\":1");
        QVERIFY(!Sample().ToBytes().contains("speaking") && !Sample().ToBytes().contains("stopped"));
        QString error;
        QVERIFY2(read.FromBytes(first, &error), qPrintable(error));
        QCOMPARE(read.ReachedSec, 2832);
        QVERIFY(!read.SpeakingSec);
        QVERIFY(!read.Stopped);
    }

    // Whether a run that had kept going would be over by now: the time passed against the
    // last enabled announcement; a record from long ago counts as over and its time
    // passed is bounded.
    void timePassedAgainstTheList_data()
    {
        QTest::addColumn<QDateTime>("zero");
        QTest::addColumn<bool>("withEvents");
        QTest::addColumn<bool>("ended");
        QTest::addColumn<int>("passed");
        QTest::newRow("before the last") << Noon.addSecs(-50) << true << false << 50;
        QTest::newRow("at the last") << Noon.addSecs(-100) << true << false << 100;
        QTest::newRow("beyond the last") << Noon.addSecs(-101) << true << true << 101;
        QTest::newRow("from 1970") << QDateTime::fromSecsSinceEpoch(0, Qt::UTC) << true << true << TimeText::MaxRunSec;
        QTest::newRow("nothing enabled") << Noon.addSecs(-1) << false << true << 1;
    }
    void timePassedAgainstTheList()
    {
        QFETCH(QDateTime, zero);
        QFETCH(bool, withEvents);
        QFETCH(bool, ended);
        QFETCH(int, passed);
        TEventList list;
        Add(list, 10, "ten", withEvents);
        Add(list, 100, "hundred", withEvents);
        Add(list, 500, "off", false);
        TRunRecord record = Sample();
        record.ZeroUtc = zero;
        QCOMPARE(TRunRecord::LastAnnouncementSec(list), withEvents ? std::optional<qint32>(100) : std::nullopt);
        QCOMPARE(record.WouldHaveEnded(Noon, list), ended);
        QCOMPARE(record.PassedSec(Noon), passed);
    }

    // Requests come faster than the disk: the latest wins, and a removal after a write
    // leaves no file, whatever the writer had done by then.
    void writerLatestRequestWins()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("list.csv.run");
        TRunRecordWriter writer(path);
        TRunRecord record = Sample();
        for (int second = 1; second <= 200; ++second) {
            record.ReachedSec = second;
            writer.Write(record.ToBytes());
        }
        writer.Flush();
        TRunRecord read;
        QCOMPARE(read.Read(path).Status, TRunRecord::TReadStatus::Read);
        QCOMPARE(read.ReachedSec, 200);
        QVERIFY(writer.Writes() >= 1 && writer.Writes() <= 200);
        QCOMPARE(FilesIn(dir), QStringList{"list.csv.run"});  // no temporary file left

        writer.Write(record.ToBytes());
        writer.Remove();
        writer.Flush();
        QVERIFY(!QFile::exists(path));
        QCOMPARE(FilesIn(dir), QStringList{});
    }

    // A folder the record cannot be written to: the writer logs it once and goes on.
    void writerSurvivesAFolderItCannotWrite()
    {
        TRunRecordWriter writer(QStringLiteral("/proc/no-such-folder/list.csv.run"));
        const QRegularExpression failed("could not be written");
        QTest::ignoreMessage(QtWarningMsg, failed);  // the first failure is logged
        QTest::failOnWarning(failed);                // and none after it
        writer.Write(Sample().ToBytes());
        writer.Flush();
        writer.Write(Sample().ToBytes());
        writer.Flush();
        writer.Remove();
        writer.Flush();
    }

    // The keeper writes the record when a run starts, at each tick and on resume, and
    // removes it at the run's end; the clock's zero is where the clock read 0:00.
    void keeperFollowsARun()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("list.csv.run");
        TEventList list;
        Add(list, 30, "thirty");
        QDateTime now = Noon;
        TRunRecordWriter writer(path);
        TRunKeeper keeper(list, writer, [&now] { return now; });
        TRunRecord read;

        // A run continued at the time passed keeps its start to the millisecond.
        keeper.RunStarted(20'350);
        writer.Flush();
        QCOMPARE(read.Read(path).Status, TRunRecord::TReadStatus::Read);
        QCOMPARE(read.ReachedSec, 20);
        QCOMPARE(read.ZeroUtc, Noon.addMSecs(-20'350));
        QCOMPARE(read.ListFingerprint, TRunRecord::Fingerprint(list));

        now = Noon.addSecs(1);
        keeper.RunReached(21, std::nullopt);
        keeper.RunPaused(true);
        now = Noon.addSecs(61);  // a minute's pause
        keeper.RunPaused(false);
        writer.Flush();
        QCOMPARE(read.Read(path).Status, TRunRecord::TReadStatus::Read);
        QCOMPARE(read.ReachedSec, 21);
        QCOMPARE(read.ZeroUtc, Noon.addSecs(40));
        QCOMPARE(read.SecondsSinceZero(Noon.addSecs(65)), qint64(25));

        keeper.RunEnded();
        writer.Flush();
        QVERIFY(!QFile::exists(path));
    }

    // The record names the announcement the voice is saying: that of the tick being
    // handled, kept while the voice still speaks, none once it is quiet. It is written
    // before the tick's speech, with the tick's second.
    void keeperKeepsWhatIsBeingSaid()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("list.csv.run");
        TEventList list;
        Add(list, 1, "one");
        bool speaking = false;
        TRunRecordWriter writer(path);
        TRunKeeper keeper(
            list, writer, [] { return Noon; }, [&speaking] { return speaking; });
        TRunRecord read;
        const auto written = [&] {
            writer.Flush();
            return read.Read(path).Status == TRunRecord::TReadStatus::Read;
        };
        keeper.RunStarted(0);
        QVERIFY(written() && !read.SpeakingSec);
        keeper.RunReached(1, 1);
        QVERIFY(written());
        QCOMPARE(read.ReachedSec, 1);
        QCOMPARE(read.SpeakingSec, std::optional<qint32>(1));
        speaking = true;
        keeper.RunReached(2, std::nullopt);
        QVERIFY(written());
        QCOMPARE(read.SpeakingSec, std::optional<qint32>(1));
        speaking = false;
        keeper.RunReached(3, std::nullopt);
        QVERIFY(written() && !read.SpeakingSec);
        QCOMPARE(read.ReachedSec, 3);
    }

    // A list changed during the run (time added, an edit undone) is the run's list from
    // then on: the record follows it and stays continuable with it.
    void keeperFollowsTheListChanging()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("list.csv.run");
        TEventList list;
        Add(list, 30, "thirty");
        TRunRecordWriter writer(path);
        TRunKeeper keeper(list, writer, [] { return Noon; });
        keeper.RunStarted(0);
        list.At(0).TimeSec = 90;
        TRunRecord read;
        writer.Flush();
        QCOMPARE(read.ReadFor(path, list, nullptr), TRunRecord::TFound::Ignored);
        keeper.RunListChanged();
        writer.Flush();
        QCOMPARE(read.ReadFor(path, list, nullptr), TRunRecord::TFound::Continuable);
    }

    // A run that ended is never offered: its record is removed, or, when its folder
    // refuses removing (turned read-only during the run), rewritten in place marked so.
    void endedRunIsNeverOffered_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("removed") << false;
        QTest::newRow("folder turned read-only") << true;
    }
    void endedRunIsNeverOffered()
    {
        QFETCH(bool, readOnly);
        if (readOnly && geteuid() == 0)
            QSKIP("root may remove files from a read-only folder");
        QTemporaryDir dir;
        const QString path = dir.filePath("list.csv.run");
        TEventList list;
        Add(list, 30, "thirty");
        TRunRecordWriter writer(path);
        TRunKeeper keeper(list, writer, [] { return Noon; });
        keeper.RunStarted(0);
        keeper.RunReached(5, std::nullopt);
        writer.Flush();
        const QFile::Permissions open = QFile(dir.path()).permissions();
        if (readOnly) {
            QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be removed; it is marked as ended"));
        }
        keeper.RunEnded();
        writer.Flush();
        QCOMPARE(QFile::exists(path), readOnly);
        TRunRecord read;
        QString why;
        QCOMPARE(read.ReadFor(path, list, &why), readOnly ? TRunRecord::TFound::Ignored : TRunRecord::TFound::None);
        if (readOnly) {
            QVERIFY(read.Stopped);
            QCOMPARE(read.ReachedSec, 5);
            QVERIFY(why.contains("ended"));
            QVERIFY(QFile::setPermissions(dir.path(), open));
        }
    }

    // A stopped record is not taken up even when it is whole and of this list.
    void stoppedRecordIsIgnored()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("list.csv.run");
        TEventList list;
        Add(list, 30, "thirty");
        TRunRecord record = Sample();
        record.ListFingerprint = TRunRecord::Fingerprint(list);
        QVERIFY(WriteBytes(path, record.ToBytes()));
        TRunRecord read;
        QCOMPARE(read.ReadFor(path, list, nullptr), TRunRecord::TFound::Continuable);
        record.Stopped = true;
        QVERIFY(WriteBytes(path, record.ToBytes()));
        QString why;
        QCOMPARE(read.ReadFor(path, list, &why), TRunRecord::TFound::Ignored);
        QVERIFY(why.contains("ended"));
    }
};

QTEST_GUILESS_MAIN(TestRunRecord)
#include "test_run_record.moc"
