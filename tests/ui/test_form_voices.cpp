#include <QComboBox>
#include <QtTest>

#include "FormFixture.h"
#include "core/TEventTableModel.h"
#include "core/TPlaybackEngine.h"

namespace {
// The description is derived from the id, so a test can build the expected item or tooltip itself:
// id "ja" gives "Voice ja".
TVoiceToken Voice(const QString &id, const QString &language)
{
    return TVoiceToken{id, "Voice " + id, language};
}

// English stands first here, yet under a Japanese locale "ja" is expected at index 0, so the box's
// order cannot simply be copied from this list.
const QList<TVoiceToken> EnglishThenJapanese{Voice("en-us", "409"), Voice("ja", "411")};

// As the machine lists them: natural voices first, espeak-ng's by language.
const QList<TVoiceToken> InstalledVoices{
    {"/v/nitech_jp_atr503_m001.htsvoice", "", "411", TVoiceToken::OpenJTalkFamily},
    {"slt", "Flite – slt, female (US English)", "409", TVoiceToken::FliteFamily},
    {"cmn", "espeak-ng – Chinese (Mandarin, latin as Pinyin)", "804", TVoiceToken::EspeakFamily},
    {"en-US", "espeak-ng – English (America)", "409 809", TVoiceToken::EspeakFamily},
    {"ja", "espeak-ng – Japanese", "411", TVoiceToken::EspeakFamily},
};

QStringList Items(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items.append(box->itemText(i));
    return items;
}
}  // namespace

