// The cost of Start (sort, refill, reset) and of one tick on long lists, in the real window.
#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>

#include <algorithm>
#include <vector>

#include "ISpeechVoice.h"
#include "TEventList.h"
#include "TPlaybackEngine.h"
#include "Unit1.h"

namespace
{
class SilentVoice : public ISpeechVoice
{
public:
    void SetVolume(quint16) override {}
    void SetRate(int) override {}
    bool Speak(const QString &) override { return true; }
    void Purge() override {}
    bool IsSpeaking() override { return false; }
    bool SetVoice(const TVoiceToken &) override { return true; }
};

void Fill(TEventList &list, int count, quint32 seed, int maxTime)
{
    int selected = 0;
    list.DeleteAllEvents(selected);
    QRandomGenerator rng(seed);
    TEventItem v;
    for (int i = 0; i < count; ++i) {
        v.TimeSec = int(rng.bounded(1, maxTime));
        v.Text = QStringLiteral("Announcement number %1").arg(i);
        list.AddEvent(v, selected);
    }
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TForm1::Services services;
    services.voiceFactory = [] { return std::make_unique<SilentVoice>(); };
    TForm1 form(std::move(services));
    form.show();
    QApplication::processEvents();
    QTextStream out(stdout);

    std::vector<double> starts;
    for (int round = 0; round < 5; ++round) {
        Fill(*form.Events(), 10000, 100 + round, 36000);
        form.RefreshGrid();
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        form.ButtonStartClick();
        QApplication::processEvents();
        starts.push_back(t.nsecsElapsed() / 1e6);
        form.ButtonStopClick();
    }
    out << QString("Start with 10,000 events (sort, refill, reset, repaint): median %1 ms, max %2 ms\n")
               .arg(Median(starts), 0, 'f', 2)
               .arg(*std::max_element(starts.begin(), starts.end()), 0, 'f', 2);

    Fill(*form.Events(), 100000, 7, 1000000);
    form.RefreshGrid();
    form.ButtonStartClick();
    QApplication::processEvents();
    std::vector<double> ticks;
    for (int i = 0; i < 50; ++i) {
        QElapsedTimer t;
        t.start();
        form.TimerMainTimer();
        QApplication::processEvents();
        ticks.push_back(t.nsecsElapsed() / 1e6);
    }
    out << QString("one tick with 100,000 events (incl. repaint): median %1 ms, max %2 ms\n")
               .arg(Median(ticks), 0, 'f', 3)
               .arg(*std::max_element(ticks.begin(), ticks.end()), 0, 'f', 3);
    form.ButtonStopClick();
    return 0;
}
