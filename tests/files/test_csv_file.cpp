// The event CSV file: exact bytes written, lines and fields read, encodings, saving.
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TFileSizeCap.h"
#include "TestFiles.h"
#include "files/TCsvFile.h"

namespace {
// The UTF-8 byte order mark, three bytes long. It is kept apart from the header so that tests can
// build files with and without it.
const QByteArray Bom("\xEF\xBB\xBF");
const QByteArray Header("Enabled,TimeSec,Text,Volume,Rate\r\n");

// The members stand in the order of the CSV columns. The brace lists in the tests fill them by
// position, so reordering them would swap volume and rate without an error from the compiler.
struct TValues
{
    bool Enabled;
    qint32 TimeSec;
    QString Text;
    qint32 Volume;
    qint32 Rate;
};

// The caller owns the new event; AppendEvents hands that ownership straight on to the list.
std::unique_ptr<TEventItem> MakeEvent(const TValues &v)
{
    auto e = std::make_unique<TEventItem>();
    e->Enabled = v.Enabled;
    e->TimeSec = v.TimeSec;
    e->Text = v.Text;
    e->Volume = v.Volume;
    e->Rate = v.Rate;
    return e;
}

void AppendEvents(TEventList &list, std::initializer_list<TValues> values)
{
    for (const TValues &v : values)
        list.Append(MakeEvent(v));
}

// One event per line: "1|90|text|80|-2", or "skipped".
QStringList Describe(const TCsvFile::TReadResult &r)
{
    // A line that was skipped leaves no event and so adds nothing here. The placeholders are
    // filled by one arg call after another, so texts used in the tests must not contain a marker
    // such as %4, which a later call would replace.
    QStringList out;
    for (const auto &e : r.Events)
        out << QStringLiteral("%1|%2|%3|%4|%5")
                   .arg(int(e->Enabled))
                   .arg(e->TimeSec)
                   .arg(e->Text)
                   .arg(e->Volume)
                   .arg(e->Rate);
    return out;
}

}  // namespace

// The tests of Encode, Decode and ParseCsvLine work on bytes and strings in memory. Those that
// save or read files each make their own temporary folder, which goes away with the function, so
// no test depends on what another one left.
class TestCsvFile : public QObject
{
    Q_OBJECT

private slots:
    void emptyListIsBomAndHeader();
    void eventLineFormat();
    void roundTrip_data();
    void roundTrip();
    void readLine_data();
    void readLine();
    void parseCsvLine_data();
    void parseCsvLine();
    void fileStructure_data();
    void fileStructure();
    void lineEndsAndBomDoNotMatter();
    void shiftJisFileIsDecoded();
    void undecodableBytes_data();
    void undecodableBytes();
    void readFromDisk();
    void writeReplacesWholeFile();
    void writeIntoMissingFolderFails();
    void failedSaveKeepsOldFile();
    void writeKeepsPermissions();
    void saveLeftoversAreRemoved();
    void killedSaveLeavesNothingBehind();
};

void TestCsvFile::emptyListIsBomAndHeader()
{
    const QByteArray bytes = TCsvFile::Encode(TEventList());
    // The bytes are spelled out instead of using Bom and Header, so a mistake in those constants
    // would show. The literal is split after \xBF because the E of "Enabled" is a hex digit and
    // would be read as part of the escape.
    QCOMPARE(bytes, QByteArray("\xEF\xBB\xBF"
                               "Enabled,TimeSec,Text,Volume,Rate\r\n"));
    // 3 bytes of mark, 32 of header text and 2 of line end make 37.
    QCOMPARE(bytes.size(), 37);
}

void TestCsvFile::eventLineFormat()
{
    TEventList list;
    // Covers a text with a comma and quotes, an empty one and one with a line break. The text
    // field is quoted in all three, inner quotes are doubled, and numbers stay bare.
    AppendEvents(list, {{true, 90, QStringLiteral("He said \"go\", now"), 80, -2},
                        {false, -5, QString(), 0, 2147483647},
                        {true, 0, QStringLiteral("two\nlines"), 100, 0}});
    QCOMPARE(TCsvFile::Encode(list), Bom + Header
                                         + "1,90,\"He said \"\"go\"\", now\",80,-2\r\n"
                                           "0,-5,\"\",0,2147483647\r\n"
                                           "1,0,\"two\nlines\",100,0\r\n");
}

