// Long texts cut short for showing, as the grid, its tooltips and the voice's log lines
// show them.

#include <QtTest>

#include "speech/TextCut.h"

class TestTextCut : public QObject
{
    Q_OBJECT

private slots:
    // Texts of ASCII letters and one emoji (two UTF-16 units), cut at a limit of 6.
    void shortened_data()
    {
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // U+1F600, a surrogate pair
        const QString ellipsis = QString(QChar(0x2026));
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("shown");
        QTest::newRow("short: whole") << "abc" << 6 << "abc";
        QTest::newRow("exactly the limit: whole") << "abcdef" << 6 << "abcdef";
        QTest::newRow("one over: cut, the ellipsis within the limit") << "abcdefg" << 6 << "abcde" + ellipsis;
        QTest::newRow("emoji at the cut: left out, not halved") << "abcd" + emoji + "xyz" << 6 << "abcd" + ellipsis;
        QTest::newRow("emoji just before the cut: kept whole")
            << "abc" + emoji + "xyz" << 6 << "abc" + emoji + ellipsis;
        QTest::newRow("emoji ending exactly at the limit: whole") << "abcd" + emoji << 6 << "abcd" + emoji;
        QTest::newRow("emoji first, limit 2") << emoji + "x" << 2 << ellipsis;
        QTest::newRow("limit 1: the ellipsis alone") << "abc" << 1 << ellipsis;
        QTest::newRow("limit 0 counts as 1") << "abc" << 0 << ellipsis;
        QTest::newRow("empty") << "" << 6 << "";
    }
    void shortened()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, shown);
        QCOMPARE(TextCut::Shortened(text, limit), shown);
    }
};

QTEST_APPLESS_MAIN(TestTextCut)
#include "test_text_cut.moc"
