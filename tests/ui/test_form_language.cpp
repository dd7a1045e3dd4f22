#include <QtTest>

#include "FormFixture.h"
#include "TestFiles.h"
#include "core/TEventList.h"

namespace {
// The 27 caption targets, each read from the window.
QStringList Captions(TForm1 *f)
{
    auto *model = f->Ui().StringGridEvents->model();
    QStringList c{f->Ui().MainMenuFile->title(), f->Ui().MainMenuCsvImport->text(), f->Ui().MainMenuCsvExport->text(),
                  f->Ui().MainMenuLanguage->title(), f->Ui().GroupBoxEventList->title()};
    for (int col = 0; col < 5; ++col)
        c << model->index(0, col).data().toString();
    c << f->Ui().MenuItemDeleteAll->text() << f->Ui().GroupBoxEventEdit->title() << f->Ui().LabelEnabled->text()
      << f->Ui().LabelEventTime->text() << f->Ui().LabelText->text() << f->Ui().LabelVolume->text()
      << f->Ui().LabelRate->text() << f->Ui().LabelTimeSec->text() << f->Ui().ButtonSpeak->text()
      << f->Ui().ButtonAdd->text() << f->Ui().ButtonApply->text() << f->Ui().ButtonDelete->text()
      << f->Ui().GroupBoxPlayback->title() << f->Ui().ButtonStart->text() << f->Ui().ButtonStop->text()
      << f->Ui().GroupBoxVoice->title() << f->Ui().LabelNextRemain->text();
    return c;
}

// Reads from the directory compiled in as VOXTIDE_LANG_DIR, not from a test's program folder, so
// edits always start from the unedited text.
QByteArray ReadLang(const char *name)
{
    return ReadBytes(QStringLiteral(VOXTIDE_LANG_DIR "/") + name);
}

// A program folder whose English file has one text replaced.
std::shared_ptr<ProgramFolder> EditedEnglish(const QByteArray &from, const QByteArray &to)
{
    auto folder = std::make_shared<ProgramFolder>();
    QByteArray text = ReadLang("lang_en.lng");
    // Replaces every occurrence, and changes nothing if `from` is absent. Callers start a key with
    // a newline, as in "\nRate=", so that a longer key with the same ending is not hit.
    text.replace(from, to);
    // qFatal() because QVERIFY returns without a value and cannot be used in a function that
    // returns one.
    if (!WriteBytes(folder->Path("lang/lang_en.lng"), text))
        qFatal("cannot write the edited English file");
    return folder;
}
}  // namespace

class TestFormLanguage : public QObject
{
    Q_OBJECT

private slots:
    // Runs after a failed test too, so one test's language does not leak into the next.
    void cleanup() { qunsetenv("LC_ALL"); }

    void switchingReappliesEveryCaption()
    {
        qputenv("LC_ALL", "en_US.UTF-8");
        FormFixture f;
        QCOMPARE(f->LangCode(), QString("en"));
        const QStringList english = Captions(f.form.get());
        QCOMPARE(english.size(), 27);
        QVERIFY(!english.contains(QString()));
        QCOMPARE(english[0], QString("&File"));

        f->Ui().MainMenuLanguageJapanese->trigger();
        const QStringList japanese = Captions(f.form.get());
        QCOMPARE(japanese[0], QString::fromUtf8("ファイル(&F)"));
        QCOMPARE(japanese[5], QString::fromUtf8("有効"));
        for (int i = 0; i < 27; ++i)
            QVERIFY2(japanese[i] != english[i] || english[i] == "Time" || english[i].isEmpty(), qPrintable(english[i]));
        QCOMPARE(f->Ui().MainMenuLanguageJapanese->text(), QString("&Japanese"));
        QCOMPARE(f->Ui().MainMenuLanguageEnglish->text(), QString("&English"));

        // Choosing the current language again re-reads the file from disk.
        QByteArray edited = ReadLang("lang_ja.lng");
        edited.replace("Add=", "Add=X");
        QVERIFY(WriteBytes(f.folder->Path("lang/lang_ja.lng"), edited));
        f->Ui().MainMenuLanguageJapanese->trigger();
        QVERIFY(f->Ui().ButtonAdd->text().startsWith("X"));
    }