void TestCsvFile::roundTrip_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("timeSec");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("rate");

    QTest::newRow("quotes") << true << 1 << "\"\"quoted\" \"\"" << 100 << 0;
    QTest::newRow("commas") << true << 2 << ",a,,b," << 100 << 0;
    QTest::newRow("outer spaces") << true << 3 << "  padded \t" << 100 << 0;
    QTest::newRow("japanese and emoji") << true << 4 << QString::fromUtf8("会議は10時から 🎉😀") << 100 << 0;
    QTest::newRow("empty text") << true << 5 << "" << 100 << 0;
    QTest::newRow("disabled") << false << 6 << "off" << 100 << 0;
    QTest::newRow("negative numbers") << true << -90 << "n" << -1 << -10;
    // The full int range has to survive: reading may not clamp the volume or the rate to a
    // sensible range.
    QTest::newRow("extremes") << false << int(INT_MIN) << "x" << int(INT_MAX) << int(INT_MIN);
    // A volume of 0 must come back as 0 and not as 100, the default for a volume that cannot be
    // read.
    QTest::newRow("volume zero") << true << 0 << "silent" << 0 << 0;
}

void TestCsvFile::roundTrip()
{
    QFETCH(bool, enabled);
    QFETCH(int, timeSec);
    QFETCH(QString, text);
    QFETCH(int, volume);
    QFETCH(int, rate);

    TEventList list;
    AppendEvents(list, {{enabled, timeSec, text, volume, rate}});
    const TCsvFile::TReadResult r = TCsvFile::Decode(TCsvFile::Encode(list));
    QCOMPARE(r.Status, TCsvFile::TReadStatus::Loaded);
    QVERIFY(!r.FromShiftJis);
    // The count is checked before Events[0] is used below. The cast is there because QCOMPARE
    // wants both sides to have the same type.
    QCOMPARE(r.Events.size(), size_t(1));
    const TEventItem &e = *r.Events[0];
    QCOMPARE(e.Enabled, enabled);
    QCOMPARE(e.TimeSec, timeSec);
    QCOMPARE(e.Text, text);
    QCOMPARE(e.Volume, volume);
    QCOMPARE(e.Rate, rate);
}

