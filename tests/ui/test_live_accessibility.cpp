// The built program read over the accessibility bus as a screen reader reads it, on a
// Japanese desktop: the event table's column headers are its captions (not numbers, and
// the caption row is no data row), the "On" cells are check boxes, and every button and
// field has a name that says what it is.

#include <QtTest>

#include <algorithm>

#include "RequireTool.h"
#include "TAccessibilityBus.h"
#include "TDesktopSession.h"
#include "TProgramOnDesktop.h"
#include "TWindowLayout.h"

#ifndef VOXTIDE_PROGRAM
#error "VOXTIDE_PROGRAM must name the built program"
#endif

namespace {
const QString Python = QStringLiteral("/usr/bin/python3");
const QByteArray List = "\xEF\xBB\xBF"
                        "Enabled,TimeSec,Text,Volume,Rate\r\n"
                        "1,5,\"試験を始めます。\",100,0\r\n0,65,\"残り五分です。\",100,0\r\n";
}  // namespace

class TestLiveAccessibility : public QObject
{
    Q_OBJECT

    TProgramOnDesktop live{QStringLiteral(VOXTIDE_PROGRAM), QStringLiteral(VOXTIDE_LANG_DIR)};

private slots:
    void cleanup() { live.End(); }

    void theWindowReadsAsItIsSeen()
    {
        const TProgramOnDesktop::TOptions options{.sound = std::nullopt, .accessibilityBuses = true};
        VOXTIDE_REQUIRE_TOOL(TProgramOnDesktop::Missing(options, {"python3"}));
        QString error;
        QVERIFY2(live.StartDesktop(options, &error), qPrintable(error));
        QVERIFY2(live.StartProgram(List, TWindowLayout::Japanese(), &error), qPrintable(error));
        TAccessibilityBus &buses = live.Buses();

        QProcess reader;
        buses.LaunchClient(reader, Python, {QStringLiteral(VOXTIDE_TREE_READER)});
        QVERIFY(reader.waitForFinished(60000));
        const QString tree = QString::fromUtf8(reader.readAll());
        QVERIFY2(tree.endsWith(QLatin1String("done\n")), qPrintable(tree.right(3000) + buses.Logs()));
        const QStringList lines = tree.split(u'\n', Qt::SkipEmptyParts);

        // The column headers are the captions of the Japanese language file.
        QStringList headers;
        for (const QString &line : lines) {
            if (line.startsWith(QLatin1String("header\t")))
                headers << line.section(u'\t', 2);
        }
        QCOMPARE(headers, (QStringList{u"有効"_qs, u"時間"_qs, u"読み上げ文"_qs, u"音量"_qs, u"速度"_qs}));

        // Table row 0 is the first event, not the caption row; its "On" cell is checkable
        // and checked, the second event's is not checked and says it is off.
        const auto cell = [&](int row, int column) {
            const QString prefix = QStringLiteral("cell\t%1\t%2\t").arg(row).arg(column);
            for (const QString &line : lines) {
                if (line.startsWith(prefix))
                    return line.mid(prefix.size());
            }
            return QString();
        };
        QVERIFY2(cell(0, 2).startsWith(u"試験を始めます。"_qs), qPrintable(cell(0, 2)));
        QVERIFY2(cell(0, 0).section(u'\t', 3) == QLatin1String("check box"), qPrintable(cell(0, 0)));
        QVERIFY2(cell(0, 0).section(u'\t', 2).split(u',').contains(QLatin1String("checked")), qPrintable(cell(0, 0)));
        QVERIFY2(!cell(1, 0).section(u'\t', 2).split(u',').contains(QLatin1String("checked")), qPrintable(cell(1, 0)));
        QVERIFY2(!cell(1, 0).section(u'\t', 1).isEmpty(), qPrintable(cell(1, 0)));  // says it is off

        // Every button and text field has a name, and none is a bare symbol.
        int named = 0;
        for (const QString &line : lines) {
            const QStringList fields = line.split(u'\t');
            if (fields.size() < 3 || fields[0] != QLatin1String("node"))
                continue;
            if (fields[1] == QLatin1String("push button") || fields[1] == QLatin1String("text")
                || fields[1] == QLatin1String("spin button") || fields[1] == QLatin1String("check box")) {
                const bool readable =
                    std::any_of(fields[2].begin(), fields[2].end(), [](QChar c) { return c.isLetterOrNumber(); });
                QVERIFY2(readable, qPrintable(line));
                ++named;
            }
        }
        QVERIFY2(named >= 12, qPrintable(tree.left(3000)));
        QVERIFY2(tree.contains(u"上へ移動"_qs), qPrintable(tree.left(3000)));

        // The clock is a named group, not a bare frame; the voice box is named; no
        // description is markup (the banner's is its text as it reads).
        const auto node = [&](const QString &name) {
            for (const QString &line : lines) {
                const QStringList fields = line.split(u'\t');
                if (fields.size() >= 4 && fields[0] == QLatin1String("node") && fields[2] == name)
                    return fields;
            }
            return QStringList();
        };
        const QStringList clock = node(u"時計"_qs);
        QVERIFY2(!clock.isEmpty() && clock[1] != QLatin1String("frame"), qPrintable(clock.join(u'|')));
        // The voice box (below its group box, which has the same name).
        QVERIFY2(tree.contains(u"node\tcombo box\tボイス\t"_qs), qPrintable(lines.filter(u"combo box"_qs).join(u'\n')));
        for (const QString &line : lines) {
            const QStringList fields = line.split(u'\t');
            if (fields.size() >= 4 && fields[0] == QLatin1String("node"))
                QVERIFY2(!fields[3].contains(QLatin1String("<p")), qPrintable(line));
        }
    }
};

QTEST_GUILESS_MAIN(TestLiveAccessibility)
#include "test_live_accessibility.moc"
