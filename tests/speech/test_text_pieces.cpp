// Texts cut into pieces and the voice that reads each piece: sentences and clauses of
// Japanese, English and mixed texts, runs without any break, very long texts, and the
// voice chosen per script against a catalogue of every family.

#include <QtTest>

#include "TestVoices.h"
#include "speech/TScriptVoices.h"
#include "speech/TTextSplitter.h"

using namespace TestVoices;

namespace {

// A token with an empty id is the answer for "no voice reads this"; turning it into a word lets a
// row expect that outcome like any other.
QString Named(const TVoiceToken &voice)
{
    return voice.Id.isEmpty() ? QStringLiteral("none") : voice.Id;
}

// Everything but blanks, to compare what pieces hold with what the text held.
QString Letters(const QString &text)
{
    // Goes through single UTF-16 units. Neither half of a surrogate pair is a space, so pairs come
    // through whole, while the ideographic space used in the Japanese rows is dropped just as an
    // ASCII blank is.
    QString kept;
    for (QChar c : text)
        if (!c.isSpace())
            kept += c;
    return kept;
}

}  // namespace

// QTest columns and QFETCH carry values through QVariant, which needs the type declared. The macro
// has to stand at global scope, outside the anonymous namespace, and before the first
// addColumn<TVoiceToken>.
Q_DECLARE_METATYPE(TVoiceToken)

class TestTextPieces : public QObject
{
    Q_OBJECT

private slots:
    // The rows hold Split to one pattern: the first sentence is a piece of its own, and later
    // sentences of the same script are joined. Japanese sentences join with nothing between them,
    // English ones with a blank.
    void splits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pieces");