// Each row is a single event line, to which readLine adds the mark, the header and the line end. A
// field that cannot be read takes its default, which is 1 for enabled, 0 for the time, 100 for the
// volume and 0 for the rate.
void TestCsvFile::readLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("event");  // "enabled|time|text|volume|rate", empty when skipped

    QTest::newRow("quoted comma") << "1,10,\"a,b\",50,0"
                                  << "1|10|a,b|50|0";
    QTest::newRow("doubled quotes") << "1,10,\"say \"\"hi\"\"\",50,0"
                                    << "1|10|say \"hi\"|50|0";
    QTest::newRow("inner quotes dropped") << "1,10,x\"y\"z,50,0"
                                          << "1|10|xyz|50|0";
    // The open quote swallows the commas after it, so the line has three fields, 1, 10 and
    // "open,50,0", and is skipped for having fewer than five.
    QTest::newRow("unclosed quote") << "1,10,\"open,50,0"
                                    << "";
    QTest::newRow("four fields") << "1,10,abc,50"
                                 << "";
    // Fields after the fifth are ignored, so a longer line still gives an event.
    QTest::newRow("six fields") << "1,10,abc,50,0,extra"
                                << "1|10|abc|50|0";
    QTest::newRow("text kept as split") << "1,10, a b ,50,0"
                                        << "1|10| a b |50|0";
    // Four commas make five empty fields, which is enough for an event built wholly from defaults.
    QTest::newRow("all empty") << ",,,,"
                               << "1|0||100|0";
    QTest::newRow("blank line") << " \t \x01"
                                << "";
    QTest::newRow("enabled not a number") << "yes,10,abc,50,0"
                                          << "1|10|abc|50|0";
    QTest::newRow("bad numbers take defaults") << "0,abc,x,,"
                                               << "0|0|x|100|0";
    QTest::newRow("leading space") << "1, 5,x,50,0"
                                   << "1|5|x|50|0";
    // The blank behind the 5 makes the number unreadable, so the time becomes 0. A time with
    // colons may have blanks on both sides, as the h:mm:ss row shows.
    QTest::newRow("trailing space") << "1,5 ,x,50,0"
                                    << "1|0|x|50|0";
    QTest::newRow("leading tab") << "1,\t5,x,50,0"
                                 << "1|0|x|50|0";
    QTest::newRow("signs") << "1,+7,x,-3,-0"
                           << "1|7|x|-3|0";
    QTest::newRow("hex forms") << "1,$1F,x,0x10,X0a"
                               << "1|31|x|16|10";
    // FFFFFFFE as 32 bits of two's complement is -2, and a minus before the prefix negates the
    // value: 10 hex is 16, so the rate is -16.
    QTest::newRow("hex two's complement") << "1,$FFFFFFFF,x,0XFFFFFFFE,-$10"
                                          << "1|-1|x|-2|-16";
    // The limit is on the count of hex digits and not on the value: 0x000000001 would be 1, but it
    // has nine digits, so the volume falls back to 100.
    QTest::newRow("nine hex digits") << "1,$100000000,x,0x000000001,0"
                                     << "1|0|x|100|0";
    QTest::newRow("int32 limits") << "1,2147483647,x,-2147483648,0"
                                  << "1|2147483647|x|-2147483648|0";
    // Numbers beyond 32 bits are neither wrapped nor clamped; each field takes its default.
    QTest::newRow("overflow") << "1,2147483648,x,-2147483649,99999999999"
                              << "1|0|x|100|0";
    // A time as people write it reads as the editor reads it; what is no time stays 0.
    QTest::newRow("time as m:ss") << "1,1:30,x,50,0"
                                  << "1|90|x|50|0";
    QTest::newRow("time as h:mm:ss") << "1, 1:02:03 ,x,50,0"
                                     << "1|3723|x|50|0";
    QTest::newRow("time in full width") << QString::fromUtf8("1,２０：００,x,50,0") << "1|1200|x|50|0";
    QTest::newRow("time with seconds of 60") << "1,1:60,x,50,0"
                                             << "1|0|x|50|0";
    QTest::newRow("time past 99:59:59") << "1,100:00:00,x,50,0"
                                        << "1|0|x|50|0";
    // A prefix or a sign without digits is not a zero. The volume shows this, as it becomes 100.
    QTest::newRow("empty prefix") << "1,$,x,0x,-"
                                  << "1|0|x|100|0";
    // Zero written in any valid way is 0, not the field's default.
    QTest::newRow("zero") << "0,0,x,0,0"
                          << "0|0|x|0|0";
    QTest::newRow("minus zero") << "-0,0,x,-0,0"
                                << "0|0|x|0|0";
    QTest::newRow("hex zero") << "$0,0,x,0x0,0"
                              << "0|0|x|0|0";
    QTest::newRow("padded zeros") << " 0,0,x,00000000000,0"
                                  << "0|0|x|0|0";
    // Eight hex zeros are a valid 0 and disable the event, while nine are refused and give the
    // default volume. The decimal zeros of the row before may be longer.
    QTest::newRow("eight hex zeros") << "x00000000,0,x,x000000000,0"
                                     << "0|0|x|100|0";
    // "0 " cannot be read as a number, so the enabled field takes its default and the event counts
    // as enabled.
    QTest::newRow("zero with trailing space") << "0 ,0,x,0 ,0"
                                              << "1|0|x|100|0";
    QTest::newRow("zero then junk") << "0a,0,x,a0,0"
                                    << "1|0|x|100|0";
}

void TestCsvFile::readLine()
{
    QFETCH(QString, line);
    QFETCH(QString, event);

    const TCsvFile::TReadResult r = TCsvFile::Decode(Bom + Header + line.toUtf8() + "\r\n");
    QCOMPARE(r.Status, TCsvFile::TReadStatus::Loaded);
    // An empty event column means that the line yields no event at all. An event with an empty
    // text would still be described, as "1|0||100|0".
    QCOMPARE(Describe(r), event.isEmpty() ? QStringList() : QStringList{event});
}