    // Qt's own texts follow the window's language: the file dialog's labels and the
    // message boxes' buttons are Japanese on a Japanese desktop and after the menu's
    // switch, English again after the switch back; the program's own messages too.
    void qtDialogsAndMessagesFollowTheLanguage()
    {
        qputenv("LC_ALL", "ja_JP.UTF-8");
        FormFixture f;
        QCOMPARE(f->LangCode(), QString("ja"));
        const auto lookIn = [&] {
            const QLabel *label = f->Ui().OpenDialog()->findChild<QLabel *>(QStringLiteral("lookInLabel"));
            return label ? label->text() : QString();
        };
        QVERIFY(!lookIn().isEmpty());
        QVERIFY2(lookIn() != QStringLiteral("Look in:"), qPrintable(lookIn()));
        QVERIFY(QCoreApplication::translate("QPlatformTheme", "Cancel") != QStringLiteral("Cancel"));

        // A list that is neither UTF-8 nor Shift_JIS is refused in the window's language.
        const QString bad = f.folder->Path(QStringLiteral("bad.csv"));
        QVERIFY(WriteBytes(bad, QByteArray("Enabled,TimeSec,Text,Volume,Rate\r\n1,1,\"\x81\xff\x80\",100,0\r\n")));
        QString title;
        QString text;
        QString openedIn;
        AnswerFileDialog(f->Ui().OpenDialog(), bad, &openedIn);
        CloseNextModal(&title, &text);
        f->Ui().MainMenuCsvImport->trigger();
        QCOMPARE(title, QString::fromUtf8("エラー"));
        QVERIFY2(text.contains(QString::fromUtf8("イベントリストは変わっていません")), qPrintable(text));

        f->Ui().MainMenuLanguageEnglish->trigger();
        QCoreApplication::processEvents();  // Qt's widgets hear of the new language from the event loop
        QCOMPARE(lookIn(), QStringLiteral("Look in:"));
        // The dialog opens where the last file was chosen.
        AnswerFileDialog(f->Ui().OpenDialog(), bad, &openedIn);
        CloseNextModal(&title, &text);
        f->Ui().MainMenuCsvImport->trigger();
        QCOMPARE(openedIn, QFileInfo(bad).absolutePath());
        QCOMPARE(title, QStringLiteral("Error"));
        QVERIFY2(text.contains(QStringLiteral("The event list was not changed")), qPrintable(text));
    }

    void fileWithoutEventEditBlanksItsSteps()
    {
        qputenv("LC_ALL", "en_US.UTF-8");
        // Renaming the section keeps its keys in the file, but they are no longer found under
        // [EventEdit].
        FormFixture f({}, true, EditedEnglish("[EventEdit]", "[Unused]"));
        const QStringList captions = Captions(f.form.get());
        // Steps 12 and 18 to 22 (indexes 11 and 17..21) are blank, every other one is set.
        for (int i = 0; i < 27; ++i) {
            // Index 11 is the editor's title and 17 to 21 are the seconds label and the four
            // editor buttons. The field labels at 12 to 16 stay set, so they do not depend on this
            // section.
            const bool blank = i == 11 || (i >= 17 && i <= 21);
            QVERIFY2(captions[i].isEmpty() == blank, qPrintable(QString::number(i + 1)));
        }
    }

