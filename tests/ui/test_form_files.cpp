#include <QtTest>

#include <memory>

#include <sys/stat.h>

#include "FormFixture.h"
#include "TFileSizeCap.h"
#include "TestFiles.h"
#include "core/TEventList.h"
#include "core/TPlaybackEngine.h"
#include "ui/list/TListFiles.h"

namespace {
const QByteArray Bom("\xEF\xBB\xBF");
const QByteArray Header("Enabled,TimeSec,Text,Volume,Rate\r\n");

// Accepts the next file dialog with this file.
}  // namespace

class TestFormFiles : public QObject
{
    Q_OBJECT

private slots:
    // A default file with awkward lines is loaded at start-up and written back at close
    // in its normal form.
    void defaultFileRoundTrip()
    {
        auto folder = std::make_shared<ProgramFolder>();
        QVERIFY(WriteBytes(folder->DefaultFile(), "header\n"
                                                  "1,10,\"say \"\"hi\"\", now\",80,-2\n"
                                                  "\n"
                                                  "0, 5,\"\xE4\xBA\x94\xE5\x88\x86\",250,-30\r"
                                                  "1,7,short\n"
                                                  "1,$1E,x\"y\"z,50,0,extra\r\n"));
        {
            FormFixture f({}, true, folder);
            QCOMPARE(f->Events()->Count(), 3);
            QCOMPARE(f->Events()->At(0).Text, QString("say \"hi\", now"));
            QCOMPARE(f->Events()->At(1).Text, QString::fromUtf8("五分"));
            QCOMPARE(f->Events()->At(1).Volume, 250);
            QCOMPARE(f->Playback()->PlayState(), psStopped);
            f->close();
        }
        const QByteArray expected = Bom + Header + "1,10,\"say \"\"hi\"\", now\",80,-2\r\n"
                                    + "0,5,\"\xE4\xBA\x94\xE5\x88\x86\",250,-30\r\n" + "1,30,\"xyz\",50,0\r\n";
        QCOMPARE(ReadBytes(folder->DefaultFile()), expected);
    }

    void closingDuringARunSavesWithoutTheCue()
    {
        FormFixture f;
        f.Add("5", "a");
        f->Ui().ButtonStart->click();
        f.Tick();
        f->close();
        QCOMPARE(ReadBytes(f.folder->DefaultFile()), Bom + Header + "1,5,\"a\",100,0\r\n");
        QCOMPARE(f->Playback()->PlayState(), psPlaying);  // neither stopped nor paused first
    }

    // An edit reaches the default file shortly after it, with no close: a kill loses
    // nothing. A burst of edits waits for its last one.
    void editsAreWrittenWithoutAClose()
    {
        FormFixture f;
        f->ListFiles()->SetSaveDelay(50);
        f.Add("5", "a");
        f.Add("6", "b");
        QVERIFY(!QFileInfo::exists(f.folder->DefaultFile()));  // not on every keystroke
        QVERIFY(f->ListFiles()->Unsaved());
        QTRY_COMPARE(ReadBytes(f.folder->DefaultFile()), Bom + Header + "1,5,\"a\",100,0\r\n1,6,\"b\",100,0\r\n");
        QVERIFY(!f->ListFiles()->Unsaved());
        // Switching a row off is an edit too.
        QTest::keyClick(f->Ui().StringGridEvents, Qt::Key_Space);
        QTRY_COMPARE(ReadBytes(f.folder->DefaultFile()), Bom + Header + "1,5,\"a\",100,0\r\n0,6,\"b\",100,0\r\n");
    }

    // Starting a run writes a changed list first, and a change during a run is written
    // at once: the record of the run never names a list the disk does not hold.
    void aRunWritesTheListAtOnce()
    {
        FormFixture f;
        f.Add("5", "a");
        f->Ui().ButtonStart->click();
        QCOMPARE(f->Playback()->PlayState(), psPlaying);
        QCOMPARE(ReadBytes(f.folder->DefaultFile()), Bom + Header + "1,5,\"a\",100,0\r\n");
        QTest::keyClick(f->Ui().StringGridEvents, Qt::Key_Space);
        QCOMPARE(ReadBytes(f.folder->DefaultFile()), Bom + Header + "0,5,\"a\",100,0\r\n");
    }

    // Opening the list left last time is no change: the file is not written again.
    void openingTheDefaultListWritesNothing()
    {
        auto folder = std::make_shared<ProgramFolder>();
        const QByteArray list = Header + "1,5,a,100,0\n";
        QVERIFY(WriteBytes(folder->DefaultFile(), list));
        FormFixture f({}, true, folder);
        QCOMPARE(f->Events()->Count(), 1);
        QVERIFY(!f->ListFiles()->Unsaved());
        QCoreApplication::processEvents();
        QCOMPARE(ReadBytes(folder->DefaultFile()), list);
    }

