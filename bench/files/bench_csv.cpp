// Load and save times of a large event CSV file, and the peak memory after loading.
//   bench_csv [events]   (default 100000)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include "TProcessMemory.h"
#include "files/TCsvFile.h"

namespace {
// Cycles through six texts, mixing commas, quotes and Japanese characters, so that the CSV code
// has to quote and encode. The number replaces %1 where a text has it: i = 9 picks index 3 and
// ends in "part 9"; the others come back unchanged.
QString EventText(int i)
{
    static const char *const texts[] = {
        "Ten minutes left, please finish your current task",
        "Break time: stretch, drink some water and rest your eyes",
        "会議室Ａで定例ミーティングが始まります。資料をご用意ください",
        "Next speaker: \"Dr. Smith\", topic: scheduling, part %1",
        "残り５分です",
        "Round %1 begins now",
    };
    return QString::fromUtf8(texts[i % 6]).replace(QStringLiteral("%1"), QString::number(i));
}
}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // An argument that is not a number becomes 0, which measures an empty list.
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    QTextStream out(stdout);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("events.csv"));
    {
        // The list lives only in this block, so its events are freed before the baseline is taken.
        TEventList list;
        for (int i = 0; i < count; ++i) {
            auto e = std::make_unique<TEventItem>();
            e->Enabled = i % 7 != 0;
            e->TimeSec = i * 5;
            e->Text = EventText(i);
            // Volume runs from 50 to 100 and Rate below from -10 to 10: i = 20 gives 10, i = 21
            // starts again at -10.
            e->Volume = 50 + i % 51;
            e->Rate = i % 21 - 10;
            list.Append(std::move(e));
        }
        QString error;
        if (!TCsvFile::Write(path, list, &error)) {
            out << "cannot write " << path << ": " << error << Qt::endl;
            return 1;
        }
    }
    // Has to follow the block above, or the peak would still count building and writing the list.
    const bool peakReset = TProcessMemory::ResetPeak();
    const double baselineMb = TProcessMemory::PeakMb();

    QElapsedTimer timer;
    timer.start();
    qint64 size = 0;
    {
        // Times the bare read as a floor for the load; the bytes are released before parsing
        // starts.
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            size = file.readAll().size();
    }
    const double readBytesMs = timer.nsecsElapsed() / 1e6;

    TEventList list;
    timer.restart();
    TCsvFile::TReadResult result = TCsvFile::Read(path);
    // Moving the events into the list counts as part of the load time.
    for (auto &e : result.Events)
        list.Append(std::move(e));
    result.Events.clear();
    const double loadMs = timer.nsecsElapsed() / 1e6;
    const double peakMb = TProcessMemory::PeakMb();

    timer.restart();
    QString error;
    const bool saved = TCsvFile::Write(path, list, &error);
    const double saveMs = timer.nsecsElapsed() / 1e6;

    out << "events:            " << list.Count() << " (file " << size / 1024 << " KiB)" << Qt::endl;
    out << "read bytes only:   " << readBytesMs << " ms" << Qt::endl;
    out << "load (Read):       " << loadMs << " ms   (target < 300 ms)" << Qt::endl;
    out << "save (Encode+Write): " << saveMs << " ms   (target < 150 ms)" << (saved ? "" : " FAILED") << Qt::endl;
    out << "peak memory:       " << peakMb << " MB after loading (" << baselineMb << " MB before; target < 100 MB)"
        << (peakReset ? "" : " [peak not reset: includes building the file]") << Qt::endl;
    // The exit code checks only that every event came back and the save succeeded; a missed time
    // or memory target does not fail the run.
    return list.Count() == count && saved ? 0 : 1;
}