void TestCsvFile::parseCsvLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");

    // An empty line is one empty field, not none: the number of fields is the number of separating
    // commas plus one.
    QTest::newRow("empty line") << "" << QStringList{""};
    QTest::newRow("trailing comma") << "a," << QStringList{"a", ""};
    QTest::newRow("only commas") << ",," << QStringList{"", "", ""};
    QTest::newRow("untrimmed") << " a , b " << QStringList{" a ", " b "};
    QTest::newRow("quoted comma") << "a,\"b,c\",d" << QStringList{"a", "b,c", "d"};
    // The first quote opens the field, the middle two stand for one quote character, and the
    // fourth closes it.
    QTest::newRow("lone doubled quote") << "\"\"\"\"" << QStringList{"\""};
    QTest::newRow("empty quotes") << "\"\",x" << QStringList{"", "x"};
    // The doubled quote is a literal one and does not end the quoting, so the comma after it
    // belongs to the text. The field is still open at the end of the line, and the call returns
    // true all the same.
    QTest::newRow("doubled quote keeps quoting") << "\"a\"\",b" << QStringList{"a\",b"};
    // Outside quotes a pair is not a literal quote: the first opens and the second closes at once,
    // which leaves nothing behind in "ab".
    QTest::newRow("doubled quote outside quotes toggles twice") << "a\"\"b,c" << QStringList{"ab", "c"};
    QTest::newRow("quote in mid field") << "ab\"c,d\"e,f" << QStringList{"abc,de", "f"};
}

void TestCsvFile::parseCsvLine()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);

    // The list starts with an old entry to check that the call replaces its contents instead of
    // appending to them.
    QStringList out{"stale"};
    QVERIFY(TCsvFile::ParseCsvLine(line, out));
    QCOMPARE(out, fields);
}

void TestCsvFile::fileStructure_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TCsvFile::TReadStatus>("status");
    QTest::addColumn<QStringList>("events");

    const auto Loaded = TCsvFile::TReadStatus::Loaded;
    const auto TooFew = TCsvFile::TReadStatus::TooFewLines;
    // Loaded needs at least two lines. A header alone is too few, with or without its line end,
    // but a blank line after it is enough and gives Loaded with no events.
    QTest::newRow("no bytes") << QByteArray() << TooFew << QStringList();
    QTest::newRow("bom only") << Bom << TooFew << QStringList();
    QTest::newRow("header only") << Bom + Header << TooFew << QStringList();
    QTest::newRow("header without line end") << Bom + "Enabled,TimeSec,Text,Volume,Rate" << TooFew << QStringList();
    QTest::newRow("header and blank line") << Bom + Header + "\r\n" << Loaded << QStringList();
    QTest::newRow("last line without line end") << Bom + Header + "1,2,x,3,4" << Loaded << QStringList{"1|2|x|3|4"};
    QTest::newRow("blank lines between") << Bom + Header + "\r\n1,2,x,3,4\r\n\r\n   \r\n0,5,y,6,7\r\n\r\n"
                                         << Loaded << QStringList{"1|2|x|3|4", "0|5|y|6|7"};
    // The first line is dropped without a look at its contents, so an event standing there is
    // lost.
    QTest::newRow("no header loses first event") << Bom + "1,2,x,3,4\r\n0,5,y,6,7\r\n"
                                                 << Loaded << QStringList{"0|5|y|6|7"};
    QTest::newRow("header not checked") << QByteArray("whatever\n1,2,x,3,4") << Loaded << QStringList{"1|2|x|3|4"};
}

void TestCsvFile::fileStructure()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TCsvFile::TReadStatus, status);
    QFETCH(QStringList, events);

    const TCsvFile::TReadResult r = TCsvFile::Decode(bytes);
    QCOMPARE(r.Status, status);
    QCOMPARE(Describe(r), events);
}

void TestCsvFile::lineEndsAndBomDoNotMatter()
{
    const QByteArray body =
        "Enabled,TimeSec,Text,Volume,Rate\r\n1,10,\"first, one\",50,0\r\n\r\n0,20,second,60,-1\r\n1,30,third,70,1\r\n";
    const QStringList expected{"1|10|first, one|50|0", "0|20|second|60|-1", "1|30|third|70|1"};
    QCOMPARE(Describe(TCsvFile::Decode(Bom + body)), expected);

    QByteArray lf = body;
    lf.replace("\r\n", "\n");
    QByteArray cr = body;
    cr.replace("\r\n", "\r");
    // The blank line's end becomes a lone LF and the one before the third event a lone CR, while
    // the others stay CRLF, so one file holds all three kinds.
    QByteArray mixed = body;
    mixed.replace("\r\n0,", "\n0,").replace("\r\n1,30", "\r1,30");

    for (const QByteArray &bytes : {body, Bom + lf, lf, Bom + cr, cr, Bom + mixed}) {
        const TCsvFile::TReadResult r = TCsvFile::Decode(bytes);
        QCOMPARE(r.Status, TCsvFile::TReadStatus::Loaded);
        QCOMPARE(Describe(r), expected);
    }
}