class TestFormVoices : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // QtTest calls cleanup after every data row too, so the locale of one row does not leak
        // into the next.
        qunsetenv("LANGUAGE");
        qunsetenv("LC_ALL");
    }

    // The voices are read after the window's first paint. Until then the grid warns of no
    // text, rather than of every one; once they are in, a text no voice reads is warned of.
    void voicesArriveAfterTheFirstPaint()
    {
        auto folder = std::make_shared<ProgramFolder>();
        QFile list(folder->DefaultFile());
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("Enabled,TimeSec,Text,Volume,Rate\r\n1,5,\"시험 시작\",100,0\r\n1,9,\"Start now\",100,0\r\n");
        list.close();
        FormFixture f(EnglishThenJapanese, false, folder);
        const auto tip = [&f](int row) {
            return f->GridModel->data(f->GridModel->index(row, 2), Qt::ToolTipRole).toString();
        };
        QCOMPARE(f->Ui().ComboBoxVoice->count(), 0);
        QVERIFY2(!tip(1).contains("No installed voice"), qPrintable(tip(1)));

        FormFixture::ShowStartedUp(*f.form);
        QVERIFY(f->StartUpDone());
        QCOMPARE(Items(f->Ui().ComboBoxVoice), QStringList({"Voice en-us", "Voice ja"}));
        QVERIFY2(tip(1).contains("No installed voice"), qPrintable(tip(1)));
        QVERIFY2(!tip(2).contains("No installed voice"), qPrintable(tip(2)));
    }

    void defaultVoiceFollowsTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("voiceId");
        QTest::newRow("japanese: its own voices first") << "ja_JP.UTF-8" << 0 << "ja";
        QTest::newRow("english") << "en_US.UTF-8" << 0 << "en-us";
        QTest::newRow("german looks for 409") << "de_DE.UTF-8" << 0 << "en-us";
    }
    void defaultVoiceFollowsTheInterfaceLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(int, index);
        QFETCH(QString, voiceId);
        qputenv("LC_ALL", locale.toUtf8());
        FormFixture f(EnglishThenJapanese);
        QCOMPARE(f->Ui().ComboBoxVoice->count(), 2);
        QCOMPARE(f->Ui().ComboBoxVoice->currentIndex(), index);
        QCOMPARE(f->Ui().ComboBoxVoice->toolTip(), "Voice " + voiceId);
        QCOMPARE(f.voice.Calls.filter("SetVoice"), QStringList{"SetVoice(" + voiceId + ")"});
    }

    // The box names the voices in the window's language and shows the start of the
    // name; switching the language renames and reorders it around the chosen voice,
    // which stays chosen without being set again.
    void namesFollowTheWindowLanguage()
    {
        qputenv("LC_ALL", "ja_JP.UTF-8");
        FormFixture f(InstalledVoices);
        QComboBox *box = f->Ui().ComboBoxVoice;
        const auto chosenId = [&] { return f->VoiceCatalog().At(box->currentIndex()).Id; };
        QCOMPARE(Items(box), f->VoiceCatalog().Descriptions());
        QCOMPARE(box->currentText(), QStringLiteral("Open JTalk – 男性 (日本語)"));
        QCOMPARE(box->lineEdit()->cursorPosition(), 0);
        QCOMPARE(Items(box).indexOf("espeak-ng – 日本語"), 2);

        box->setCurrentIndex(Items(box).indexOf("espeak-ng – 日本語"));
        QCOMPARE(box->lineEdit()->cursorPosition(), 0);
        f.voice.Calls.clear();

        f->Ui().MainMenuLanguageEnglish->trigger();
        QCOMPARE(Items(box), f->VoiceCatalog().Descriptions());
        QCOMPARE(box->itemText(0), QStringLiteral("Open JTalk – male (Japanese)"));
        QCOMPARE(box->itemText(2), QStringLiteral("espeak-ng – English (America)"));
        QCOMPARE(chosenId(), QStringLiteral("ja"));
        QCOMPARE(box->currentText(), QStringLiteral("espeak-ng – Japanese"));
        QCOMPARE(box->toolTip(), box->currentText());
        QCOMPARE(box->lineEdit()->cursorPosition(), 0);

        f->Ui().MainMenuLanguageJapanese->trigger();
        QCOMPARE(chosenId(), QStringLiteral("ja"));
        QCOMPARE(box->currentIndex(), 2);
        QCOMPARE(f.voice.Calls.filter("SetVoice"), QStringList());

        // The list opens wide enough for the longest name.
        int widest = 0;
        for (const QString &item : Items(box))
            widest = qMax(widest, box->view()->fontMetrics().horizontalAdvance(item));
        box->showPopup();
        QTRY_VERIFY(box->view()->isVisible());
        QVERIFY2(box->view()->viewport()->width() >= widest,
                 qPrintable(QStringLiteral("%1 < %2").arg(box->view()->viewport()->width()).arg(widest)));
        box->hidePopup();
    }

    void noVoicesLeavesTheBoxEmpty()
    {
        FormFixture f;
        QCOMPARE(f->Ui().ComboBoxVoice->count(), 0);
        QCOMPARE(f->Ui().ComboBoxVoice->currentIndex(), -1);
        QCOMPARE(f->Ui().ComboBoxVoice->toolTip(), QString());
        QVERIFY(f.voice.Calls.filter("SetVoice").isEmpty());
    }

    void choosingAVoiceSwitchesButTypingDoesNot()
    {
        qputenv("LC_ALL", "en_US.UTF-8");
        FormFixture f(EnglishThenJapanese);
        f.voice.Calls.clear();
        f->Ui().ComboBoxVoice->setCurrentIndex(1);
        QCOMPARE(f.voice.Calls, QStringList{"SetVoice(ja)"});
        QCOMPARE(f->Ui().ComboBoxVoice->toolTip(), QString("Voice ja"));
        f.voice.Calls.clear();
        f->Ui().ComboBoxVoice->setEditText("something typed");
        QVERIFY(f.voice.Calls.isEmpty());
        QCOMPARE(f->Ui().ComboBoxVoice->toolTip(), QString("Voice ja"));
        QCOMPARE(f->Ui().ComboBoxVoice->count(), 2);
    }

    // Typing into the box's field and leaving it (to another control, or with Enter)
    // changes neither the voice nor the hint, even when the text names a voice.
    void typedTextChoosesNoVoice_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter");
        for (const char *typed : {"Voice ja", "voice JA", "Voice j", "nothing like it"}) {
            QTest::addRow("\"%s\", focus leaves", typed) << QString::fromLatin1(typed) << false;
            QTest::addRow("\"%s\", Enter", typed) << QString::fromLatin1(typed) << true;
        }
    }
    void typedTextChoosesNoVoice()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        qputenv("LC_ALL", "en_US.UTF-8");
        FormFixture f(EnglishThenJapanese);
        QApplication::setActiveWindow(f.form.get());
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        QComboBox *box = f->Ui().ComboBoxVoice;
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        f.voice.Calls.clear();

        box->lineEdit()->selectAll();
        QTest::keyClicks(box, typed);
        if (enter)
            QTest::keyClick(box, Qt::Key_Return);
        f->Ui().EditTime->setFocus();
        QTRY_VERIFY(f->Ui().EditTime->hasFocus());

        QCOMPARE(f.voice.Calls.filter("SetVoice"), QStringList());
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(box->toolTip(), QString("Voice en-us"));
        QCOMPARE(box->count(), 2);

        // Choosing still switches: the arrow key steps to the next voice.
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(f.voice.Calls.filter("SetVoice"), QStringList{"SetVoice(ja)"});
        QCOMPARE(box->toolTip(), QString("Voice ja"));
    }

    // A text that no installed voice reads, or with nothing in it to say, says so in its
    // row's tooltip, in the window's language, and its row carries the mark; one that
    // another voice reads in place of the chosen one says nothing.
    void unreadableTextIsMarked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("warning");
        const QString noVoice = "No installed voice can read this text.";
        const QString nothing = "Nothing in this text can be spoken";
        QTest::newRow("English") << "Five minutes left." << QString();
        QTest::newRow("Japanese, read by Open JTalk") << u"残り五分です。"_qs << QString();
        QTest::newRow("Korean: no voice") << u"시험 시작"_qs << noVoice;
        // One unreadable word is enough for the warning, even when the rest of the text is
        // readable.
        QTest::newRow("Korean inside English") << u"Start 시험 now"_qs << noVoice;
        QTest::newRow("emoji only: nothing to say") << u"⏰ 😀🎉"_qs << nothing;
        QTest::newRow("emoji with a word") << u"😀 Go"_qs << QString();
    }
    void unreadableTextIsMarked()
    {
        QFETCH(QString, text);
        QFETCH(QString, warning);
        // The expected warnings are quoted in English, so the window's language has to be fixed
        // first.
        qputenv("LC_ALL", "en_US.UTF-8");
        FormFixture f(InstalledVoices);
        f.Add("10", text);
        const QModelIndex cell = f->GridModel->index(1, 2);
        const QString tip = cell.data(Qt::ToolTipRole).toString();
        // An empty warning column means that no bold warning may appear at all; the tooltip and
        // the row's mark must agree on this.
        QCOMPARE(tip.contains("<b>"), !warning.isEmpty());
        if (!warning.isEmpty())
            QVERIFY2(tip.contains(warning), qPrintable(tip));
        QCOMPARE(cell.data(TEventTableModel::WarningRole).toBool(), !warning.isEmpty());
    }

    // Start names the enabled texts that will pass in silence in one log line; rows that
    // are off, and texts a voice reads, are not named, and a list without any logs nothing.
    void startLogsTheTextsThatPassInSilence()
    {
        qputenv("LC_ALL", "en_US.UTF-8");
        FormFixture f(InstalledVoices);
        f.Add("10", "Five minutes left.");
        QTest::failOnWarning(QRegularExpression("pass in silence"));  // but for the line ignored below
        f->Ui().ButtonStart->click();
        f->Ui().ButtonStop->click();

        f.Add("20", u"⏰ 😀🎉"_qs);
        f.Add("30", u"시험 시작"_qs);
        f->Ui().CheckBoxEnabled->setChecked(false);
        f.Add("40", u"🎉"_qs);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Voxtide: 2 texts of the list will pass in silence .*: "
                                                              u"0:20 \"⏰ 😀🎉\", 0:30 \"시험 시작\"$"_qs));
        f->Ui().ButtonStart->click();
        QCOMPARE(f->Playback()->PlayState(), psPlaying);
    }
};

QTEST_MAIN(TestFormVoices)
#include "test_form_voices.moc"
