/*
 * Checks how text becomes a number of seconds and how seconds become text again, in four
 * table-driven tests. Qt Test runs the slot with the _data suffix first, then calls the test of
 * the same name once per row, which fetches its columns by name. ParseInteger and ToSeconds share
 * one table, so the strict result and the fallback to 0 are checked on the same input. The two
 * time parsers return an optional, which their tables write as a plain number with -1 for no
 * value. Rows share no state, so one can be run alone.
 */
#include <QtTest>

#include "core/TimeText.h"

// Qt Test finds the tests through the meta-object, so a test has to be a private slot. A helper
// placed among these slots would be run as a test too.
class TestTimeText : public QObject
{
    Q_OBJECT

private slots:
    // The editor's number syntax: the parser tells a number from anything else, and
    // ToSeconds reads anything else as 0.
    void parseInteger_data()
    {
        // The types given here must be the ones QFETCH names later, and each row must stream its
        // values in the order of the columns.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("valid");
        QTest::newRow("zero") << "0" << 0 << true;
        QTest::newRow("negative zero") << "-0" << 0 << true;
        QTest::newRow("hex zero") << "0x00000000" << 0 << true;
        QTest::newRow("zeros after blanks") << "  000" << 0 << true;
        QTest::newRow("decimal") << "90" << 90 << true;
        QTest::newRow("leading blanks") << "   90" << 90 << true;
        // Blanks are skipped only in front: "   90" is 90, but "90 " is refused as a whole, not
        // read up to the blank.
        QTest::newRow("trailing blank") << "90 " << 0 << false;
        QTest::newRow("minutes and seconds") << "1:30" << 0 << false;
        QTest::newRow("letters") << "abc" << 0 << false;
        QTest::newRow("empty") << "" << 0 << false;
        QTest::newRow("only blanks") << "   " << 0 << false;
        QTest::newRow("plus") << "+7" << 7 << true;
        QTest::newRow("negative") << "-5" << -5 << true;
        QTest::newRow("sign only") << "-" << 0 << false;
        QTest::newRow("leading tab") << "\t5" << 0 << false;
        QTest::newRow("blank after sign") << "- 5" << 0 << false;
        QTest::newRow("0x") << "0x5A" << 90 << true;
        QTest::newRow("0X") << "0X5a" << 90 << true;
        // A dollar sign or a bare x marks hex just as 0x does: 5A is 5 * 16 + 10 = 90.
        QTest::newRow("dollar") << "$5A" << 90 << true;
        QTest::newRow("x") << "x5A" << 90 << true;
        QTest::newRow("X") << "X5A" << 90 << true;
        QTest::newRow("negative hex") << "-$10" << -16 << true;
        QTest::newRow("hex without digits") << "$" << 0 << false;
        QTest::newRow("0x without digits") << "0x" << 0 << false;
        QTest::newRow("eight hex digits") << "$7FFFFFFF" << 2147483647 << true;
        // Eight hex digits are taken as the 32 bits of a two's complement number, so 80000000 is
        // the smallest int. It is written as -2147483647 - 1 because 2147483648 does not fit an
        // int.
        QTest::newRow("eight hex digits from 8 are negative") << "$80000000" << int(-2147483647 - 1) << true;
        QTest::newRow("all ones") << "$FFFFFFFF" << -1 << true;
        QTest::newRow("nine hex digits") << "$100000000" << 0 << false;
        QTest::newRow("bad hex digit") << "$5G" << 0 << false;
        QTest::newRow("int max") << "2147483647" << 2147483647 << true;
        QTest::newRow("int min") << "-2147483648" << int(-2147483647 - 1) << true;
        // Decimals do not wrap as hex does: one past either end of the range is refused.
        QTest::newRow("above int max") << "2147483648" << 0 << false;
        QTest::newRow("below int min") << "-2147483649" << 0 << false;
        QTest::newRow("huge") << "99999999999999999999" << 0 << false;
        QTest::newRow("leading zeros") << "000000000000090" << 90 << true;
        QTest::newRow("full-width digits") << QString::fromUtf8("９０") << 0 << false;
        QTest::newRow("decimal point") << "9.5" << 0 << false;
    }
    void parseInteger()
    {
        QFETCH(QString, text);
        QFETCH(int, seconds);
        QFETCH(bool, valid);
        const std::optional<qint32> parsed = TimeText::ParseInteger(text);
        QCOMPARE(parsed.has_value(), valid);
        if (parsed)
            QCOMPARE(*parsed, seconds);
        // Refused rows hold 0 in the seconds column, so this one check covers both the parsed
        // value and the fallback.
        QCOMPARE(TimeText::ToSeconds(text), seconds);
    }

