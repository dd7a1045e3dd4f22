// The window's language: which file a code reads, and what a missing or unreadable file
// leaves.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "TestFiles.h"
#include "files/TLanguage.h"

// Each row of use_data() becomes one run of use() in a temporary folder of its own, so no language
// file carries over between cases.
class TestLanguage : public QObject
{
    Q_OBJECT

private slots:
    void use_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("present");  // the file there: "file", "folder" (unreadable) or "none"
        QTest::addColumn<int>("load");
        QTest::addColumn<QString>("start");  // the text of [Playback] Start afterwards
        using L = TLanguage::TLoad;
        QTest::newRow("ja") << "ja"
                            << "file" << int(L::Loaded) << "ja start";
        QTest::newRow("en") << "en"
                            << "file" << int(L::Loaded) << "en start";
        // For "fr", use() writes lang_en.lng, since only "ja" picks the Japanese file; the load
        // succeeds, yet Code() must still answer "fr".
        QTest::newRow("any other code reads English") << "fr"
                                                      << "file" << int(L::Loaded) << "en start";
        QTest::newRow("missing") << "ja"
                                 << "none" << int(L::Missing) << "[NO_LANG]";
        // A folder bearing the file's name exists but cannot be read as text, which keeps this
        // case apart from Missing.
        QTest::newRow("unreadable") << "en"
                                    << "folder" << int(L::Unreadable) << "[NO_LANG]";
    }
    void use()
    {
        QFETCH(QString, code);
        QFETCH(QString, present);
        QFETCH(int, load);
        QFETCH(QString, start);
        QTemporaryDir dir;
        const QString file = dir.filePath(code == "ja" ? "lang/lang_ja.lng" : "lang/lang_en.lng");
        if (present == "file")
            QVERIFY(WriteBytes(file, "[Playback]\nStart=" + (code == "ja" ? QByteArray("ja") : "en") + " start\n"));
        else if (present == "folder")
            QVERIFY(QDir().mkpath(file));

        // The path has no trailing slash here, while the switching test adds one; the lang folder
        // must be found either way.
        TLanguage language(dir.path());
        QString error;
        QCOMPARE(int(language.Use(code, &error)), load);
        QCOMPARE(language.Code(), code);
        QCOMPARE(language.Text("Playback", "Start"), start);
        // Only Unreadable fills the error text. A missing file is told by the return value alone,
        // so the error stays empty.
        QCOMPARE(error.isEmpty(), load != int(TLanguage::TLoad::Unreadable));
    }

    // A language whose file is missing leaves no text of the one before.
    void switchingToAMissingFileDropsTheOld()
    {
        QTemporaryDir dir;
        QVERIFY(WriteBytes(dir.filePath("lang/lang_en.lng"), "[Playback]\nStart=Start\n"));
        TLanguage language(dir.path() + "/");
        // This load must succeed first, or the placeholder checked at the end would prove nothing
        // about dropping old text.
        QCOMPARE(language.Use("en", nullptr), TLanguage::TLoad::Loaded);
        QCOMPARE(language.Use("ja", nullptr), TLanguage::TLoad::Missing);
        QCOMPARE(language.Text("Playback", "Start"), QString("[NO_LANG]"));
    }
};

QTEST_GUILESS_MAIN(TestLanguage)
#include "test_language.moc"
