#include <QAccessible>
#include <QImage>
#include <QPaintEngine>
#include <QtTest>

#include "FormFixture.h"
#include "core/TEventList.h"
#include "core/TEventTableModel.h"
#include "core/TPlaybackEngine.h"
#include "ui/list/TEventGridDelegate.h"
#include "ui/list/TStringGrid.h"

namespace {
QRect CellRect(TForm1 *form, int column, int row)
{
    QTableView *grid = form->Ui().StringGridEvents;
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
// A paint device that draws nothing and keeps every text run handed to it, as the
// painter passes them on after laying the text out.
class TTextRecorder : public QPaintDevice
{
public:
    QStringList Runs;

    QPaintEngine *paintEngine() const override { return &engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return 1000;
        case PdmHeight:
            return 800;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 1;
        }
    }

private:
    class TEngine : public QPaintEngine
    {
    public:
        explicit TEngine(QStringList &runs)
            : QPaintEngine(AllFeatures)
            , runs(runs)
        {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF &, const QTextItem &item) override { runs.append(item.text()); }
        Type type() const override { return User; }

    private:
        QStringList &runs;
    };
    mutable TEngine engine{Runs};
};

QString Repeated(const QString &pattern, int length)
{
    return pattern.repeated(length / pattern.size() + 1).left(length);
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
        f->Ui().ButtonStart->click();
        f.Tick();  // tick 1: "first" fires
        QCOMPARE(f->Playback()->FiringRow(), 1);

        QImage image = f->Ui().StringGridEvents->viewport()->grab().toImage();
        const QPalette pal = f->Ui().StringGridEvents->palette();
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
        f.Tick();
        QCOMPARE(f->Playback()->FiringRow(), 0);
        image = f->Ui().StringGridEvents->viewport()->grab().toImage();
        QVERIFY(Share(image, CellRect(f.form.get(), 3, 1), TEventGridDelegate::FiringRowColor) < 0.01);
        QVERIFY(Darkest(image, CellRect(f.form.get(), 2, 1)) >= greyText - 10);
    }

    void selectionHidesThePaleBlueButNotTheGrey()
    {
        FormFixture f;
        f.Add("1", "first");
        f.Add("5", "second");
        f->Ui().StringGridEvents->TrySelectRow(1);
        f->Ui().ButtonStart->click();
        f.Tick();
        const QImage image = f->Ui().StringGridEvents->viewport()->grab().toImage();
        const QPalette pal = f->Ui().StringGridEvents->palette();
        QVERIFY(Share(image, CellRect(f.form.get(), 3, 1), pal.color(QPalette::Highlight)) > 0.8);
        QVERIFY(Share(image, CellRect(f.form.get(), 3, 1), TEventGridDelegate::FiringRowColor) < 0.01);
    }

    void checkBoxIsCentredInColumnZero()
    {
        FormFixture f;
        f.Add("1", "x");
        const QImage image = f->Ui().StringGridEvents->viewport()->grab().toImage();
        const QRect cell = CellRect(f.form.get(), 0, 1);
        const QColor base = f->Ui().StringGridEvents->palette().color(QPalette::Base);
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

    // Texts without a break of every length: what reaches the painter and the
    // accessibility layer is bounded by the cell's width, not by the text's length, and a
    // cut text ends with an ellipsis. The list keeps the whole text.
    void longTextsAreCutToTheCell_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cut");
        const QString japanese = QStringLiteral("試験を開始します残り時間は五十分です");
        const QString latin = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
        for (const int length : {10, 1000, 100000}) {
            QTest::addRow("Japanese, %d", length) << Repeated(japanese, length) << (length > 10);
            QTest::addRow("Latin, %d", length) << Repeated(latin, length) << (length > 10);
        }
    }
    void longTextsAreCutToTheCell()
    {
        QFETCH(QString, text);
        QFETCH(bool, cut);
        FormFixture f;
        f.Add("1", text);
        QCOMPARE(f->Events()->AtRow(1)->Text, text);

        // A narrow column: no glyph is under a pixel wide, so a cell never needs more
        // characters than its width in pixels, and an ellipsis.
        TStringGrid *grid = f->Ui().StringGridEvents;
        grid->setColumnWidth(2, 200);
        const QModelIndex cell = grid->model()->index(1, 2);
        const int bound = grid->columnWidth(2) + TEventGridDelegate::FitMargin + 1;

        TTextRecorder whole;
        grid->viewport()->render(&whole);
        QVERIFY(!whole.Runs.isEmpty());
        for (const QString &run : std::as_const(whole.Runs))
            QVERIFY2(run.size() <= bound, qPrintable(QString::number(run.size())));

        TTextRecorder one;
        {
            QPainter painter(&one);
            painter.setFont(grid->font());
            QStyleOptionViewItem option;
            option.rect = grid->visualRect(cell);
            option.palette = grid->palette();
            option.widget = grid;
            grid->itemDelegate()->paint(&painter, option, cell);
        }
        const QString drawn = one.Runs.join(QString());
        QVERIFY2(drawn.size() <= bound, qPrintable(QString::number(drawn.size())));
        if (cut) {
            QVERIFY(drawn.endsWith(QChar(0x2026)));
            QVERIFY(text.startsWith(drawn.chopped(1)));
        } else {
            QCOMPARE(drawn, text);
        }

        QAccessibleInterface *table = QAccessible::queryAccessibleInterface(grid);
        QVERIFY(table && table->tableInterface());
        // The table's rows are the events (the grid's header row is its column headers).
        QAccessibleInterface *accessibleCell = table->tableInterface()->cellAt(0, 2);
        QVERIFY(accessibleCell);
        const QString name = accessibleCell->text(QAccessible::Name);
        if (text.size() > TEventTableModel::ShownTextLimit) {
            QCOMPARE(name.size(), TEventTableModel::ShownTextLimit);
            QVERIFY(name.endsWith(QChar(0x2026)) && text.startsWith(name.chopped(1)));
        } else {
            QCOMPARE(name, text);
        }
    }
};

QTEST_MAIN(TestGridDrawing)
#include "test_grid_drawing.moc"
