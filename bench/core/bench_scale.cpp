// The cost of Start (sort, refill, reset) and of one tick on long lists, in the real window.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTextStream>

#include <algorithm>
#include <vector>

#include "BenchWindow.h"
#include "TProcessMemory.h"
#include "core/TEventList.h"
#include "core/TPlaybackEngine.h"
#include "core/TShow.h"
#include "speech/ISpeechVoice.h"
#include "ui/list/TStringGrid.h"
#include "ui/window/Unit1.h"

namespace {

// Makes the window's list `count` events at random times, as a file opened would.
void Fill(TShow &show, int count, quint32 seed, int maxTime)
{
    QRandomGenerator rng(seed);
    std::vector<std::unique_ptr<TEventItem>> items;
    items.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        auto v = std::make_unique<TEventItem>();
        v->TimeSec = int(rng.bounded(1, maxTime));
        v->Text = QStringLiteral("Announcement number %1").arg(i);
        items.push_back(std::move(v));
    }
    show.Replace(std::move(items), false, QString());
}

// Takes a copy, so sorting leaves the caller's samples in order. An even count gives the upper
// middle value: of 20 samples, index 10, the 11th smallest. The vector must not be empty.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const std::unique_ptr<TForm1> window = BenchWindow();
    TForm1 &form = *window;
    form.show();
    QApplication::processEvents();
    QTextStream out(stdout);

    std::vector<double> starts;
    for (int round = 0; round < 5; ++round) {
        Fill(*form.Show(), 10000, 100 + round, 36000);
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        form.Ui().ButtonStart->click();
        QApplication::processEvents();
        starts.push_back(t.nsecsElapsed() / 1e6);
        form.Ui().ButtonStop->click();
    }
    out << QString("Start with 10,000 events (sort, refill, reset, repaint): median %1 ms, max %2 ms\n")
               .arg(Median(starts), 0, 'f', 2)
               .arg(*std::max_element(starts.begin(), starts.end()), 0, 'f', 2);

    Fill(*form.Show(), 100000, 7, 1000000);
    form.Ui().ButtonStart->click();
    QApplication::processEvents();
    std::vector<double> ticks, tickLogic;
    for (int i = 0; i < 50; ++i) {
        QElapsedTimer t;
        t.start();
        form.TimerMainTimer();
        tickLogic.push_back(t.nsecsElapsed() / 1e6);
        QApplication::processEvents();
        ticks.push_back(t.nsecsElapsed() / 1e6);
    }
    out << QString("one tick with 100,000 events, the tick alone: median %1 ms, max %2 ms\n")
               .arg(Median(tickLogic), 0, 'f', 3)
               .arg(*std::max_element(tickLogic.begin(), tickLogic.end()), 0, 'f', 3);
    out << QString("one tick with 100,000 events (incl. repaint): median %1 ms, max %2 ms\n")
               .arg(Median(ticks), 0, 'f', 3)
               .arg(*std::max_element(ticks.begin(), ticks.end()), 0, 'f', 3);
    form.Ui().ButtonStop->click();

    // Editing and scrolling a list of 100,000 events.
    Fill(*form.Show(), 100000, 11, 100000);
    QApplication::processEvents();
    std::vector<double> adds, deletes, scrolls;
    for (int i = 0; i < 20; ++i) {
        form.Ui().EditTime->setText(QStringLiteral("1234"));
        form.Ui().EditText->setText(QStringLiteral("An added announcement"));
        QElapsedTimer t;
        t.start();
        form.Ui().ButtonAdd->click();
        QApplication::processEvents();
        adds.push_back(t.nsecsElapsed() / 1e6);
    }
    for (int i = 0; i < 20; ++i) {
        form.Ui().StringGridEvents->TrySelectRow(50000 + i);
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        form.Ui().ButtonDelete->click();
        QApplication::processEvents();
        deletes.push_back(t.nsecsElapsed() / 1e6);
    }
    QScrollBar *bar = form.Ui().StringGridEvents->verticalScrollBar();
    for (int step = 0; step < 200; ++step) {
        QElapsedTimer t;
        t.start();
        bar->setValue(bar->maximum() * step / 199);
        form.Ui().StringGridEvents->viewport()->repaint();
        scrolls.push_back(t.nsecsElapsed() / 1e6);
    }
    out << QString("with 100,000 events: Add median %1 ms, max %2 ms; Delete median %3 ms, max %4 ms\n")
               .arg(Median(adds), 0, 'f', 3)
               .arg(*std::max_element(adds.begin(), adds.end()), 0, 'f', 3)
               .arg(Median(deletes), 0, 'f', 3)
               .arg(*std::max_element(deletes.begin(), deletes.end()), 0, 'f', 3);
    out << QString("scrolling 200 steps through 100,000 rows with a repaint each: median %1 ms, max %2 ms\n")
               .arg(Median(scrolls), 0, 'f', 3)
               .arg(*std::max_element(scrolls.begin(), scrolls.end()), 0, 'f', 3);
    out << QString("memory: resident %1 MB, peak %2 MB\n")
               .arg(TProcessMemory::ResidentMb(), 0, 'f', 1)
               .arg(TProcessMemory::PeakMb(), 0, 'f', 1);
    return 0;
}
