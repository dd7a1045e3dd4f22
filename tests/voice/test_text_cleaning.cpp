// Each synthesiser family's text cleaning, in one table: what becomes a space for which
// family, and what every family leaves as it is; and when a cleaned text says nothing.

#include <QtTest>

#include "voice/TTextCleaning.h"

namespace {

// The family name picks the cleaning function. A name other than the first two falls through to
// the Open JTalk rules, so a misspelt family in a table row is checked against those instead of
// being reported.
QString Cleaned(const QString &family, const QString &text)
{
    if (family == QLatin1String("espeak-ng"))
        return TTextCleaning::ForEspeak(text);
    if (family == QLatin1String("Flite"))
        return TTextCleaning::ForFlite(text);
    return TTextCleaning::ForOpenJTalk(text);
}

// Appending unit by unit keeps a zero inside the text, where a zero-terminated literal would end
// early, and lets a lone surrogate through unchanged.
QString Units(std::initializer_list<char16_t> units)
{
    QString text;
    for (char16_t unit : units)
        text += QChar(unit);
    return text;
}

}  // namespace

// Qt Test finds the private slots by name: a slot ending in _data fills the table, then the slot
// without that suffix runs once per row.
class TestTextCleaning : public QObject
{
    Q_OBJECT

private slots:
    void cleans_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cleaned");

        // The u'0' near the end is the digit, not a NUL. Only the escape unit before the bracket
        // is replaced, so "[0m" survives in the expected text.
        const QString nul = Units({u'a', 0, u'b', 0x01, u'c', 0x1B, u'[', u'0', u'm'});
        const QString breaks = QStringLiteral("one\ntwo\tthree\rfour");
        // The last unit is a control, so the expected "a b c " ends in a space: cleaning replaces
        // it and does not trim.
        const QString c1 = Units({u'a', 0x7F, u'b', 0x85, u'c', 0x9F});
        const QString separators = Units({u'a', 0x2028, u'b', 0x2029, u'c'});
        // Each surrogate has a letter on both sides, so neither can form a pair.
        const QString unpaired = Units({u'a', 0xD800, u'b', 0xDC00, u'c'});
        // 0xD83F 0xDFFF is a valid pair encoding U+1FFFF, a noncharacter beyond the 16-bit range.
        const QString nonCharacters = Units({u'a', 0xFFFE, u'b', 0xFDD0, u'c', 0xD83F, 0xDFFF, u'd'});
        // The emoji is a valid surrogate pair, so this text also catches a cleaner that replaces
        // surrogates without checking for a partner.
        const QString kept = QStringLiteral("<speak>残り五分</speak> 😀 Café – \"$HOME\"; rm -rf");

        QTest::newRow("espeak-ng: NUL and C0 controls") << "espeak-ng" << nul << "a b c [0m";
        QTest::newRow("espeak-ng: line breaks and tabs stay, CR goes")
            << "espeak-ng" << breaks << "one\ntwo\tthree four";
        QTest::newRow("espeak-ng: DEL and C1 controls") << "espeak-ng" << c1 << "a b c ";
        QTest::newRow("espeak-ng: line and paragraph separators stay") << "espeak-ng" << separators << separators;
        QTest::newRow("espeak-ng: unpaired surrogates") << "espeak-ng" << unpaired << "a b c";
        // Eight units become seven, because the pair gives one space, not two.
        QTest::newRow("espeak-ng: noncharacters, paired ones as one space")
            << "espeak-ng" << nonCharacters << "a b c d";
        QTest::newRow("espeak-ng: markup, kanji, emoji and quotes stay") << "espeak-ng" << kept << kept;

        QTest::newRow("Flite: NUL and C0 controls") << "Flite" << nul << "a b c [0m";
        QTest::newRow("Flite: line breaks and tabs too") << "Flite" << breaks << "one two three four";
        QTest::newRow("Flite: DEL and C1 controls") << "Flite" << c1 << "a b c ";
        QTest::newRow("Flite: line and paragraph separators stay") << "Flite" << separators << separators;
        QTest::newRow("Flite: unpaired surrogates stay") << "Flite" << unpaired << unpaired;
        QTest::newRow("Flite: noncharacters stay") << "Flite" << nonCharacters << nonCharacters;
        QTest::newRow("Flite: markup, kanji, emoji and quotes stay") << "Flite" << kept << kept;

        QTest::newRow("Open JTalk: NUL and C0 controls") << "Open JTalk" << nul << "a b c [0m";
        QTest::newRow("Open JTalk: line breaks and tabs too") << "Open JTalk" << breaks << "one two three four";
        QTest::newRow("Open JTalk: DEL and C1 controls") << "Open JTalk" << c1 << "a b c ";
        QTest::newRow("Open JTalk: line and paragraph separators") << "Open JTalk" << separators << "a b c";
        QTest::newRow("Open JTalk: unpaired surrogates stay") << "Open JTalk" << unpaired << unpaired;
        QTest::newRow("Open JTalk: noncharacters stay") << "Open JTalk" << nonCharacters << nonCharacters;
        QTest::newRow("Open JTalk: markup, kanji, emoji and quotes stay") << "Open JTalk" << kept << kept;
    }

    void cleans()
    {
        // The names and types fetched here must match the columns added in cleans_data.
        QFETCH(QString, family);
        QFETCH(QString, text);
        QFETCH(QString, cleaned);
        QCOMPARE(Cleaned(family, text), cleaned);
    }

    // What is left once cleaned decides whether a family renders anything at all.
    void nothingToSay_data()
    {
        QTest::addColumn<QString>("cleaned");
        QTest::addColumn<bool>("nothing");
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("spaces, tabs and line breaks") << QStringLiteral(" \t\n ") << true;
        QTest::newRow("ideographic space") << QStringLiteral("\u3000") << true;
        // All three units become spaces, so this row depends on ForFlite as well as on
        // NothingToSay.
        QTest::newRow("control characters, cleaned") << TTextCleaning::ForFlite(Units({0, 0x1B, 0x85})) << true;
        QTest::newRow("one letter") << QStringLiteral(" a ") << false;
        QTest::newRow("punctuation") << QStringLiteral("。") << false;
    }

    void nothingToSay()
    {
        QFETCH(QString, cleaned);
        QFETCH(bool, nothing);
        QCOMPARE(TTextCleaning::NothingToSay(cleaned), nothing);
    }
};

// The tests use no widgets, so a main without a GUI application lets them run with no display.
QTEST_GUILESS_MAIN(TestTextCleaning)
#include "test_text_cleaning.moc"