    void formatMinSec_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "0:00";
        QTest::newRow("5") << 5 << "0:05";
        QTest::newRow("65") << 65 << "1:05";
        QTest::newRow("600") << 600 << "10:00";
        QTest::newRow("3725") << 3725 << "62:05";
        // Minutes and seconds each carry their own sign, as division toward zero gives them: -65
        // is -1 and -5, hence "-1:-05".
        QTest::newRow("-5") << -5 << "0:-05";
        QTest::newRow("-65") << -65 << "-1:-05";
        QTest::newRow("-60") << -60 << "-1:00";
        // 35791394 * 60 + 7 = 2147483647. The smallest int has no positive counterpart in 32 bits,
        // so the sign cannot simply be taken off first.
        QTest::newRow("int max") << 2147483647 << "35791394:07";
        QTest::newRow("int min") << int(-2147483647 - 1) << "-35791394:-08";
    }
    void formatMinSec()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(TimeText::FormatMinSec(seconds), text);
    }

    void parseRunTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("seconds");  // -1: refused
        QTest::newRow("seconds") << QString("2832") << 2832;
        QTest::newRow("minutes and seconds") << QString("47:12") << 2832;
        QTest::newRow("blanks around") << QString("  1:05 ") << 65;
        QTest::newRow("zero") << QString("0") << 0;
        // Minutes may pass 59 here, since this syntax has no hours part: 90 * 60 = 5400.
        QTest::newRow("past an hour") << QString("90:00") << 5400;
        QTest::newRow("full-width digits") << QString("４７：１２") << 2832;
        QTest::newRow("empty") << QString("") << -1;
        QTest::newRow("seconds of 60") << QString("1:60") << -1;
        QTest::newRow("one digit of seconds") << QString("1:5") << -1;
        QTest::newRow("negative") << QString("-5") << -1;
        QTest::newRow("hours") << QString("1:00:00") << -1;
        QTest::newRow("a fraction") << QString("1.5") << -1;
        QTest::newRow("other digits") << QString("\u0664\u0667") << -1;
        QTest::newRow("beyond 32 bits") << QString("2147483648") << -1;
        QTest::newRow("largest") << QString("2147483647") << 2147483647;
    }
    void parseRunTime()
    {
        QFETCH(QString, text);
        QFETCH(int, seconds);
        const std::optional<qint32> parsed = TimeText::ParseRunTime(text);
        // -1 can stand for a refusal because negative input is itself refused.
        QCOMPARE(parsed.value_or(-1), seconds);
    }

    // The editor's time and a list file's time field: every way people write a time, and
    // nothing outside 0..99:59:59.
    void parseTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("seconds");  // -1: refused
        QTest::newRow("seconds") << QString("90") << 90;
        QTest::newRow("zero") << QString("0") << 0;
        QTest::newRow("blanks around") << QString("  90 ") << 90;
        QTest::newRow("hex dollar") << QString("$5A") << 90;
        QTest::newRow("hex 0x") << QString("0x5a") << 90;
        QTest::newRow("minutes and seconds") << QString("1:30") << 90;
        QTest::newRow("many minutes") << QString("120:00") << 7200;
        QTest::newRow("hours") << QString("1:02:03") << 3723;
        QTest::newRow("hours, blanks around") << QString(" 0:00:59\t") << 59;
        QTest::newRow("full width") << QString::fromUtf8("２０：００") << 1200;
        QTest::newRow("full width hours and blank") << QString::fromUtf8("\u3000１：００：００") << 3600;
        QTest::newRow("full width hex") << QString::fromUtf8("＄１０") << 16;
        // 99 * 3600 + 59 * 60 + 59 = 359999. The limit applies to the total, so the same value is
        // also accepted as plain seconds and as 5999:59.
        QTest::newRow("largest") << QString("99:59:59") << 359999;
        QTest::newRow("largest in seconds") << QString("359999") << 359999;
        QTest::newRow("largest in minutes") << QString("5999:59") << 359999;
        QTest::newRow("one past the largest") << QString("360000") << -1;
        QTest::newRow("100 hours") << QString("100:00:00") << -1;
        QTest::newRow("negative") << QString("-5") << -1;
        QTest::newRow("negative hex") << QString("-$10") << -1;
        QTest::newRow("empty") << QString("") << -1;
        QTest::newRow("blanks") << QString("   ") << -1;
        QTest::newRow("letters") << QString("soon") << -1;
        QTest::newRow("trailing letter") << QString("90s") << -1;
        QTest::newRow("seconds of 60") << QString("1:60") << -1;
        // Minutes are held to 59 once hours stand before them, though 120:00 without hours is
        // accepted.
        QTest::newRow("minutes of 60 after hours") << QString("1:60:00") << -1;
        QTest::newRow("one digit of seconds") << QString("1:5") << -1;
        QTest::newRow("no minutes") << QString(":30") << -1;
        QTest::newRow("four parts") << QString("1:00:00:00") << -1;
        QTest::newRow("blank inside") << QString("1: 30") << -1;
        QTest::newRow("a fraction") << QString("1.5") << -1;
        QTest::newRow("beyond 32 bits") << QString("99999999999") << -1;
    }
    void parseTime()
    {
        QFETCH(QString, text);
        QFETCH(int, seconds);
        QCOMPARE(TimeText::ParseTime(text).value_or(-1), seconds);
    }
};

// No application object is made, as these text functions need no event loop. The moc output is
// included below because the Q_OBJECT class is defined in a source file.
QTEST_APPLESS_MAIN(TestTimeText)
#include "test_time_text.moc"
