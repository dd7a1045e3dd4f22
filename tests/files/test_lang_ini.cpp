/*
 * Checks how language file bytes become section and key lookups, mostly through a table of tiny
 * files. Qt Test pairs a slot with the _data slot of the same name and runs it once per row, so a
 * new parsing rule usually needs only a new row. Parsing is tested on bytes in memory through
 * Parse, while Load is tested on real files: a large one, paths that cannot be read, and the
 * shipped translations. The slots share no state, as every run builds its own reader and any
 * temporary folder it needs. The shipped files are found through VOXTIDE_LANG_DIR, which the build
 * must define as a string literal.
 */
#include <QtTest>

#include <QTemporaryDir>

#include "files/TLangIni.h"

// Reading language files: the INI reader and the two files that ship with the program.
class TestLangIni : public QObject
{
    Q_OBJECT

private slots:
    // Each row is one file, one question and its answer. Has and text are separate columns because
    // an absent key and a key with an empty value both give empty text, and only Has tells them
    // apart.
    void lookup_data()
    {
        // Values in a row must follow the order and types of these columns. Qt Test stores a bare
        // literal as QString, so the file bytes need an explicit QByteArray.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("has");
        QTest::addColumn<QString>("text");

        const QByteArray bom("\xEF\xBB\xBF");
        QTest::newRow("BOM skipped before header") << bom + "[A]\nk=v\n"
                                                   << "A"
                                                   << "k" << true << "v";
        QTest::newRow("no BOM") << QByteArray("[A]\nk=v") << "A"
                                << "k" << true << "v";
        // Only one mark is dropped. The second stays as U+FEFF in front of the bracket, so the
        // line is no header, section A never opens and k belongs to nothing.
        QTest::newRow("second BOM is text") << bom + bom + "[A]\nk=v\n"
                                            << "A"
                                            << "k" << false << "";
        QTest::newRow("BOM inside the text kept") << QByteArray("[A]\nk=x\xEF\xBB\xBFy\n") << "A"
                                                  << "k" << true << QStringLiteral(u"x\uFEFFy");
        // The same bytes are asked about twice: finding j shows that a lone CR starts a new line,
        // and the next row shows that k's value stops there instead of running on.
        QTest::newRow("CR only") << QByteArray("[A]\rk=v\rj=w\r") << "A"
                                 << "j" << true << "w";
        QTest::newRow("CR only, value ends at CR") << QByteArray("[A]\rk=v\rj=w\r") << "A"
                                                   << "k" << true << "v";
        QTest::newRow("LF only") << QByteArray("[A]\nk=v\nj=w\n") << "A"
                                 << "k" << true << "v";
        QTest::newRow("CRLF") << QByteArray("[A]\r\nk=v\r\nj=w\r\n") << "A"
                              << "k" << true << "v";
        QTest::newRow("mixed breaks") << QByteArray("[A]\r\nk=v\rj=w\nm=x") << "A"
                                      << "m" << true << "x";
        QTest::newRow("blanks and tabs around the line") << QByteArray(" \t [A] \t\n\t  k = v \t \n") << "A"
                                                         << "k" << true << "v";
        QTest::newRow("blanks around the section name") << QByteArray("[ \tA\t ]\nk=v") << "A"
                                                        << "k" << true << "v";
        QTest::newRow("blanks around equals") << QByteArray("[A]\nmy key \t =\t my value") << "A"
                                              << "my key" << true << "my value";
        // Bytes 01 to 1F are trimmed like spaces, which QString::trimmed would not do for 01, 02,
        // 03 or 1F.
        QTest::newRow("control characters are blanks") << QByteArray("[A]\n\x01\x1Fk\x02=\x03v\x1F\n") << "A"
                                                       << "k" << true << "v";
        // C2 A0 is the UTF-8 form of U+00A0. QString::trimmed would strip it, so trimming in the
        // reader has to be narrower than Qt's idea of white space.
        QTest::newRow("no-break space is not a blank") << QByteArray("[A]\nk=\xC2\xA0v\xC2\xA0\n") << "A"
                                                       << "k" << true << QStringLiteral(u"\u00A0v\u00A0");
        QTest::newRow("comment line") << QByteArray("[A]\n;k=v\n") << "A"
                                      << ";k" << false << "";
        QTest::newRow("indented comment") << QByteArray("[A]\n  ; k=v\nk=w") << "A"
                                          << "k" << true << "w";
        QTest::newRow("semicolon inside value kept") << QByteArray("[A]\nk=v ; not a comment") << "A"
                                                     << "k" << true << "v ; not a comment";
        QTest::newRow("commented header does not open") << QByteArray("[A]\n;[B]\nk=v") << "A"
                                                        << "k" << true << "v";
        QTest::newRow("lines before first section ignored") << QByteArray("k=v\n[A]\nj=w") << "A"
                                                            << "k" << false << "";
        // An empty section name is legal, as the row with [] shows, so early lines must not end up
        // under that name either.
        QTest::newRow("lines before first section in no section") << QByteArray("k=v\n[A]\n") << ""
                                                                  << "k" << false << "";
        QTest::newRow("repeated section keeps first value")
            << QByteArray("[A]\nk=first\n[B]\nx=1\n[A]\nk=second\n") << "A"
            << "k" << true << "first";
        // A second block of the same name is dropped whole, not merged: new is lost although the
        // first block has no such key.
        QTest::newRow("repeated section adds no keys") << QByteArray("[A]\nk=first\n[A]\nnew=v\n") << "A"
                                                       << "new" << false << "";
        QTest::newRow("repeated section in other case ignored") << QByteArray("[A]\nk=first\n[a]\nnew=v\n") << "A"
                                                                << "new" << false << "";
        // Skipping lasts only until the next header with a new name. The k=w under [B] must be
        // read even though the repeated [A] before it was ignored.
        QTest::newRow("section after repeated one reads again") << QByteArray("[A]\n[A]\nk=v\n[B]\nk=w\n") << "B"
                                                                << "k" << true << "w";
        QTest::newRow("repeated key first wins") << QByteArray("[A]\nk=first\nk=second") << "A"
                                                 << "k" << true << "first";
        QTest::newRow("repeated key in other case first wins") << QByteArray("[A]\nKey=first\nKEY=second") << "A"
                                                               << "key" << true << "first";
        // A bare k already counts as the first occurrence, with an empty value, so the later
        // k=second does not fill it in.
        QTest::newRow("repeated key, first without value wins") << QByteArray("[A]\nk\nk=second") << "A"
                                                                << "k" << true << "";
        QTest::newRow("same key in two sections") << QByteArray("[A]\nk=a\n[B]\nk=b") << "B"
                                                  << "k" << true << "b";
        QTest::newRow("section case-insensitive") << QByteArray("[EventList]\nk=v") << "EVENTLIST"
                                                  << "k" << true << "v";
        QTest::newRow("key case-insensitive") << QByteArray("[A]\nDeleteAll=v") << "a"
                                              << "deleteall" << true << "v";
        QTest::newRow("non-ASCII case-insensitive") << QByteArray("[Ä]\nÉ=v") << "ä"
                                                    << "é" << true << "v";
        QTest::newRow("key without equals present and empty") << QByteArray("[A]\nflag\n") << "A"
                                                              << "flag" << true << "";
        QTest::newRow("key without equals keeps inner blanks") << QByteArray("[A]\n  two words  \n") << "A"
                                                               << "two words" << true << "";
        // The line splits at its first equals sign: "k = a=b = c" gives the key "k" and the value
        // "a=b = c", with inner blanks intact.
        QTest::newRow("further equals belong to value") << QByteArray("[A]\nk = a=b = c") << "A"
                                                        << "k" << true << "a=b = c";
        QTest::newRow("value trailing blanks removed") << QByteArray("[A]\nk=  v  v  ") << "A"
                                                       << "k" << true << "v  v";
        QTest::newRow("quotes kept") << QByteArray("[A]\nk=\"quoted\" 'x'") << "A"
                                     << "k" << true << "\"quoted\" 'x'";
        QTest::newRow("backslash n stays two characters") << QByteArray("[A]\nk=a\\nb\\") << "A"
                                                          << "k" << true << "a\\nb\\";
        QTest::newRow("backslash does not continue the line") << QByteArray("[A]\nk=a\\\nb=c") << "A"
                                                              << "b" << true << "c";
        QTest::newRow("ampersand kept") << QByteArray("[A]\nk=Delete &All && more") << "A"
                                        << "k" << true << "Delete &All && more";
        QTest::newRow("empty value at end of file") << QByteArray("[EventList]\nTime=") << "EventList"
                                                    << "Time" << true << "";
        QTest::newRow("empty value then blanks") << QByteArray("[EventList]\nTime=  \t\n") << "EventList"
                                                 << "Time" << true << "";
        QTest::newRow("missing key") << QByteArray("[A]\nk=v") << "A"
                                     << "j" << false << "";
        QTest::newRow("missing section") << QByteArray("[A]\nk=v") << "B"
                                         << "k" << false << "";
        QTest::newRow("empty file") << QByteArray() << "A"
                                    << "k" << false << "";
        // Without a closing bracket "[B" is an ordinary line of section A: a key with no value,
        // found here as "[b" because keys ignore case.
        QTest::newRow("header needs closing bracket") << QByteArray("[A]\n[B\nk=v") << "A"
                                                      << "[b" << true << "";
        // The name runs to the last bracket of the line, so "[A]]" opens the section "A]".
        QTest::newRow("bracket inside header name") << QByteArray("[A]]\nk=v") << "A]"
                                                    << "k" << true << "v";
        QTest::newRow("empty section name") << QByteArray("[]\nk=v") << ""
                                            << "k" << true << "v";
        QTest::newRow("UTF-8 value") << QByteArray("[A]\nk=再生開始 ▶") << "A"
                                     << "k" << true << QStringLiteral(u"再生開始 ▶");
        // The literal is split after \xFF because b is a hex digit and would otherwise be read as
        // part of the escape.
        QTest::newRow("invalid UTF-8 replaced") << QByteArray("[A]\nk=a\xFF"
                                                              "b\n")
                                                << "A"
                                                << "k" << true << QStringLiteral(u"a\uFFFDb");
        // C3 announces a two-byte character, but a line feed cannot be its second byte. The
        // decoder must replace C3 alone; if it took the line feed too, j=w would become part of
        // k's value.
        QTest::newRow("invalid UTF-8 does not break the lines after") << QByteArray("[A]\nk=\xC3\nj=w") << "A"
                                                                      << "j" << true << "w";
    }
    // Has and Text are both asked, so they cannot disagree about a key. For an absent one, Text
    // must give an empty string.
    void lookup()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(bool, has);
        QFETCH(QString, text);