void TestCsvFile::shiftJisFileIsDecoded()
{
    // Kanji, kana, half-width katakana and the circled digit of code page 932.
    const QString text = QString::fromUtf8("Enabled,TimeSec,Text,Volume,Rate\r\n"
                                           "1,60,\"開始まであと１分です\",80,0\r\n"
                                           "0,120,ｶﾀｶﾅ①番,100,-3\r\n");
    // Shift_JIS is not among the encodings built into Qt, so whether the name works depends on the
    // converter support Qt was built with. The check makes the test stop here where there is none.
    QStringEncoder encoder("Shift_JIS");
    QVERIFY(encoder.isValid());
    const QByteArray sjis = encoder.encode(text);
    // A character that the encoding lacks would be replaced and would spoil the comparisons below,
    // so the encoder must report no error.
    QVERIFY(!encoder.hasError());
    QVERIFY(sjis != text.toUtf8());

    const TCsvFile::TReadResult r = TCsvFile::Decode(sjis);
    QCOMPARE(r.Status, TCsvFile::TReadStatus::Loaded);
    QVERIFY(r.FromShiftJis);
    QCOMPARE(Describe(r), (QStringList{QString::fromUtf8("1|60|開始まであと１分です|80|0"),
                                       QString::fromUtf8("0|120|ｶﾀｶﾅ①番|100|-3")}));

    // Real Shift_JIS holds byte pairs that are well-formed UTF-8 too ("で" then any kanji
    // or kana: C5 82); that alone does not make it damaged UTF-8.
    QVERIFY(sjis.contains("\xC5\x82"));

    // The same text in UTF-8 stays UTF-8, even though many UTF-8 bytes pairs are also Shift_JIS.
    const TCsvFile::TReadResult u = TCsvFile::Decode(text.toUtf8());
    QVERIFY(!u.FromShiftJis);
    QCOMPARE(Describe(u), Describe(r));
}

void TestCsvFile::undecodableBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // The line is left open after the time, so the bytes added by each row land in the text field.
    const QByteArray csv = Header + "1,10,";
    QTest::newRow("invalid in both") << csv + QByteArray("\xFF\xFE\x80\x80", 4) + ",50,0\r\n";
    QTest::newRow("after bom") << Bom + csv + QByteArray("\xA0\xFD", 2) + ",50,0\r\n";
    QTest::newRow("unassigned shift_jis code") << csv + QByteArray("\x85\x40", 2) + ",50,0\r\n";
    // A lead byte cut off at the very end must not be dropped silently.
    QTest::newRow("shift_jis cut off") << csv + QByteArray("\x93\xfa\x96", 3);
    // UTF-8 with a stray byte is damaged UTF-8, even where the bytes would pass as Shift_JIS.
    const QByteArray gruesse = QStringLiteral("Grüße aus Köln").toUtf8();
    // E9 is a whole letter in Latin-1, but in UTF-8 it starts a sequence of three bytes. The comma
    // behind it cannot continue that sequence.
    QTest::newRow("UTF-8 with a Latin-1 byte") << csv + gruesse + "\xE9" + ",50,0\r\n";
    QTest::newRow("UTF-8 with a Latin-1 byte, after BOM") << Bom + csv + "\xE9" + gruesse + ",50,0\r\n";
    // E3 83 are the first two bytes of a three-byte character, and the data ends before the third.
    QTest::newRow("UTF-8 cut off in a sequence") << csv + gruesse + ",50,0\r\n1,2,\xE3\x83";
    QTest::newRow("Japanese UTF-8 with a stray byte")
        << csv + QStringLiteral("開始まであと１分です").toUtf8() + "\x82,50,0\r\n";
}

void TestCsvFile::undecodableBytes()
{
    QFETCH(QByteArray, bytes);
    const TCsvFile::TReadResult r = TCsvFile::Decode(bytes);
    QCOMPARE(r.Status, TCsvFile::TReadStatus::Undecodable);
    // One bad spot refuses the whole file: no events from the readable part are passed on, so a
    // caller cannot mistake a part for the full list.
    QVERIFY(r.Events.empty());
}