    void emptyListWritesTheHeaderOnly()
    {
        FormFixture f;
        f->close();
        QCOMPARE(ReadBytes(f.folder->DefaultFile()).size(), 37);
    }

    // A default file that cannot be decoded is kept aside, the user is told once, and
    // the close-time save does not destroy it.
    void undecodableDefaultFileIsKept_data()
    {
        QTest::addColumn<QByteArray>("garbage");
        QTest::newRow("neither UTF-8 nor Shift_JIS") << QByteArray("Enabled\r\n1,1,\xFF\xFE\x80\x81\xFF,1,1\r\n");
        QTest::newRow("UTF-8 with one Latin-1 byte")
            << Bom + Header + "1,1,\"" + QStringLiteral("Grüße aus Köln").toUtf8() + "\xE9\",1,1\r\n";
    }
    void undecodableDefaultFileIsKept()
    {
        QFETCH(QByteArray, garbage);
        auto folder = std::make_shared<ProgramFolder>();
        QVERIFY(WriteBytes(folder->DefaultFile(), garbage));
        QString title;
        CloseNextModal(&title);
        FormFixture f({}, true, folder);
        QCOMPARE(title, QString("Voxtide"));
        QVERIFY(QApplication::activeModalWidget() == nullptr);  // one message, no second box
        QCOMPARE(f->Events()->Count(), 0);
        const QStringList kept = QDir(folder->dir.path()).entryList({"Voxtide_default.csv.unreadable-*"});
        QCOMPARE(kept.size(), 1);
        QCOMPARE(ReadBytes(folder->Path(kept.first())), garbage);
        f->close();
        QCOMPARE(ReadBytes(folder->Path(kept.first())), garbage);
    }