        const std::unique_ptr<TLangIni> ini = TLangIni::Parse(file);
        QVERIFY(ini);
        QCOMPARE(ini->Has(section, key), has);
        QCOMPARE(ini->Text(section, key), text);
    }

    void loadReadsWholeFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("test.lng");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Large enough that a partial read would miss the last key.
        QByteArray bytes("\xEF\xBB\xBF[A]\r\n");
        // The 5000 lines make a file of about 88 KB, more than a single 64 KB buffer holds.
        for (int i = 0; i < 5000; ++i)
            bytes += "k" + QByteArray::number(i) + "=value " + QByteArray::number(i) + "\r\n";
        bytes += "last=end";
        file.write(bytes);
        // QFile buffers writes, so the file is closed before Load opens the same path; otherwise
        // the tail with the last key could still be missing on disk.
        file.close();

        QString error = "untouched";
        const std::unique_ptr<TLangIni> ini = TLangIni::Load(path, &error);
        QVERIFY(ini);
        QCOMPARE(ini->Text("a", "k0"), QString("value 0"));
        QCOMPARE(ini->Text("A", "K4999"), QString("value 4999"));
        QCOMPARE(ini->Text("A", "last"), QString("end"));
    }

    // The paths are relative to a new temporary folder. Only "folder" exists there, created by the
    // test itself, so the other two rows fail because nothing is at that path.
    void loadFailure_data()
    {
        QTest::addColumn<QString>("relativePath");
        QTest::newRow("missing file") << "no-such.lng";
        QTest::newRow("directory") << "folder";
        QTest::newRow("under a missing folder") << "none/lang_en.lng";
    }
    void loadFailure()
    {
        QFETCH(QString, relativePath);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkdir("folder"));

        // Starts empty so that any text found afterwards must have come from Load.
        QString error;
        const std::unique_ptr<TLangIni> ini = TLangIni::Load(dir.filePath(relativePath), &error);
        QVERIFY(!ini);
        QVERIFY2(!error.trimmed().isEmpty(), "a failed load explains why");
    }

    // The error pointer is optional: a failing Load given null must still just return no reader,
    // without writing through it.
    void loadFailureWithoutErrorText()
    {
        QVERIFY(!TLangIni::Load(QStringLiteral("/nonexistent/voxtide/lang_en.lng"), nullptr));
    }

    void shippedFiles_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("Japanese") << "lang_ja.lng";
        QTest::newRow("English") << "lang_en.lng";
    }
    void shippedFiles()
    {
        QFETCH(QString, fileName);
        // Section and key pairs that both translations must supply. Add a pair here when the
        // program starts to use a new text, so that neither language can lack it unnoticed.
        static const char *const pairs[][2] = {
            {"MainMenu", "File"},         {"MainMenu", "ImportCSV"},  {"MainMenu", "ExportCSV"},
            {"MainMenu", "Language"},     {"EventList", "EventList"}, {"EventList", "Enabled"},
            {"EventList", "Time"},        {"EventList", "Text"},      {"EventList", "Volume"},
            {"EventList", "Rate"},        {"EventList", "DeleteAll"}, {"EventEdit", "EventEdit"},
            {"EventEdit", "Second"},      {"EventEdit", "Preview"},   {"EventEdit", "Add"},
            {"EventEdit", "Apply"},       {"EventEdit", "Delete"},    {"Playback", "Playback"},
            {"Playback", "Start"},        {"Playback", "Pause"},      {"Playback", "Stop"},
            {"Voice", "Voice"},           {"Time", "NextNone"},       {"Time", "NextIn"},
            {"Message", "TTSInitFailed"}, {"Message", "Fatal"},
        };

        QString error;
        const std::unique_ptr<TLangIni> ini = TLangIni::Load(QStringLiteral(VOXTIDE_LANG_DIR "/") + fileName, &error);
        QVERIFY2(ini, qPrintable(error));
        // QVERIFY2 leaves the function at the first failure, so one run reports only the first bad
        // pair of a file, named as section/key.
        for (const auto &pair : pairs) {
            const QString text = ini->Text(pair[0], pair[1]);
            // Text is empty for an absent key too, so this one check covers both a missing entry
            // and a blank one.
            QVERIFY2(!text.trimmed().isEmpty(), qPrintable(QString("%1/%2").arg(pair[0], pair[1])));
            // Parsing turns invalid UTF-8 into U+FFFD instead of failing, so a translation saved
            // in another encoding would load and show up only here.
            QVERIFY2(!text.contains(QChar::ReplacementCharacter), qPrintable(QString("%1/%2").arg(pair[0], pair[1])));
        }
    }

    void shippedMenusHaveAccessKeys_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("Japanese") << "lang_ja.lng";
        QTest::newRow("English") << "lang_en.lng";
    }
    void shippedMenusHaveAccessKeys()
    {
        QFETCH(QString, fileName);
        const std::unique_ptr<TLangIni> ini = TLangIni::Load(QStringLiteral(VOXTIDE_LANG_DIR "/") + fileName, nullptr);
        QVERIFY(ini);
        // Just the entries that must carry an access key; the other texts may do without one.
        const char *const pairs[][2] = {
            {"MainMenu", "File"},     {"MainMenu", "ImportCSV"},  {"MainMenu", "ExportCSV"},
            {"MainMenu", "Language"}, {"EventList", "DeleteAll"},
        };
        for (const auto &pair : pairs) {
            const QString text = ini->Text(pair[0], pair[1]);
            const qsizetype amp = text.indexOf(u'&');
            // Only the first ampersand counts. "Delete &All" has it at 7 and a letter at 8, so it
            // passes; "A && B" fails because another ampersand follows. The size check comes
            // before at(), which must not be called past the end when a text ends in an ampersand.
            QVERIFY2(amp >= 0 && amp + 1 < text.size() && text.at(amp + 1).isLetter(),
                     qPrintable(QString("%1/%2: %3").arg(pair[0], pair[1], text)));
        }
    }
};

// No test here needs a window, so the guiless main is enough. The moc output is included after the
// class because a Q_OBJECT class defined in a .cpp file has no header for it to be built from.
QTEST_GUILESS_MAIN(TestLangIni)
#include "test_lang_ini.moc"
