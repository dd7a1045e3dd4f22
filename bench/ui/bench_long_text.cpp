// The window's repaint cost with a long event text: the grid with one event whose text is
// short, 1,000 or 100,000 characters without a break (Japanese, then Latin), repainted as
// on every tick of a run; and, for the record, the editor's text field holding the text.
//
// Usage: QT_QPA_PLATFORM=offscreen bench_long_text [repaints]   (default 50)

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTextStream>

#include <algorithm>
#include <vector>

#include "BenchWindow.h"
#include "core/TEventList.h"
#include "core/TShow.h"
#include "speech/ISpeechVoice.h"
#include "ui/list/TStringGrid.h"
#include "ui/window/Unit1.h"

namespace {

// The pattern repeated to exactly length characters.
QString Repeated(const QString &pattern, int length)
{
    return pattern.repeated(length / pattern.size() + 1).left(length);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Milliseconds of each of `runs` synchronous repaints of a widget.
std::vector<double> Repaints(QWidget *widget, int runs)
{
    std::vector<double> ms;
    QElapsedTimer clock;
    for (int i = 0; i < runs; ++i) {
        clock.start();
        widget->repaint();
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return ms;
}
}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 50;
    const std::unique_ptr<TForm1> window = BenchWindow();
    TForm1 &form = *window;
    form.show();
    QApplication::processEvents();

    QTextStream out(stdout);
    const struct
    {
        const char *name;
        QString text;
    } cases[] = {
        {"short text (11 characters)", QStringLiteral("残り五分です。あと少し")},
        {"1,000 Japanese characters", Repeated(QStringLiteral("試験を開始します残り時間は五十分です"), 1000)},
        {"100,000 Japanese characters", Repeated(QStringLiteral("試験を開始します残り時間は五十分です"), 100000)},
        {"100,000 Latin characters", Repeated(QStringLiteral("abcdefghijklmnopqrstuvwxyz"), 100000)},
    };
    for (const auto &c : cases) {
        std::vector<std::unique_ptr<TEventItem>> items;
        items.push_back(std::make_unique<TEventItem>(TEventItem{true, 5, c.text}));
        form.Show()->Replace(std::move(items), false, QString());
        QWidget *grid = form.Ui().StringGridEvents->viewport();
        const std::vector<double> gridMs = Repaints(grid, runs);
        out << QString("grid repaint, %1: median %2 ms, max %3 ms\n")
                   .arg(QLatin1String(c.name))
                   .arg(Median(gridMs), 0, 'f', 3)
                   .arg(*std::max_element(gridMs.begin(), gridMs.end()), 0, 'f', 3);

        QElapsedTimer clock;
        clock.start();
        form.Ui().EditText->setText(c.text);
        const double load = double(clock.nsecsElapsed()) / 1e6;
        const std::vector<double> fieldMs = Repaints(form.Ui().EditText, std::min(runs, 10));
        out << QString("  editor field, %1: load %2 ms, repaint median %3 ms\n")
                   .arg(QLatin1String(c.name))
                   .arg(load, 0, 'f', 1)
                   .arg(Median(fieldMs), 0, 'f', 1);
        out.flush();
    }
    return 0;
}
