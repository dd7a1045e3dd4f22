#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include "FormFixture.h"
#include "core/TEventList.h"
#include "core/TEventTableModel.h"
#include "core/TPlaybackEngine.h"
#include "core/TShow.h"
#include "ui/list/TSpinEdit.h"
#include "ui/list/TStringGrid.h"

namespace {
// The centre of a grid cell, in the grid's viewport.
QPoint CellCentre(TForm1 *form, int column, int row)
{
    QTableView *grid = form->Ui().StringGridEvents;
    return grid->visualRect(grid->model()->index(row, column)).center();
}

void Click(TForm1 *form, int column, int row, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mousePress(form->Ui().StringGridEvents->viewport(), button, {}, CellCentre(form, column, row));
}

// Three events a, b, c at 10, 20, 30 seconds.
void AddThree(FormFixture &f)
{
    // Afterwards row 3 is selected but the editor holds its defaults, not c. A test that needs c
    // loaded must click another row first and then come back.
    f.Add("10", "a");
    f.Add("20", "b");
    f.Add("30", "c");
}

// Joins the texts without a separator. With one-letter texts the string shows count and order at
// once: "acb" means that b and c have changed places.
QString Texts(TForm1 *form)
{
    QString s;
    for (int i = 0; i < form->Events()->Count(); ++i)
        s += form->Events()->At(i).Text;
    return s;
}
}  // namespace

class TestFormEditor : public QObject
{
    Q_OBJECT

private slots:
    void startsEmptyWithEditorDefaults()
    {
        FormFixture f;
        QCOMPARE(f->SelectedRow(), 0);
        QCOMPARE(f->Ui().StringGridEvents->model()->rowCount(), 1);
        QVERIFY(!f->Ui().ButtonUp->isEnabled());
        QVERIFY(!f->Ui().ButtonDown->isEnabled());
        QVERIFY(f->Ui().CheckBoxEnabled->isChecked());
        QCOMPARE(f->Ui().EditTime->text(), QString("0"));
        QCOMPARE(f->Ui().LabelTimeMinSec->text(), QString("(0:00)"));
        QCOMPARE(f->Ui().SpinEditVolume->value(), 100);
        QCOMPARE(f->Ui().SpinEditRate->value(), 0);
        // Without an event, Apply, Delete, Up and Down do nothing.
        f->Ui().ButtonApply->click();
        f->Ui().ButtonDelete->click();
        f->Ui().ButtonUp->click();
        f->Ui().ButtonDown->click();
        QCOMPARE(f->Events()->Count(), 0);
    }

    void addAppendsSelectsAndResetsTheEditor()
    {
        FormFixture f;
        f->Ui().CheckBoxEnabled->setChecked(false);
        f->Ui().SpinEditVolume->setValue(40);
        f.Add("90", "hello");
        QCOMPARE(f->Events()->Count(), 1);
        QCOMPARE(f->SelectedRow(), 1);
        auto *model = qobject_cast<TEventTableModel *>(f->Ui().StringGridEvents->model());
        QCOMPARE(model->CellText(1, 1), QString("1:30"));
        QCOMPARE(f->Events()->At(0).Enabled, false);
        QCOMPARE(f->Events()->At(0).Volume, 40);
        QCOMPARE(f->Ui().EditText->text(), QString());
        QCOMPARE(f->Ui().EditTime->text(), QString("0"));
        QVERIFY(f->Ui().CheckBoxEnabled->isChecked());
        QVERIFY(!f->Ui().ButtonUp->isEnabled());
        QVERIFY(!f->Ui().ButtonDown->isEnabled());
    }

