#include <QImage>
#include <QtTest>

#include "FormFixture.h"
#include "TEventGridDelegate.h"
#include "TEventList.h"
#include "TPlaybackEngine.h"
#include "TStringGrid.h"

namespace
{
QRect CellRect(TForm1 *form, int column, int row)
{
    QTableView *grid = form->StringGridEvents;
    return grid->visualRect(grid->model()->index(row, column));
}

// The share of pixels of a cell (inside its grid lines) that have exactly this colour.
double Share(const QImage &image, const QRect &cell, const QColor &color)
{
    int hits = 0, all = 0;
    for (int y = cell.top() + 2; y < cell.bottom() - 1; ++y)
        for (int x = cell.left() + 2; x < cell.right() - 1; ++x, ++all)
            hits += image.pixelColor(x, y) == color;
    return all ? double(hits) / all : 0;
}

// The darkest pixel of a cell, by lightness.
int Darkest(const QImage &image, const QRect &cell)
{
    int darkest = 255;
    for (int y = cell.top() + 2; y < cell.bottom() - 1; ++y)
        for (int x = cell.left() + 2; x < cell.right() - 1; ++x)
            darkest = qMin(darkest, image.pixelColor(x, y).lightness());
    return darkest;
}
}  // namespace

class TestGridDrawing : public QObject
{
    Q_OBJECT

private slots:
    void firingRowIsPaleBlueAndFiredTextGrey()
    {
        FormFixture f;
        f.Add("1", "first");
        f.Add("5", "second");
        f.Add("9", "third");
        f->ButtonStart->click();
        f->TimerMainTimer();  // tick 1: "first" fires
        QCOMPARE(f->Playback()->FiringRow(), 1);

        QImage image = f->StringGridEvents->viewport()->grab().toImage();
        const QPalette pal = f->StringGridEvents->palette();
        QVERIFY(Share(image, CellRect(f.form.get(), 3, 1), TEventGridDelegate::FiringRowColor) > 0.8);
        QVERIFY(Share(image, CellRect(f.form.get(), 3, 2), pal.color(QPalette::Base)) > 0.8);
        QVERIFY(Share(image, CellRect(f.form.get(), 3, 0), pal.color(QPalette::Button)) > 0.5);

        // The fired event's text is grey, the one still due is drawn in the text colour.
        const int greyText = pal.color(QPalette::Disabled, QPalette::Text).lightness();
        const int normalText = pal.color(QPalette::Text).lightness();
        QVERIFY(greyText > normalText + 40);
        QVERIFY(Darkest(image, CellRect(f.form.get(), 2, 1)) >= greyText - 10);
        QVERIFY(Darkest(image, CellRect(f.form.get(), 2, 2)) <= normalText + 40);

        // Next tick without a new event: the pale blue goes, the grey stays.
        f->TimerMainTimer();
        QCOMPARE(f->Playback()->FiringRow(), 0);
        image = f->StringGridEvents->viewport()->grab().toImage();
        QVERIFY(Share(image, CellRect(f.form.get(), 3, 1), TEventGridDelegate::FiringRowColor) < 0.01);
        QVERIFY(Darkest(image, CellRect(f.form.get(), 2, 1)) >= greyText - 10);
    }

    void selectionHidesThePaleBlueButNotTheGrey()
    {
        FormFixture f;
        f.Add("1", "first");
        f.Add("5", "second");
        f->StringGridEvents->TrySelectRow(1);
        f->ButtonStart->click();
        f->TimerMainTimer();
        const QImage image = f->StringGridEvents->viewport()->grab().toImage();
        const QPalette pal = f->StringGridEvents->palette();
        QVERIFY(Share(image, CellRect(f.form.get(), 3, 1), pal.color(QPalette::Highlight)) > 0.8);
        QVERIFY(Share(image, CellRect(f.form.get(), 3, 1), TEventGridDelegate::FiringRowColor) < 0.01);
    }

    void checkBoxIsCentredInColumnZero()
    {
        FormFixture f;
        f.Add("1", "x");
        const QImage image = f->StringGridEvents->viewport()->grab().toImage();
        const QRect cell = CellRect(f.form.get(), 0, 1);
        const QColor base = f->StringGridEvents->palette().color(QPalette::Base);
        // The drawn box's extent is symmetric about the cell's centre.
        int left = cell.right(), right = cell.left();
        const int y = cell.center().y();
        for (int x = cell.left() + 2; x < cell.right() - 1; ++x) {
            if (image.pixelColor(x, y) != base) {
                left = qMin(left, x);
                right = qMax(right, x);
            }
        }
        QVERIFY(left < right);
        QVERIFY(qAbs((left + right) / 2 - cell.center().x()) <= 2);
    }
};

QTEST_MAIN(TestGridDrawing)
#include "test_grid_drawing.moc"