        QTest::newRow("Japanese sentences")
            << u"試験を始めます。筆記用具を置いてください。名前を書いてください。"_qs
            << QStringList{u"試験を始めます。"_qs, u"筆記用具を置いてください。名前を書いてください。"_qs};
        QTest::newRow("English sentences, first alone, the rest joined")
            << "Five minutes left. Check your names! Stop writing? Now."
            << QStringList{"Five minutes left.", "Check your names! Stop writing? Now."};
        // A full stop with a digit or letter right after it ends nothing; here only the one after
        // "today" does, so the text stays one piece.
        QTest::newRow("a full stop inside a number or a name stays")
            << "Pi is 3.14 at example.com today." << QStringList{"Pi is 3.14 at example.com today."};
        // The sentence mark comes before the closing quote, so the cut has to move one character
        // on; otherwise the second piece would begin with the quote.
        QTest::newRow("closing quote stays with its sentence")
            << u"「始め。」と言います。"_qs << QStringList{u"「始め。」"_qs, u"と言います。"_qs};
        // The break itself is not kept: where two lines are joined, a single blank replaces it,
        // and "\r\n" counts as one break.
        QTest::newRow("line breaks end sentences")
            << "Line one\nLine two\r\nLine three" << QStringList{"Line one", "Line two Line three"};
        // A sentence counts as Japanese even when it begins with Latin letters, so the two in the
        // middle join each other but neither English neighbour.
        QTest::newRow("scripts are not joined")
            << u"First. CBT方式の試験です。Wi-Fiを切ってください。Thank you."_qs
            << QStringList{"First.", u"CBT方式の試験です。Wi-Fiを切ってください。"_qs, "Thank you."};
        // With nothing to pronounce the result is an empty list, not a list holding an empty
        // piece.
        QTest::newRow("punctuation only") << u"。。！ … ?"_qs << QStringList{};
        QTest::newRow("empty") << QString() << QStringList{};
    }

    void splits()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, pieces);
        QCOMPARE(TTextSplitter::Split(text), pieces);
    }

    // Long texts: every piece within the bound, cut at the best break, nothing lost.
    void longTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pieceEnd");  // what every piece but the last ends with, if anything

        // Twelve clauses of 12 characters and a short ending make one sentence of 148 characters,
        // which offers no break better than the clause mark.
        QString clauses;
        for (int i = 0; i < 12; ++i)
            clauses += u"ここは長い文の一部分で、"_qs;
        QTest::newRow("Japanese clauses") << clauses + u"終わり。"_qs << u"、"_qs;
        // 300 characters with blanks as the only breaks. The blank at a cut is dropped, so a piece
        // must end in "word" and not in "word ".
        QString words;
        for (int i = 0; i < 60; ++i)
            words += "word ";
        QTest::newRow("English without sentence end") << words << QString("word");
        QTest::newRow("kana without any break") << QString(300, QChar(u'あ')) << QString();
        // Each character takes two UTF-16 units, 260 in all, so a cut at an odd offset would halve
        // one.
        QString pairs;
        for (int i = 0; i < 130; ++i)
            pairs += QString::fromUcs4(U"\U0002000B");  // a kanji outside the basic plane
        QTest::newRow("surrogate pairs without break") << pairs << QString();
        QString huge;
        while (huge.size() < 100'000)
            huge += u"残り時間はあと十五分です、答案を見直してください。"_qs;
        QTest::newRow("100,000 characters") << huge << QString();
        QTest::newRow("100,000 letters in one word") << QString(100'000, QChar(u'x')) << QString();
    }

    // Checks properties instead of exact pieces, so the rows hold for whatever value
    // MaxPieceLength has, as long as each text is longer than one piece.
    void longTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, pieceEnd);
        const QStringList pieces = TTextSplitter::Split(text);
        QVERIFY(pieces.size() > 1);
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            const QString &piece = pieces[i];
            QVERIFY2(piece.size() <= TTextSplitter::MaxPieceLength, qPrintable(QString::number(piece.size())));
            QVERIFY(!piece.back().isHighSurrogate());
            QVERIFY(!piece.front().isLowSurrogate());
            // The last piece is exempt because it holds whatever is left: the Japanese clauses end
            // in a full stop there, not in a clause mark.
            if (!pieceEnd.isEmpty() && i + 1 < pieces.size())
                QVERIFY2(piece.endsWith(pieceEnd), qPrintable(piece));
        }
        // Joining without a separator is enough, as Letters removes blanks on both sides. A
        // character lost, doubled or moved at a cut shows up here.
        QCOMPARE(Letters(pieces.join(QString())), Letters(text));
    }

    // Text without punctuation is cut where a reader would breathe, in pieces the
    // synthesiser renders at its normal pace: Japanese at most JapaneseMaxLength, and a
    // stretch longer than LongestRun without a pause gets a clause mark at a phrase end
    // (Open JTalk reads such a stretch at a third of its pace).
    void withoutPunctuation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pieces");  // empty: only the bounds are checked
        QTest::addColumn<bool>("paced");          // no stretch of a piece outruns LongestRun

        const QString phrase = u"受験者は試験監督者の指示に従って"_qs;  // 16 characters, no clause mark
        QString phrases;
        for (int i = 0; i < 6; ++i)
            phrases += phrase;
        const QString paused = phrase + u"、"_qs;
        QTest::newRow("Japanese without clause marks, paused and cut after kana")
            << phrases
            // A pause after each 従って; the first piece within JapaneseFirstLength, the
            // next within JapaneseMaxLength, each ending at a pause.
            << QStringList{paused, paused + paused + paused, paused + phrase} << true;
        QString blanks;
        for (int i = 0; i < 5; ++i)
            blanks += u"答案用紙に名前を書いてください　"_qs;
        QTest::newRow("Japanese with blanks, cut at a blank, no pause added")
            << blanks.trimmed()
            << QStringList{u"答案用紙に名前を書いてください"_qs,
                           u"答案用紙に名前を書いてください　答案用紙に名前を書いてください　答案用紙に名前を書いてください"_qs,
                           u"答案用紙に名前を書いてください"_qs}
            << true;
        QString mixed;
        for (int i = 0; i < 4; ++i)
            mixed += u"ログインしたらStartボタンを押して"_qs;
        QTest::newRow("Japanese and Latin, paused after kana")
            << mixed
            << QStringList{u"ログインしたらStartボタンを、押してログインしたら、"_qs,
                           u"Startボタンを押して、ログインしたらStartボタンを、押してログインしたら、Startボタンを押して"_qs}
            << true;
        // Sentences of an exam's instructions run together without their marks.
        const QString instructions =
            u"右上に置いてください携帯電話やスマートウォッチなどの電子機器は電源を切ってかばんの中にしまってください"
            u"解答用紙には氏名と受験番号をはっきりと記入してください試験時間は九十分です途中で退室することはできません"_qs;
        QTest::newRow("instructions without marks") << instructions << QStringList{} << true;
        QString run;
        while (run.size() < 2000)
            run += u"注意事項をよく読んでから解答を始めてください"_qs;
        QTest::newRow("2,000 characters of Japanese in one run") << run << QStringList{} << true;
        // Nowhere to pause: cut at the bound, as it is.
        QTest::newRow("kanji alone, cut at the bound") << QString(130, QChar(u'漢')) << QStringList{} << false;
        // A kanji word and its kana ending stay together: no cut at 始|め, no pause.
        QTest::newRow("short Japanese stays whole")
            << u"試験を始めてください"_qs << QStringList{u"試験を始めてください"_qs} << true;
        const QString clause = u"受験票と写真付きの身分証明書を机の右上に置いてください。"_qs;  // 28 without a mark
        QTest::newRow("a clause of a punctuated text stays as written")
            << clause + clause << QStringList{clause, clause} << true;
    }

    void withoutPunctuation()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, pieces);
        QFETCH(bool, paced);
        const QStringList got = TTextSplitter::Split(text);
        if (!pieces.isEmpty())
            QCOMPARE(got, pieces);
        for (qsizetype i = 0; i < got.size(); ++i) {
            QVERIFY2(got[i].size() <= TTextSplitter::JapaneseMaxLength, qPrintable(got[i]));
            if (i + 1 < got.size())  // no piece but the rest at the end is a mere word
                QVERIFY2(got[i].size() > TTextSplitter::JapaneseFirstLength / 3, qPrintable(got[i]));
            qsizetype stretch = 0;  // characters since the last pause
            for (QChar c : got[i]) {
                stretch = c == u'、' || c == u'。' || c.isSpace() ? 0 : stretch + 1;
                QVERIFY2(!paced || stretch <= TTextSplitter::LongestRun, qPrintable(got[i]));
            }
        }
        // Nothing lost, nothing but pauses added.
        QCOMPARE(Letters(got.join(QString())).remove(u'、'), Letters(text).remove(u'、'));
    }

    // The script of a piece decides: the chosen voice keeps what it can read, and the rest goes to
    // another voice of the catalogue.
    void voices_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TVoiceToken>("chosen");
        QTest::addColumn<bool>("withOpenJTalk");
        QTest::addColumn<QStringList>("expected");  // "piece|voice id"

        QTest::newRow("Japanese with an English voice: Open JTalk")
            << u"試験を始めます。"_qs << Slt << true << QStringList{u"試験を始めます。|/voices/m001.htsvoice"_qs};
        QTest::newRow("Japanese without Open JTalk: espeak-ng Japanese")
            << u"試験を始めます。"_qs << EspeakEn << false << QStringList{u"試験を始めます。|jpx/ja"_qs};
        QTest::newRow("Latin inside Japanese stays with the Japanese voice")
            << u"CBT方式の試験です。"_qs << OpenJTalk << true
            << QStringList{u"CBT方式の試験です。|/voices/m001.htsvoice"_qs};
        QTest::newRow("English with Open JTalk chosen: Flite")
            << "Five minutes left." << OpenJTalk << true << QStringList{"Five minutes left.|slt"};
        // Only the script is looked at, not the language, so a German voice keeps English text.
        QTest::newRow("English with a German voice: the chosen voice reads Latin")
            << "Five minutes left." << EspeakDe << true << QStringList{"Five minutes left.|gmw/de"};
        QTest::newRow("Russian with Flite: espeak-ng Russian")
            << u"Осталось пять минут."_qs << Slt << true << QStringList{u"Осталось пять минут.|zle/ru"_qs};
        // Characters shared by Chinese and Japanese follow the chosen voice if it reads them. With
        // Slt chosen, the kanji word 注意 below goes to the Japanese voice instead.
        QTest::newRow("Chinese characters with a Chinese voice stay with it")
            << u"考试开始"_qs << EspeakCmn << true << QStringList{u"考试开始|sit/cmn"_qs};
        // The reverse of "CBT" inside Japanese: a Latin voice cannot take over the kanji, so the
        // sentence is cut on both sides of the word and the blanks there are dropped.
        QTest::newRow("a Japanese word inside English gets its own piece")
            << u"Please read 注意 carefully."_qs << Slt << true
            << QStringList{"Please read|slt", u"注意|/voices/m001.htsvoice"_qs, "carefully.|slt"};
        // Digits belong to no script of their own; a Japanese sentence before them is enough to
        // make them Japanese, although Slt is chosen.
        QTest::newRow("digits alone follow the text's script")
            << u"残り時間です。10:00"_qs << Slt << true
            << QStringList{u"残り時間です。|/voices/m001.htsvoice"_qs, u"10:00|/voices/m001.htsvoice"_qs};
        QTest::newRow("digits in an English text go to the chosen voice")
            << "10:00" << Slt << true << QStringList{"10:00|slt"};
        // The piece is still returned, with a token that has no id, so the caller can tell which
        // text went unread.
        QTest::newRow("Korean with no Korean voice: none")
            << u"시험 시작"_qs << Slt << true << QStringList{u"시험 시작|none"_qs};
    }

    void voices()
    {
        QFETCH(QString, text);
        QFETCH(TVoiceToken, chosen);
        QFETCH(bool, withOpenJTalk);
        QFETCH(QStringList, expected);
        QList<TVoiceToken> catalogue{Slt, EspeakEn, EspeakJa, EspeakDe, EspeakRu, EspeakCmn};
        if (withOpenJTalk)
            catalogue.prepend(OpenJTalk);
        const TScriptVoices rules(catalogue);
        QStringList got;
        for (const TScriptVoices::TPiece &piece : rules.Pieces(text, chosen))
            got << piece.Text + u'|' + Named(piece.Voice);
        QCOMPARE(got, expected);
        // CanRead has to agree with Pieces: it is true exactly when no expected piece carries
        // "none".
        QCOMPARE(rules.CanRead(text, chosen), !expected.join(QString()).contains(QLatin1String("|none")));
    }

    // A piece whose synthesiser failed or hung goes to the next family that reads it.
    void fallbacks_data()
    {
        QTest::addColumn<QString>("piece");
        QTest::addColumn<TVoiceToken>("failed");
        QTest::addColumn<QString>("expected");  // voice id, or "none"

        QTest::newRow("Open JTalk to espeak-ng Japanese") << u"試験を始めます。"_qs << OpenJTalk << "jpx/ja";
        QTest::newRow("espeak-ng Japanese to Open JTalk") << u"試験を始めます。"_qs << EspeakJa << OpenJTalk.Id;
        QTest::newRow("Latin inside Japanese stays Japanese") << u"CBT方式です。"_qs << OpenJTalk << "jpx/ja";
        // On their own, digits say nothing about the script, so the failed voice does: Open JTalk
        // reads Japanese, and the replacement must too.
        QTest::newRow("digits keep the failed voice's script") << "10:00" << OpenJTalk << "jpx/ja";
        // The German voice could read the script as well, but the English one is expected.
        QTest::newRow("Flite to espeak-ng English") << "Five minutes left." << Slt << "gmw/en-US";
        QTest::newRow("espeak-ng English to Flite") << "Five minutes left." << EspeakEn << "slt";
        // The other voices of the catalogue do not read Cyrillic, so the answer is a token without
        // an id.
        QTest::newRow("Russian has no other family") << u"Осталось пять минут."_qs << EspeakRu << "none";
    }

    void fallbacks()
    {
        QFETCH(QString, piece);
        QFETCH(TVoiceToken, failed);
        QFETCH(QString, expected);
        const TScriptVoices rules({OpenJTalk, Slt, EspeakEn, EspeakJa, EspeakDe, EspeakRu, EspeakCmn});
        QCOMPARE(Named(rules.FallbackFor(piece, failed)), expected);
    }
};

QTEST_GUILESS_MAIN(TestTextPieces)
#include "test_text_pieces.moc"