void TestCsvFile::readFromDisk()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    // A path with nothing there has a status of its own, so a caller can tell it from a path that
    // exists but is not a file.
    QCOMPARE(TCsvFile::Read(dir.filePath("missing.csv")).Status, TCsvFile::TReadStatus::NoFile);

    // A folder, a pipe, a device and a huge file: tests/files/test_safe_read.
    const TCsvFile::TReadResult folder = TCsvFile::Read(dir.path());
    QCOMPARE(folder.Status, TCsvFile::TReadStatus::NotAFile);
    QVERIFY(!folder.Error.isEmpty());

    const QString path = dir.filePath("events.csv");
    QVERIFY(WriteBytes(path, Bom + Header + "1,10,abc,50,0\r\n"));
    const TCsvFile::TReadResult r = TCsvFile::Read(path);
    QCOMPARE(r.Status, TCsvFile::TReadStatus::Loaded);
    QCOMPARE(Describe(r), QStringList{"1|10|abc|50|0"});
}

void TestCsvFile::writeReplacesWholeFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("events.csv");
    // The old content is much longer than the new, so a save that wrote over it without cutting it
    // off would leave a tail of z behind.
    QVERIFY(WriteBytes(path, QByteArray(5000, 'z')));

    TEventList list;
    AppendEvents(list, {{true, 90, QStringLiteral("He said \"go\", now"), 80, -2}});
    QString error;
    QVERIFY(TCsvFile::Write(path, list, &error));
    QCOMPARE(ReadBytes(path), TCsvFile::Encode(list));
    // Hidden files are listed too, so a temporary file left beside the new one would be noticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"events.csv"});
}

void TestCsvFile::writeIntoMissingFolderFails()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(WriteBytes(dir.filePath("plain"), "x"));

    // The two paths fail for different reasons: the first names a folder that does not exist, the
    // second uses a plain file as if it were a folder.
    for (const QString &path : {dir.filePath("missing/events.csv"), dir.filePath("plain/events.csv")}) {
        QString error;
        QVERIFY(!TCsvFile::Write(path, TEventList(), &error));
        QVERIFY2(!error.isEmpty(), qPrintable(path));
        QVERIFY(!QFileInfo::exists(path));
    }
    // Write does not create the folder, and the plain file in the way keeps its byte.
    QVERIFY(!QFileInfo::exists(dir.filePath("missing")));
    QCOMPARE(ReadBytes(dir.filePath("plain")), QByteArray("x"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"plain"});
}

void TestCsvFile::failedSaveKeepsOldFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("events.csv");
    const QByteArray old = Bom + Header + "1,10,old event,50,0\r\n";
    QVERIFY(WriteBytes(path, old));

    TEventList list;
    // The texts alone come to 2000 * 41 = 82000 bytes, far over the cap of 4096, while the old
    // file fits under it.
    for (int i = 0; i < 2000; ++i)
        AppendEvents(list, {{true, i, QStringLiteral("a new event that makes the file too large"), 100, 0}});
    QString error;
    bool written = true;
    {
        // The cap lasts only for this block. The result is carried out in written and checked once
        // the cap is gone.
        TFileSizeCap cap(4096);  // room for the old file, not for the new one
        QVERIFY(cap.ok);
        written = TCsvFile::Write(path, list, &error);
    }
    QVERIFY(!written);
    // What failed and why, as the system tells it (a short write leaves Qt's text empty).
    QCOMPARE(error, QStringLiteral("Writing the new file failed: ") + qt_error_string(EFBIG));
    // The comparison is byte for byte: a failed save may not shorten the old file or change
    // anything in it.
    QCOMPARE(ReadBytes(path), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"events.csv"});

    // Without the cap the same save goes through.
    QVERIFY(TCsvFile::Write(path, list, &error));
    QCOMPARE(TCsvFile::Read(path).Events.size(), size_t(2000));
}