    // A close-time save that fails says that the list was not saved, which file, why,
    // and what became of the file there; the window closes all the same.
    void failedSaveAtCloseIsReportedAndTheWindowCloses_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::newRow("nearly full disk") << true;
        QTest::newRow("folder gone") << false;
    }
    void failedSaveAtCloseIsReportedAndTheWindowCloses()
    {
        QFETCH(bool, fullDisk);
        FormFixture f;
        const QString path = f.folder->DefaultFile();
        const QByteArray previous = Bom + Header + "1,1,\"previous\",100,0\r\n";
        QVERIFY(WriteBytes(path, previous));
        for (int i = 0; i < 200; ++i)
            f.Add(QString::number(i), QStringLiteral("an event that does not fit on the disk any more"));
        std::unique_ptr<TFileSizeCap> cap;
        if (fullDisk) {
            cap = std::make_unique<TFileSizeCap>(4096);
            QVERIFY(cap->ok);
        } else {
            QVERIFY(f.folder->dir.remove());
        }
        QString title;
        QString text;
        CloseNextModal(&title, &text);
        QVERIFY(f->close());
        cap.reset();
        QCOMPARE(title, QString("Error"));
        QVERIFY2(text.contains("The event list was not saved."), qPrintable(text));
        QVERIFY2(text.contains(QDir::toNativeSeparators(path)), qPrintable(text));
        QVERIFY2(!text.contains("Unknown error"), qPrintable(text));
        if (fullDisk) {
            QVERIFY2(text.contains(qt_error_string(EFBIG)), qPrintable(text));
            QVERIFY2(text.contains("The previous file there is unchanged."), qPrintable(text));
            QCOMPARE(ReadBytes(path), previous);
        } else {
            QVERIFY2(text.contains("No file was written there."), qPrintable(text));
        }
        QVERIFY(!f->isVisible());
    }

    // Temporary files of a save cut off before its rename are removed at the next start;
    // files the user named alike stay.
    void saveLeftoversAreRemovedAtStart()
    {
        auto folder = std::make_shared<ProgramFolder>();
        const QByteArray list = Bom + Header + "1,5,\"a\",100,0\r\n";
        QVERIFY(WriteBytes(folder->DefaultFile(), list));
        QVERIFY(WriteBytes(folder->Path("Voxtide_default.csv.saving-q7Rt2Z"), Bom + Header + "1,5,"));
        QVERIFY(WriteBytes(folder->Path("Voxtide_default.csv.backup"), list));
        FormFixture f({}, true, folder);
        QCOMPARE(f->Events()->Count(), 1);
        QCOMPARE(QDir(folder->dir.path()).entryList({"Voxtide_default.csv*"}, QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{"Voxtide_default.csv", "Voxtide_default.csv.backup"}));
    }

    void importReplacesTheListAndSilencesAPreview()
    {
        FormFixture f;
        f.Add("99", "old");
        const QString path = f.folder->Path("in.csv");
        QVERIFY(WriteBytes(path, Header + "1,3,\"new\",10,2\r\n"));
        f.voice.Calls.clear();
        AnswerFileDialog(f->Ui().OpenDialog(), path);
        f->Ui().MainMenuCsvImport->trigger();
        QCOMPARE(f->Events()->Count(), 1);
        QCOMPARE(f->Events()->At(0).Text, QString("new"));
        QVERIFY(f.voice.Calls.contains("Purge()"));
        QCOMPARE(f->Ui().ButtonStart->text(), f->GetLangText("Playback", "Start"));
    }

    // An import during a run ends it as a halt does: clock off, voice silenced, state
    // stopped, no stop cue. The voice then hears of the texts due next in the list the
    // import leaves: the file's, or the old list's when the file is refused.
    void importDuringARunHaltsIt_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("ahead");
        QTest::newRow("file read") << Header + "1,3,\"new\",10,2\r\n1,8,\"later\",100,0\r\n"
                                   << "new/10/2 later/100/0";
        QTest::newRow("header only") << Header << "old later/100/0";
    }
    void importDuringARunHaltsIt()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, ahead);
        FormFixture f;
        f.Add("1", "old first");
        f.Add("9", "old later");
        f->Ui().ButtonStart->click();
        QCOMPARE(f.cues.size(), 1);  // the start cue
        f.Tick();
        QVERIFY(f.voice.Calls.contains("Speak(old first)"));
        const QString path = f.folder->Path("in.csv");
        QVERIFY(WriteBytes(path, bytes));
        f.voice.Calls.clear();
        f.voice.Ahead.clear();
        f.cues.clear();
        AnswerFileDialog(f->Ui().OpenDialog(), path);
        f->Ui().MainMenuCsvImport->trigger();
        QVERIFY(!f->Ui().TimerMain->IsActive());
        QVERIFY(f.voice.Calls.contains("Purge()"));
        QCOMPARE(f->Playback()->PlayState(), psStopped);
        QCOMPARE(f->Ui().ButtonStart->text(), f->GetLangText("Playback", "Start"));
        QVERIFY(f.cues.isEmpty());
        QVERIFY(!f.voice.Ahead.isEmpty());
        QCOMPARE(f.voice.Ahead.last(), ahead);
    }

    void importOfABadFileLeavesTheList_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("errorBox");
        QTest::newRow("header only") << Header << false;
        QTest::newRow("garbage") << QByteArray("a\r\n\xFF\xFE\x80\r\n") << true;
        QTest::newRow("UTF-8 with one Latin-1 byte")
            << Header + "1,3,\"" + QStringLiteral("Grüße aus Köln").toUtf8() + "\xE9\",10,2\r\n"
            << true;
    }
    void importOfABadFileLeavesTheList()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, errorBox);
        FormFixture f;
        f.Add("99", "old");
        const QString path = f.folder->Path("in.csv");
        QVERIFY(WriteBytes(path, bytes));
        QString title;
        if (errorBox)
            CloseNextModal(&title);
        AnswerFileDialog(f->Ui().OpenDialog(), path);
        f->Ui().MainMenuCsvImport->trigger();
        QCOMPARE(f->Events()->Count(), 1);
        QCOMPARE(f->Events()->At(0).Text, QString("old"));
        QCOMPARE(title, errorBox ? QString("Error") : QString());
    }

    // A named pipe chosen for import (no program writes to it) is refused at once, the
    // file named in the message, the list left as it was.
    void importOfAPipeIsRefusedAtOnce()
    {
        FormFixture f;
        f.Add("99", "old");
        const QString path = f.folder->Path("odd.csv");
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        QString text;
        CloseNextModal(nullptr, &text);
        AnswerFileDialog(f->Ui().OpenDialog(), path);
        f->Ui().MainMenuCsvImport->trigger();
        QVERIFY2(text.contains(QDir::toNativeSeparators(path)) && text.contains("not a file"), qPrintable(text));
        QCOMPARE(f->Events()->Count(), 1);
    }

    void exportWritesTheListAndChangesNothing()
    {
        FormFixture f;
        f.Add("5", "a");
        const QString path = f.folder->Path("out.csv");
        AnswerFileDialog(f->Ui().SaveDialog(), path);
        f->Ui().MainMenuCsvExport->trigger();
        QCOMPARE(ReadBytes(path), Bom + Header + "1,5,\"a\",100,0\r\n");
        QCOMPARE(f->Events()->Count(), 1);
    }
};

QTEST_MAIN(TestFormFiles)
#include "test_form_files.moc"