    void enterInTheFieldsClicksAdd_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("time") << "EditTime";
        QTest::newRow("text") << "EditText";
        QTest::newRow("volume") << "SpinEditVolume";
    }
    void enterInTheFieldsClicksAdd()
    {
        QFETCH(QString, field);
        FormFixture f;
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        f->Ui().EditText->setText("typed");
        auto *w = f->findChild<QWidget *>(field);
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Return);
        QCOMPARE(f->Events()->Count(), 1);
        QCOMPARE(f->Events()->At(0).Text, QString("typed"));
        // Enter on another button presses that button instead.
        f->Ui().ButtonStop->setFocus();
        QTest::keyClick(f->Ui().ButtonStop, Qt::Key_Return);
        QCOMPARE(f->Events()->Count(), 1);
    }

    void selectingRowsLoadsTheEditorAndMoveButtons()
    {
        FormFixture f;
        AddThree(f);
        QCOMPARE(f->SelectedRow(), 3);  // Add selected the new row, then reset the editor
        Click(f.form.get(), 2, 3);      // the row already selected: nothing is loaded
        QCOMPARE(f->Ui().EditText->text(), QString());
        Click(f.form.get(), 2, 2);
        Click(f.form.get(), 2, 3);
        QCOMPARE(f->SelectedRow(), 3);
        QCOMPARE(f->Ui().EditText->text(), QString("c"));
        QVERIFY(f->Ui().ButtonUp->isEnabled());
        QVERIFY(!f->Ui().ButtonDown->isEnabled());
        Click(f.form.get(), 2, 1);
        QCOMPARE(f->Ui().EditText->text(), QString("a"));
        QVERIFY(!f->Ui().ButtonUp->isEnabled());
        QVERIFY(f->Ui().ButtonDown->isEnabled());
        // The header row is never selected, by mouse or keyboard.
        Click(f.form.get(), 2, 0);
        QCOMPARE(f->SelectedRow(), 1);
        QTest::keyClick(f->Ui().StringGridEvents, Qt::Key_Up);
        QCOMPARE(f->SelectedRow(), 1);
        QTest::keyClick(f->Ui().StringGridEvents, Qt::Key_Down);
        QCOMPARE(f->SelectedRow(), 2);
        QCOMPARE(f->Ui().EditText->text(), QString("b"));
    }

    void applyChangesInPlaceAndKeepsTheTypedText()
    {
        FormFixture f;
        AddThree(f);
        Click(f.form.get(), 2, 1);
        f->Ui().EditTime->setText("125");
        f->Ui().EditText->setText("  spaced  ");
        f->Ui().ButtonApply->click();
        QCOMPARE(Texts(f.form.get()), QString("  spaced  bc"));
        QCOMPARE(f->Events()->At(0).TimeSec, 125);
        QCOMPARE(f->SelectedRow(), 1);
        QCOMPARE(f->Ui().EditText->text(), QString("  spaced  "));
        auto *model = qobject_cast<TEventTableModel *>(f->Ui().StringGridEvents->model());
        QCOMPARE(model->CellText(1, 1), QString("2:05"));
    }

    void deleteKeepsTheRowNumber()
    {
        FormFixture f;
        AddThree(f);
        Click(f.form.get(), 2, 2);
        f->Ui().EditText->setText("edited");
        f->Ui().ButtonDelete->click();
        QCOMPARE(Texts(f.form.get()), QString("ac"));
        QCOMPARE(f->SelectedRow(), 2);
        QCOMPARE(f->Ui().EditText->text(), QString("edited"));  // not reloaded

        f->Ui().ButtonDelete->click();  // the last row: the selection moves up and loads
        QCOMPARE(Texts(f.form.get()), QString("a"));
        QCOMPARE(f->SelectedRow(), 1);
        QCOMPARE(f->Ui().EditText->text(), QString("a"));

        f->Ui().ButtonDelete->click();
        QCOMPARE(f->Events()->Count(), 0);
        QCOMPARE(f->SelectedRow(), 0);
        QVERIFY(!f->Ui().ButtonUp->isEnabled());
        QVERIFY(!f->Ui().ButtonDown->isEnabled());
    }

    void upAndDownMoveTheSelectionWithTheEvent()
    {
        FormFixture f;
        AddThree(f);
        Click(f.form.get(), 2, 3);
        f->Ui().ButtonUp->click();
        QCOMPARE(Texts(f.form.get()), QString("acb"));
        QCOMPARE(f->SelectedRow(), 2);
        QCOMPARE(f->Ui().EditText->text(), QString("c"));
        f->Ui().ButtonUp->click();
        QCOMPARE(Texts(f.form.get()), QString("cab"));
        QVERIFY(!f->Ui().ButtonUp->isEnabled());
        f->Ui().ButtonDown->click();
        QCOMPARE(Texts(f.form.get()), QString("acb"));
        QCOMPARE(f->SelectedRow(), 2);
    }

    // Delete All during a run asks first, No by default; Yes ends the run as a halt does.
    void deleteAllDuringARunAsksThenStopsWithoutTheCue()
    {
        FormFixture f;
        AddThree(f);
        Click(f.form.get(), 2, 2);
        f->Ui().ButtonStart->click();
        f.Tick();
        QString question;
        QMessageBox::StandardButton byDefault = QMessageBox::NoButton;
        AnswerNextQuestion(QMessageBox::No, &question, &byDefault);
        f->Ui().MenuItemDeleteAll->trigger();
        QCOMPARE(byDefault, QMessageBox::No);
        QVERIFY2(question.contains("A run is going"), qPrintable(question));
        QCOMPARE(f->Events()->Count(), 3);
        QCOMPARE(f->Playback()->PlayState(), psPlaying);

        f.voice.Calls.clear();
        f.voice.Ahead.clear();
        f.cues.clear();
        AnswerNextQuestion(QMessageBox::Yes);
        f->Ui().MenuItemDeleteAll->trigger();
        QVERIFY(f.cues.isEmpty());
        // The voice hears of no text due next: none of the old list's is prepared again.
        QVERIFY(!f.voice.Ahead.isEmpty());
        for (const QString &ahead : f.voice.Ahead)
            QCOMPARE(ahead, QString());
        QCOMPARE(f->Events()->Count(), 0);
        QCOMPARE(f->Ui().StringGridEvents->model()->rowCount(), 1);
        QCOMPARE(f->Playback()->PlayState(), psStopped);
        QVERIFY(!f->Ui().TimerMain->IsActive());
        QVERIFY(f.voice.Calls.contains("Purge()"));
        QCOMPARE(f->Ui().LabelTime->text(), QString("0:00"));
        QCOMPARE(f->Ui().ButtonStart->text(), f->GetLangText("Playback", "Start"));
        QVERIFY(f->Ui().GroupBoxEventEdit->isEnabled());
        QVERIFY(f->Ui().MainMenuFile->menuAction()->isEnabled());
        QCOMPARE(f->SelectedRow(), 0);
        QVERIFY(!f->Ui().ButtonUp->isEnabled());
        QVERIFY(!f->Ui().ButtonDown->isEnabled());
    }

    // Stopped, Delete All asks nothing.
    void deleteAllWhenStoppedAsksNothing()
    {
        FormFixture f;
        AddThree(f);
        f->Ui().MenuItemDeleteAll->trigger();
        QCOMPARE(f->Events()->Count(), 0);
    }

    void checkBoxColumnToggles()
    {
        FormFixture f;
        AddThree(f);
        Click(f.form.get(), 2, 1);
        // Left: the row is selected first, then switched off; the editor's On box, which
        // holds that row, shows it.
        Click(f.form.get(), 0, 3);
        QCOMPARE(f->SelectedRow(), 3);
        QVERIFY(!f->Events()->At(2).Enabled);
        QVERIFY(!f->Ui().CheckBoxEnabled->isChecked());
        // Space on it switches it back, and the box follows again.
        QTest::keyClick(f->Ui().StringGridEvents, Qt::Key_Space);
        QVERIFY(f->Events()->At(2).Enabled);
        QVERIFY(f->Ui().CheckBoxEnabled->isChecked());
        QTest::keyClick(f->Ui().StringGridEvents, Qt::Key_Space);
        // Right: toggles without selecting, and opens the pop-up menu; the editor holds
        // another row and keeps its box.
        Click(f.form.get(), 0, 2, Qt::RightButton);
        QVERIFY(!f->Events()->At(1).Enabled);
        QCOMPARE(f->SelectedRow(), 3);
        QVERIFY(!f->Ui().CheckBoxEnabled->isChecked());
        QTRY_VERIFY(f->Ui().PopupMenuEvents->isVisible());
        f->Ui().PopupMenuEvents->close();
        // Middle: toggles too; the header and other columns do not.
        Click(f.form.get(), 0, 2, Qt::MiddleButton);
        QVERIFY(f->Events()->At(1).Enabled);
        Click(f.form.get(), 1, 1);
        Click(f.form.get(), 0, 0);
        QVERIFY(f->Events()->At(0).Enabled);
    }

    void timeLabelFollowsTheField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::newRow("125") << "125"
                             << "(2:05)";
        QTest::newRow("3600") << "3600"
                              << "(60:00)";
        QTest::newRow("empty") << ""
                               << "(--:--)";
        QTest::newRow("negative") << "-5"
                                  << "(--:--)";
        QTest::newRow("hex") << "$5A"
                             << "(1:30)";
        QTest::newRow("minutes and seconds") << "2:05"
                                             << "(2:05)";
        QTest::newRow("hours") << "1:00:05"
                               << "(60:05)";
        QTest::newRow("full width") << QString::fromUtf8("２０：００") << "(20:00)";
        QTest::newRow("letters") << "abc"
                                 << "(--:--)";
    }
    void timeLabelFollowsTheField()
    {
        QFETCH(QString, text);
        QFETCH(QString, label);
        FormFixture f;
        f->Ui().EditTime->setText("1");
        f->Ui().EditTime->setText(text);
        QCOMPARE(f->Ui().LabelTimeMinSec->text(), label);
    }

    void spinFieldsReadAsTypedAndPullIntoRange()
    {
        FormFixture f;
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        f->Ui().SpinEditVolume->setFocus();
        f->Ui().SpinEditVolume->Editor()->selectAll();
        QTest::keyClicks(f->Ui().SpinEditVolume->Editor(), "150");
        TEventItem read;
        f->ReadEditorInto(read);
        QCOMPARE(read.Volume, 150);
        f->Ui().EditText->setFocus();  // focus loss pulls it into range
        QCOMPARE(f->Ui().SpinEditVolume->Editor()->text(), QString("100"));
        f->Ui().SpinEditRate->Editor()->setText("x");
        f->ReadEditorInto(read);
        QCOMPARE(read.Rate, -10);  // not a number: the field's minimum

        // An event holding volume 150 shows 100; Apply then stores 100.
        std::vector<std::unique_ptr<TEventItem>> held;
        held.push_back(std::make_unique<TEventItem>(TEventItem{true, 5, QStringLiteral("loud"), 150, -30}));
        f->Show()->Replace(std::move(held), false, QString());
        f.Add("6", "other");
        Click(f.form.get(), 2, 1);
        QCOMPARE(f->Ui().SpinEditVolume->value(), 100);
        QCOMPARE(f->Ui().SpinEditRate->value(), -10);
        f->Ui().ButtonApply->click();
        QCOMPARE(f->Events()->At(0).Volume, 100);
        QCOMPARE(f->Events()->At(0).Rate, -10);
    }

    // Enter in a spin field carries out Add with the number as typed, out of range or not.
    void enterAddsTheSpinFieldsAsTyped_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("volume");
        QTest::addColumn<int>("rate");
        QTest::newRow("volume above the range") << "SpinEditVolume"
                                                << "150" << 150 << 0;
        QTest::newRow("volume below the range") << "SpinEditVolume"
                                                << "-5" << -5 << 0;
        QTest::newRow("volume in range") << "SpinEditVolume"
                                         << "40" << 40 << 0;
        QTest::newRow("rate below the range") << "SpinEditRate"
                                              << "-30" << 100 << -30;
        QTest::newRow("rate above the range") << "SpinEditRate"
                                              << "+11" << 100 << 11;
    }
    void enterAddsTheSpinFieldsAsTyped()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(int, volume);
        QFETCH(int, rate);
        FormFixture f;
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        f->Ui().EditText->setText("spoken");
        auto *spin = f->findChild<TSpinEdit *>(field);
        spin->setFocus();
        spin->Editor()->selectAll();
        QTest::keyClicks(spin->Editor(), typed);
        QTest::keyClick(spin, Qt::Key_Return);
        QCOMPARE(f->Events()->Count(), 1);
        QCOMPARE(f->Events()->At(0).Volume, volume);
        QCOMPARE(f->Events()->At(0).Rate, rate);
    }

    // The arrow keys step from the number as typed, not from the value taken in before,
    // and the result stays within the range.
    void arrowKeysStepFromTheTypedNumber_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("shown");
        // Stepping from the stored 100 would stay at the maximum, so 41 proves that the typed 40
        // was the starting point.
        QTest::newRow("stored at the top, typed 40, Up") << "SpinEditVolume" << 100 << "40" << int(Qt::Key_Up) << "41";
        QTest::newRow("stored at the top, typed 40, Down")
            << "SpinEditVolume" << 100 << "40" << int(Qt::Key_Down) << "39";
        QTest::newRow("stored at the bottom, typed 40, Down")
            << "SpinEditVolume" << 0 << "40" << int(Qt::Key_Down) << "39";
        // A step toward the range lands on its nearest end: 150 - 1 = 149 is limited to 100. A
        // step away from the range, as in the next row, leaves the typed 150 alone.
        QTest::newRow("typed 150, Down: into the range")
            << "SpinEditVolume" << 50 << "150" << int(Qt::Key_Down) << "100";
        QTest::newRow("typed 150, Up: nothing to step to")
            << "SpinEditVolume" << 50 << "150" << int(Qt::Key_Up) << "150";
        QTest::newRow("typed the top, Up") << "SpinEditVolume" << 50 << "100" << int(Qt::Key_Up) << "100";
        QTest::newRow("rate stored at the bottom, typed 5, Up")
            << "SpinEditRate" << -10 << "5" << int(Qt::Key_Up) << "6";
        // -30 + 1 = -29 is still below the range, so the result is its minimum, -10. An emptied
        // field, in the next row, counts as that minimum and steps to -9.
        QTest::newRow("rate typed -30, Up: into the range") << "SpinEditRate" << 0 << "-30" << int(Qt::Key_Up) << "-10";
        QTest::newRow("rate emptied, Up: from the minimum") << "SpinEditRate" << 3 << "" << int(Qt::Key_Up) << "-9";
    }
    void arrowKeysStepFromTheTypedNumber()
    {
        QFETCH(QString, field);
        QFETCH(int, stored);
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QString, shown);
        FormFixture f;
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        auto *spin = f->findChild<TSpinEdit *>(field);
        spin->setValue(stored);
        spin->setFocus();
        spin->Editor()->selectAll();
        // keyClicks with an empty string sends no key and would leave the stored number in place,
        // so Delete removes the selected text instead.
        if (typed.isEmpty())
            QTest::keyClick(spin->Editor(), Qt::Key_Delete);
        else
            QTest::keyClicks(spin->Editor(), typed);
        QTest::keyClick(spin, Qt::Key(key));
        QCOMPARE(spin->Editor()->text(), shown);
    }

    // The arrows are enabled by the number as typed, and a click steps from it.
    void arrowsFollowTheTypedNumber_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("up");
        QTest::addColumn<bool>("down");
        QTest::addColumn<QString>("afterUp");
        QTest::newRow("stored 100, typed 40") << 100 << "40" << true << true << "41";
        // afterUp is the text after a click on the up arrow. Where up is false the click must
        // change nothing, so the typed 100 or 150 stays.
        QTest::newRow("stored 0, typed 100") << 0 << "100" << false << true << "100";
        QTest::newRow("stored 50, typed 0") << 50 << "0" << true << false << "1";
        QTest::newRow("stored 50, typed 150") << 50 << "150" << false << true << "150";
        // Below the range only Up is open, and -7 + 1 = -6 is limited to the minimum, 0.
        QTest::newRow("stored 50, typed -7") << 50 << "-7" << true << false << "0";
    }
    void arrowsFollowTheTypedNumber()
    {
        QFETCH(int, stored);
        QFETCH(QString, typed);
        QFETCH(bool, up);
        QFETCH(bool, down);
        QFETCH(QString, afterUp);
        // Makes two protected members callable from the test and changes no behaviour, so what is
        // tested is TSpinEdit itself.
        struct TSpinProbe : TSpinEdit
        {
            using TSpinEdit::initStyleOption;
            using TSpinEdit::stepEnabled;
        };
        TSpinProbe spin;
        spin.setRange(0, 100);
        // Uses a spin field on its own, without the form. The size gives the up arrow an area to
        // click, which is verified below before its centre is used.
        spin.resize(100, 40);
        spin.show();
        QVERIFY(QTest::qWaitForWindowExposed(&spin));
        spin.setValue(stored);
        // Changes only the text and leaves the stored value behind, which is the state a user is
        // in halfway through typing.
        spin.Editor()->setText(typed);
        QCOMPARE(bool(spin.stepEnabled() & QAbstractSpinBox::StepUpEnabled), up);
        QCOMPARE(bool(spin.stepEnabled() & QAbstractSpinBox::StepDownEnabled), down);

        QStyleOptionSpinBox option;
        // Fills the option from the widget's own state, so the style computes the arrow's
        // rectangle as it does for painting and hit testing.
        spin.initStyleOption(&option);
        const QRect arrow = spin.style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, &spin);
        QVERIFY(!arrow.isEmpty());
        QTest::mouseClick(&spin, Qt::LeftButton, {}, arrow.center());
        QCOMPARE(spin.Editor()->text(), afterUp);
    }

    // The list has no limit on a text's length, and neither has the editor.
    void longTextsSurviveTheEditor()
    {
        FormFixture f;
        const QString longText = QStringLiteral("announcement ").repeated(4000);  // 52,000 characters
        f.Add("1", longText);
        QCOMPARE(f->Events()->At(0).Text, longText);
        f.Add("2", "short");
        Click(f.form.get(), 2, 1);
        QCOMPARE(f->Ui().EditText->text(), longText);
        f->Ui().ButtonApply->click();
        QCOMPARE(f->Events()->At(0).Text, longText);
        f->Ui().EditText->setText(longText + QStringLiteral("more"));
        f->Ui().ButtonApply->click();
        QCOMPARE(f->Events()->At(0).Text.size(), longText.size() + 4);
    }

    void previewSpeaksTheEditorValuesWithoutStop()
    {
        FormFixture f;
        f->Ui().EditText->setText("preview me");
        f->Ui().SpinEditVolume->setValue(30);
        f->Ui().SpinEditRate->setValue(-4);
        f.voice.Calls.clear();
        f->Ui().ButtonSpeak->click();
        QCOMPARE(f.voice.Calls, (QStringList{"SetVolume(30)", "SetRate(-4)", "Speak(preview me)"}));
    }

    void runLocksTheEditorButNotTheGrid()
    {
        FormFixture f;
        AddThree(f);
        f->Ui().ButtonStart->click();
        QVERIFY(!f->Ui().GroupBoxEventEdit->isEnabled());
        QVERIFY(f->Ui().ButtonUp->parentWidget()->isEnabled());
        Click(f.form.get(), 2, 2);
        QCOMPARE(f->SelectedRow(), 2);
        QCOMPARE(f->Ui().EditText->text(), QString("b"));  // the disabled editor still loads
        f->Ui().ButtonUp->click();
        QCOMPARE(Texts(f.form.get()), QString("bac"));
    }

    // Add and Apply read the time as people write it, and refuse a time that is none or
    // an empty text with a message beside the fields, in the window's language; the
    // list stays as it was.
    void addReadsTimesAndRefusesOthers_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("seconds");  // -1: refused
        QTest::addColumn<QString>("message");
        QTest::newRow("seconds") << "90"
                                 << "a" << 90 << "";
        QTest::newRow("minutes and seconds") << " 1:30 "
                                             << "a" << 90 << "";
        QTest::newRow("hours") << "1:00:00"
                               << "a" << 3600 << "";
        QTest::newRow("full width") << QString::fromUtf8("２０：００") << "a" << 1200 << "";
        QTest::newRow("not a time") << "soon"
                                    << "a" << -1 << "\"soon\" is not a time";
        QTest::newRow("seconds of 60") << "1:60"
                                       << "a" << -1 << "is not a time";
        QTest::newRow("beyond 99:59:59") << "360000"
                                         << "a" << -1 << "is not a time";
        QTest::newRow("empty text") << "5"
                                    << "" << -1 << "Type the text";
        QTest::newRow("blank text") << "5"
                                    << "   " << -1 << "Type the text";
    }
    void addReadsTimesAndRefusesOthers()
    {
        QFETCH(QString, time);
        QFETCH(QString, text);
        QFETCH(int, seconds);
        QFETCH(QString, message);
        FormFixture f;
        f.Add("7", "kept");
        // Apply to the selected row first, then Add.
        f->Ui().EditTime->setText(time);
        f->Ui().EditText->setText(text);
        f->Ui().ButtonApply->click();
        if (seconds < 0) {
            QVERIFY2(f->Ui().LabelEditMessage->text().contains(message), qPrintable(f->Ui().LabelEditMessage->text()));
            QCOMPARE(f->Ui().EditTime->accessibleDescription(), f->Ui().LabelEditMessage->text());
            QCOMPARE(f->Events()->At(0).TimeSec, 7);
            QCOMPARE(f->Events()->At(0).Text, QString("kept"));
            f->Ui().ButtonAdd->click();
            QCOMPARE(f->Events()->Count(), 1);
            QCOMPARE(f->Ui().EditText->text(), text);  // nothing typed is cleared
            // Typing again takes the message away.
            QTest::keyClicks(f->Ui().EditText, "x");
            QVERIFY(f->Ui().LabelEditMessage->text().isEmpty());
            return;
        }
        QVERIFY(f->Ui().LabelEditMessage->text().isEmpty());
        QCOMPARE(f->Events()->At(0).TimeSec, seconds);
        f->Ui().ButtonAdd->click();
        QCOMPARE(f->Events()->Count(), 2);
        QCOMPARE(f->Events()->At(1).TimeSec, seconds);
    }

    void refusalSpeaksTheWindowsLanguage()
    {
        FormFixture f;
        QCOMPARE(f->UseLanguage("ja"), TForm1::TLangLoad::Loaded);
        f->Ui().EditTime->setText("abc");
        f->Ui().EditText->setText("a");
        f->Ui().ButtonAdd->click();
        QVERIFY2(f->Ui().LabelEditMessage->text().contains(QString::fromUtf8("時間として読めません")),
                 qPrintable(f->Ui().LabelEditMessage->text()));
    }

    // Every edit is one step: Undo puts the list back, Redo does it again, and the Edit
    // menu's items name the step, in the window's language.
    void undoAndRedoEveryEdit_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("undoText");
        QTest::newRow("add") << "add"
                             << "abcd"
                             << "&Undo Add";
        QTest::newRow("apply") << "apply"
                               << "aBc"
                               << "&Undo Apply";
        QTest::newRow("delete") << "delete"
                                << "ac"
                                << "&Undo Delete";
        QTest::newRow("up") << "up"
                            << "bac"
                            << "&Undo Move Up";
        QTest::newRow("down") << "down"
                              << "acb"
                              << "&Undo Move Down";
        QTest::newRow("delete all") << "delete all"
                                    << ""
                                    << "&Undo Delete All";
        QTest::newRow("space") << "space"
                               << "abc"
                               << "&Undo Switch On/Off";
    }
    void undoAndRedoEveryEdit()
    {
        QFETCH(QString, edit);
        QFETCH(QString, after);
        QFETCH(QString, undoText);
        FormFixture f;
        AddThree(f);
        Click(f.form.get(), 2, 2);
        const QString before = "abc";
        if (edit == "add") {
            f.Add("40", "d");
        } else if (edit == "apply") {
            f->Ui().EditText->setText("B");
            f->Ui().ButtonApply->click();
        } else if (edit == "delete") {
            f->Ui().ButtonDelete->click();
        } else if (edit == "up") {
            f->Ui().ButtonUp->click();
        } else if (edit == "down") {
            f->Ui().ButtonDown->click();
        } else if (edit == "delete all") {
            f->Ui().MenuItemDeleteAll->trigger();
        } else if (edit == "space") {
            QTest::keyClick(f->Ui().StringGridEvents, Qt::Key_Space);
        }
        QCOMPARE(Texts(f.form.get()), after);
        QVERIFY(f->Ui().MainMenuEditUndo->isEnabled());
        QCOMPARE(f->Ui().MainMenuEditUndo->text(), undoText);
        QVERIFY(!f->Ui().MainMenuEditRedo->isEnabled());
        const bool switched = edit == "space";
        if (switched)
            QVERIFY(!f->Events()->At(1).Enabled);
        f->Ui().MainMenuEditUndo->trigger();
        QCOMPARE(Texts(f.form.get()), before);
        QVERIFY(f->Events()->At(1).Enabled);
        QCOMPARE(f->Ui().StringGridEvents->model()->rowCount(), 4);
        QVERIFY(f->Ui().MainMenuEditRedo->isEnabled());
        QCOMPARE(f->Ui().MainMenuEditRedo->text(), QString(undoText).replace("&Undo", "&Redo"));
        f->Ui().MainMenuEditRedo->trigger();
        QCOMPARE(Texts(f.form.get()), after);
        if (switched)
            QVERIFY(!f->Events()->At(1).Enabled);
    }

    // Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y from the grid; the Edit menu's items are disabled
    // with nothing to undo or redo, and speak Japanese in a Japanese window.
    void undoKeysAndMenuTexts()
    {
        FormFixture f;
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        QVERIFY(!f->Ui().MainMenuEditUndo->isEnabled());
        QVERIFY(!f->Ui().MainMenuEditRedo->isEnabled());
        QCOMPARE(f->Ui().MainMenuEditUndo->text(), QString("&Undo"));
        QCOMPARE(f->Ui().MainMenuEdit->title(), QString("Edit (&Z)"));
        AddThree(f);
        f->Ui().StringGridEvents->setFocus();
        QTest::keyClick(f->Ui().StringGridEvents, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Texts(f.form.get()), QString("ab"));
        QTest::keyClick(f->Ui().StringGridEvents, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Texts(f.form.get()), QString("a"));
        QTest::keyClick(f->Ui().StringGridEvents, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(Texts(f.form.get()), QString("ab"));
        QTest::keyClick(f->Ui().StringGridEvents, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(Texts(f.form.get()), QString("abc"));
        QVERIFY(!f->Ui().MainMenuEditRedo->isEnabled());
        QCOMPARE(f->UseLanguage("ja"), TForm1::TLangLoad::Loaded);
        QCOMPARE(f->Ui().MainMenuEdit->title(), QString::fromUtf8("編集(&Z)"));
        QCOMPARE(f->Ui().MainMenuEditUndo->text(), QString::fromUtf8("元に戻す: 追加(&U)"));
        f->Ui().MenuItemDeleteAll->trigger();
        QCOMPARE(f->Ui().MainMenuEditUndo->text(), QString::fromUtf8("元に戻す: 全て削除(&U)"));
    }

    // During a run only the On box's steps of this run are undone; their undo is an edit
    // the engine hears of, and each row keeps its run state.
    void undoDuringARun()
    {
        FormFixture f;
        AddThree(f);
        f->Ui().ButtonStart->click();
        QVERIFY(!f->Ui().MainMenuEditUndo->isEnabled());  // the Adds wait for the run's end
        for (int i = 0; i < 15; ++i)
            f.Tick();
        QVERIFY(f->Events()->At(0).Fired);
        Click(f.form.get(), 0, 3);
        QVERIFY(!f->Events()->At(2).Enabled);
        QVERIFY(f->Ui().MainMenuEditUndo->isEnabled());
        f.voice.Ahead.clear();
        f->Ui().MainMenuEditUndo->trigger();
        QVERIFY(f->Events()->At(2).Enabled);
        QVERIFY(f->Events()->At(0).Fired);
        QVERIFY(!f.voice.Ahead.isEmpty());  // the engine was told
        QCOMPARE(f->Playback()->PlayState(), psPlaying);
        QVERIFY(!f->Ui().MainMenuEditUndo->isEnabled());
        f->Ui().ButtonStop->click();
        QVERIFY(f->Ui().MainMenuEditUndo->isEnabled());
    }

    // An import is one step; undone, the list before it comes back.
    void importIsOneStep()
    {
        FormFixture f;
        AddThree(f);
        const QString path = f.folder->Path("in.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Enabled,TimeSec,Text,Volume,Rate\r\n1,3,x,100,0\r\n1,4,y,100,0\r\n");
        file.close();
        AnswerFileDialog(f->Ui().OpenDialog(), path);
        f->Ui().MainMenuCsvImport->trigger();
        QCOMPARE(Texts(f.form.get()), QString("xy"));
        QCOMPARE(f->Ui().MainMenuEditUndo->text(), QString("&Undo Import"));
        f->Ui().MainMenuEditUndo->trigger();
        QCOMPARE(Texts(f.form.get()), QString("abc"));
    }
};

QTEST_MAIN(TestFormEditor)
#include "test_form_editor.moc"