void TestCsvFile::writeKeepsPermissions()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("events.csv");
    QVERIFY(WriteBytes(path, "old"));
    // Group write is a right that a newly created file commonly lacks, so finding it afterwards
    // shows that the old rights were carried over. The User flags belong in the list because
    // QFile::permissions also reports the rights of the current user, here the owner.
    const auto permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup
                             | QFile::ReadUser | QFile::WriteUser;
    QVERIFY(QFile::setPermissions(path, permissions));
    QString error;
    QVERIFY(TCsvFile::Write(path, TEventList(), &error));
    QCOMPARE(QFile::permissions(path), permissions);

    // A new file is readable by others, like any file the user makes.
    const QString fresh = dir.filePath("new.csv");
    // A temporary file made for its owner alone and then renamed would fail the next check. The
    // check also relies on a umask that lets others read.
    QVERIFY(TCsvFile::Write(fresh, TEventList(), &error));
    QVERIFY(QFile::permissions(fresh) & QFile::ReadOther);
}

// Only the temporary files that cut-off saves of earlier versions left of this very file
// go: never the file itself, a kept unreadable copy, or anything the user named alike.
void TestCsvFile::saveLeftoversAreRemoved()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Voxtide_default.csv");
    // A leftover is the file's own name, then ".saving-", then exactly six letters or digits.
    const QStringList leftovers{"Voxtide_default.csv.saving-a1B2c3", "Voxtide_default.csv.saving-ZZZZZZ"};
    // Each of these misses the pattern in one way, such as no ending, three or seven characters
    // instead of six, a dot among the six, or another file name in front.
    const QStringList kept{"Voxtide_default.csv",
                           "Voxtide_default.csv.unreadable-20240101-120000",
                           "Voxtide_default.csv.backup",
                           "Voxtide_default.csv.saving-",
                           "Voxtide_default.csv.saving-abc",
                           "Voxtide_default.csv.saving-abcdefg",
                           "Voxtide_default.csv.saving-ab.def",
                           "Other.csv.saving-a1B2c3",
                           "my Voxtide_default.csv.saving-a1B2c3"};
    for (const QString &name : leftovers + kept)
        QVERIFY(WriteBytes(dir.filePath(name), Bom + Header));
    // The name fits the pattern, with six characters at the end, but it is a folder and has to
    // stay.
    QVERIFY(QDir(dir.path()).mkdir("Voxtide_default.csv.saving-f0lder"));

    QCOMPARE(TCsvFile::RemoveSaveLeftovers(path), 2);
    QStringList expected = kept;
    expected << "Voxtide_default.csv.saving-f0lder";
    // entryList returns the names sorted, so the expected list is sorted as well before the two
    // are compared.
    expected.sort();
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), expected);
    // A second run finds nothing more to remove, so repeating the call does no harm to the files
    // that were kept.
    QCOMPARE(TCsvFile::RemoveSaveLeftovers(path), 0);
}

// A save killed in the middle (here by the size limit's signal during its write) leaves
// the previous file whole and nothing beside it: the new file has no name before its
// rename (on a file system with O_TMPFILE, as the test folder's).
void TestCsvFile::killedSaveLeavesNothingBehind()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Voxtide_default.csv");
    QVERIFY(WriteBytes(path, "previous"));
    // The save runs in a child process because the signal ends the whole process. The parent stays
    // alive to look at what is left in the folder.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        TEventList list;
        AppendEvents(list, {{true, 1, QStringLiteral("a text longer than the limit"), 100, 0}});
        rlimit cap{};
        // The present limits are read first so that the hard limit stays as it is and only the
        // soft one is lowered.
        getrlimit(RLIMIT_FSIZE, &cap);
        // Even an empty list takes 37 bytes with its mark and header, so the save is bound to run
        // into a limit of 16.
        cap.rlim_cur = 16;  // SIGXFSZ, left at its default, ends the process in write()
        setrlimit(RLIMIT_FSIZE, &cap);
        QString error;
        TCsvFile::Write(path, list, &error);
        // Reached only if the signal did not come; the parent then sees a normal exit and the test
        // fails. A plain return would run the destructor of the child's copy of dir, which deletes
        // the folder, and would carry on the tests in two processes.
        _exit(0);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    // WTERMSIG has a meaning only if WIFSIGNALED holds, so the order of the two matters. Checking
    // the signal itself shows that the child died at the size limit and not from some other cause.
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);

    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"Voxtide_default.csv"});
    QCOMPARE(ReadBytes(path), QByteArray("previous"));
}

// These tests need no window system, so the program gets a core application only.
QTEST_GUILESS_MAIN(TestCsvFile)
#include "test_csv_file.moc"
