// The window on screens it does not fit: high scaling, a small laptop screen. Every
// control stays reachable at its designed size; where the window fits, nothing changes.

#include <QScrollArea>
#include <QtTest>

#include "FormFixture.h"
#include "ui/window/TWindowFit.h"

class TestFormScreens : public QObject
{
    Q_OBJECT

private slots:
    void fit_data()
    {
        QTest::addColumn<QSize>("room");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<bool>("scrolls");
        // Designed client area 754 x 582, scroll bars 10 wide.
        QTest::newRow("room to spare") << QSize(1900, 1000) << QSize(754, 582) << false;
        QTest::newRow("exactly the room") << QSize(754, 582) << QSize(754, 582) << false;
        QTest::newRow("too low: a vertical bar") << QSize(1000, 500) << QSize(764, 500) << true;
        QTest::newRow("too narrow: a horizontal bar") << QSize(700, 1000) << QSize(700, 592) << true;
        QTest::newRow("the bar's width makes it too narrow") << QSize(760, 500) << QSize(760, 500) << true;
        QTest::newRow("both") << QSize(600, 450) << QSize(600, 450) << true;
    }

    void fit()
    {
        QFETCH(QSize, room);
        QFETCH(QSize, client);
        QFETCH(bool, scrolls);
        const TWindowFit fit = TWindowFit::For(QSize(754, 582), room, 10);
        QCOMPARE(fit.Client, client);
        QCOMPARE(fit.Scrolls, scrolls);
    }

    // The screens' available areas in logical pixels: 1280 x 1024 and 1920 x 1080 at
    // 200 %, and 1920 x 1080 at 100 %, each with a window frame and a 30-pixel title.
    void everyControlReachable_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("1280x1024 at 200%") << QRect(0, 0, 640, 512) << true;
        QTest::newRow("1366x768 at 200%") << QRect(0, 0, 683, 384) << true;
        QTest::newRow("1920x1080 at 200%") << QRect(0, 0, 960, 540) << true;
        QTest::newRow("1920x1080 at 100%") << QRect(0, 0, 1920, 1080) << false;
    }

    void everyControlReachable()
    {
        QFETCH(QRect, available);
        QFETCH(bool, scrolls);
        FormFixture form;
        const QSize designedWindow = form->size();
        const QSize designedClient = form->Ui().Client->size();
        const QFont font = form->font();
        const QMargins frame(1, 30, 1, 1);
        form->Ui().FitToScreen(available, frame);
        QCoreApplication::processEvents();

        // The window with its frame is inside the screen's available area.
        QVERIFY2(form->width() + 2 <= available.width() && form->height() + 31 <= available.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(form->width()).arg(form->height())));
        // The controls keep their designed sizes and fonts.
        QCOMPARE(form->Ui().Client->size(), designedClient);
        QCOMPARE(form->font(), font);
        QCOMPARE(form->Ui().ClientScroll != nullptr, scrolls);
        if (!scrolls) {
            QCOMPARE(form->size(), designedWindow);
            return;
        }
        // Each control can be scrolled into view; one that takes the focus comes into view
        // by itself.
        const QList<QWidget *> controls = {
            form->Ui().StringGridEvents, form->Ui().ButtonUp,       form->Ui().ButtonDown,  form->Ui().CheckBoxEnabled,
            form->Ui().EditTime,         form->Ui().EditText,       form->Ui().ButtonSpeak, form->Ui().SpinEditVolume,
            form->Ui().SpinEditRate,     form->Ui().ButtonAdd,      form->Ui().ButtonApply, form->Ui().ButtonDelete,
            form->Ui().ComboBoxVoice,    form->Ui().RichEditAdsText};
        const QRect viewport(form->Ui().ClientScroll->viewport()->mapTo(form.form.get(), QPoint(0, 0)),
                             form->Ui().ClientScroll->viewport()->size());
        // The clock and the playback buttons stay in view outside the scrolled part,
        // wherever it is scrolled to.
        const QList<QWidget *> alwaysShown = {form->Ui().ButtonStart, form->Ui().ButtonStop, form->Ui().LabelTime,
                                              form->Ui().LabelNextRemain};
        const QRect window(QPoint(0, 0), form->size());
        const auto checkAlwaysShown = [&] {
            for (QWidget *control : alwaysShown) {
                const QRect shown(control->mapTo(form.form.get(), QPoint(0, 0)), control->size());
                QVERIFY2(control->isVisible() && window.contains(shown) && !viewport.intersects(shown),
                         qPrintable(control->objectName()));
            }
        };
        checkAlwaysShown();
        form->Ui().ClientScroll->verticalScrollBar()->setValue(form->Ui().ClientScroll->verticalScrollBar()->maximum());
        form->Ui().ClientScroll->horizontalScrollBar()->setValue(
            form->Ui().ClientScroll->horizontalScrollBar()->maximum());
        checkAlwaysShown();
        for (QWidget *control : controls) {
            // The control's top-left corner (its whole self when it fits the view).
            const QPoint inClient = control->mapTo(form->Ui().Client, QPoint(0, 0));
            // Bottom-right first, then top-left: both stay in view when the control fits it.
            // (ensureVisible leaves a point with no margin just outside the view's edge.)
            form->Ui().ClientScroll->ensureVisible(inClient.x() + control->width() - 1,
                                                   inClient.y() + control->height() - 1, 1, 1);
            form->Ui().ClientScroll->ensureVisible(inClient.x(), inClient.y(), 0, 0);
            const QRect shown(control->mapTo(form.form.get(), QPoint(0, 0)), control->size());
            QVERIFY2(viewport.contains(shown.topLeft()), qPrintable(control->objectName()));
            if (control->width() <= viewport.width() && control->height() <= viewport.height())
                QVERIFY2(viewport.contains(shown), qPrintable(QStringLiteral("%1: %2,%3 %4x%5 in %6,%7 %8x%9")
                                                                  .arg(control->objectName())
                                                                  .arg(shown.x())
                                                                  .arg(shown.y())
                                                                  .arg(shown.width())
                                                                  .arg(shown.height())
                                                                  .arg(viewport.x())
                                                                  .arg(viewport.y())
                                                                  .arg(viewport.width())
                                                                  .arg(viewport.height())));
        }
        form->Ui().ClientScroll->verticalScrollBar()->setValue(0);
        form->Ui().ClientScroll->horizontalScrollBar()->setValue(0);
        form->Ui().ButtonDelete->setFocus();
        QCoreApplication::processEvents();
        const QPoint button = form->Ui().ButtonDelete->mapTo(form.form.get(), QPoint(0, 0));
        QVERIFY2(viewport.contains(button), "the focused Delete button was not scrolled into view");

        // Back on a screen where it fits, the window is as designed again.
        form->Ui().FitToScreen(QRect(0, 0, 1920, 1080), frame);
        QVERIFY(form->Ui().ClientScroll == nullptr);
        QCOMPARE(form->size(), designedWindow);
        QCOMPARE(form->centralWidget(), form->Ui().Client);
        QCOMPARE(form->Ui().GroupBoxPlayback->parentWidget(), form->Ui().Client);
        QCOMPARE(form->Ui().PanelTime->geometry(),
                 QRect(TForm1Layout::Px(736), TForm1Layout::Px(549), TForm1Layout::Px(197), TForm1Layout::Px(90)));
        QVERIFY(form->Ui().ButtonStart->isVisible() && form->Ui().LabelTime->isVisible());
    }
};

QTEST_MAIN(TestFormScreens)
#include "test_form_screens.moc"