    void missingFileOnTheMenuSavesAndEnds()
    {
        qputenv("LC_ALL", "en_US.UTF-8");
        FormFixture f;
        f.Add("7", "keep me");
        QFile::remove(f.folder->Path("lang/lang_ja.lng"));
        QString title;
        CloseNextModal(&title);
        f->Ui().MainMenuLanguageJapanese->trigger();
        QCOMPARE(title, QString("Fatal Error"));
        QVERIFY(!f->isVisible());
        QFile saved(f.folder->DefaultFile());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains("keep me"));
    }

    void missingFileAtStartUpEndsWithoutSaving()
    {
        auto folder = std::make_shared<ProgramFolder>(false);
        QVERIFY(WriteBytes(folder->DefaultFile(), "untouched"));
        QString title;
        // The box comes up before the window: it is centred on the screen, not in a corner.
        QPoint boxCentre;
        QPoint screenCentre;
        // Queued before the window is built: the error box runs its own event loop inside the
        // fixture's constructor, and that is the only time it can be measured.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            QWidget *box = QApplication::activeModalWidget();
            boxCentre = box->frameGeometry().center();
            screenCentre = box->screen()->availableGeometry().center();
        });
        CloseNextModal(&title);
        FormFixture f({}, true, folder);
        QCOMPARE(title, QString("Fatal Error"));
        // Allows for rounding: 2 pixels off in each direction passes, 3 and 2 does not.
        QVERIFY2((boxCentre - screenCentre).manhattanLength() <= 4,
                 qPrintable(QStringLiteral("box centred at %1,%2, screen at %3,%4")
                                .arg(boxCentre.x())
                                .arg(boxCentre.y())
                                .arg(screenCentre.x())
                                .arg(screenCentre.y())));
        QVERIFY(!f->StartedUp());
        QCOMPARE(f->GetLangText("Playback", "Start"), QString("[NO_LANG]"));
        // Closing normally saves the list; after a failed start-up it must leave the user's file
        // alone.
        f->close();
        QFile file(folder->DefaultFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("untouched"));
    }

    void ampersandIsAnAccessKeyButPlainInTheGrid()
    {
        qputenv("LC_ALL", "en_US.UTF-8");
        FormFixture f({}, true, EditedEnglish("\nRate=", "\nRate=R&ate"));
        QVERIFY(f->Ui().StringGridEvents->model()->index(0, 4).data().toString().startsWith("R&ate"));
        QVERIFY(f->Ui().LabelRate->text().startsWith("R&ate"));
        QCOMPARE(f->Ui().LabelRate->buddy(), static_cast<QWidget *>(f->Ui().SpinEditRate));
    }

    // The countdown label treats "&" as every other label does: "&x" marks an access key
    // and "&&" shows one "&". It is drawn exactly as a label with a buddy draws the text.
    void countdownLabelTreatsAmpersandLikeTheOtherLabels_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("shown");
        QTest::newRow("NextNone") << false << "Ne&xt --:--";
        QTest::newRow("NextIn") << true << "&&Next 0:04";
    }
    void countdownLabelTreatsAmpersandLikeTheOtherLabels()
    {
        QFETCH(bool, running);
        QFETCH(QString, shown);
        qputenv("LC_ALL", "en_US.UTF-8");
        auto folder = EditedEnglish("\nNextNone=Next --:--", "\nNextNone=Ne&xt --:--");
        QFile file(folder->Path("lang/lang_en.lng"));
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QByteArray edited = file.readAll().replace("\nNextIn=Next", "\nNextIn=&&Next");
        file.resize(0);
        file.write(edited);
        file.close();
        FormFixture f({}, true, folder);
        if (running) {
            f.Add("5", "a");
            f->Ui().ButtonStart->click();
            f.Tick();
        }
        QLabel *label = f->Ui().LabelNextRemain;
        QCOMPARE(label->text(), shown);

        QLabel reference(shown);
        QLineEdit buddy;
        reference.setBuddy(&buddy);
        reference.setFont(label->font());
        reference.setPalette(label->palette());
        reference.setAutoFillBackground(label->autoFillBackground());
        reference.setAlignment(label->alignment());
        reference.resize(label->size());
        QCOMPARE(label->grab().toImage(), reference.grab().toImage());
    }
};

QTEST_MAIN(TestFormLanguage)
#include "test_form_language.moc"
