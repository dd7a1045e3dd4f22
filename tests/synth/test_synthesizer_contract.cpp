// The synthesiser contract (ISynthesizer and ISampleSink), one table run against every
// family with its real engine: espeak-ng, Flite and Open JTalk. A family whose engine is
// not installed is skipped, or fails under CI.

#include <QtTest>

#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <thread>

#include "RequireTool.h"
#include "TRecordingSink.h"
#include "synth/espeak/TEspeakSynthesizer.h"
#include "synth/flite/TFliteSynthesizer.h"
#include "synth/openjtalk/TOpenJTalkSynthesizer.h"

namespace {

enum class TClause
{
    BeginsOnce,
    BlankTextGivesNoSamples,
    CancelStopsEarly,
    RefusedWriteEndsRender,
    RefusedBeginEndsRender,
    HigherRateIsShorter,
    MissingVoiceRefused,
    CanSpeakAnswersDuringRender
};

// One family as the contract test uses it.
struct TFamily
{
    QString Voice;         // a voice it speaks
    QString UnusedVoice;   // another one, which this test never renders
    QString MissingVoice;  // one it does not have
    QString Text;          // a sentence of two seconds or more
    // espeak-ng renders a voice it does not have with the one that spoke last, so that
    // the text is still heard; the others refuse it.
    bool RendersMissingVoice = false;
    QString MissingVoiceWarning;  // what the family logs for it; empty: nothing
};

const std::map<QString, TFamily> &Families()
{
    static const std::map<QString, TFamily> families = {
        {QStringLiteral("espeak-ng"),
         {QStringLiteral("en-us"), QStringLiteral("de"), QStringLiteral("xx-nowhere"),
          QStringLiteral("Five minutes remain before the doors of the examination hall close."), true,
          QStringLiteral("cannot load voice")}},
        {QStringLiteral("Flite"),
         {QStringLiteral("slt"), QStringLiteral("awb"), QStringLiteral("nobody"),
          QStringLiteral("Five minutes remain before the doors of the examination hall close."), false, QString()}},
        {QStringLiteral("Open JTalk"),
         {QStringLiteral("/usr/share/hts-voice/nitech-jp-atr503-m001/nitech_jp_atr503_m001.htsvoice"),
          QStringLiteral("/usr/share/hts-voice/nitech-jp-atr503-m001/nitech_jp_atr503_m001.htsvoice"),
          QStringLiteral("/usr/share/hts-voice/nobody/nobody.htsvoice"),
          QStringLiteral("次の試験は、午後一時から第二会議室で始まります。"), false, QStringLiteral("cannot speak")}},
    };
    return families;
}

}  // namespace

Q_DECLARE_METATYPE(TClause)

class TestSynthesizerContract : public QObject
{
    Q_OBJECT

private:
    // Each family's synthesiser, made on first use on this thread, which renders with it
    // (espeak-ng renders only on the thread that made it).
    std::map<QString, std::unique_ptr<ISynthesizer>> made;

    // The family's synthesiser; nullptr, with what is missing, when it cannot be made.
    ISynthesizer *Synthesizer(const QString &name, QString &missing)
    {
        if (!made.count(name)) {
            if (name == QLatin1String("espeak-ng")) {
                made[name] = TEspeakSynthesizer::Create();
            } else if (name == QLatin1String("Flite")) {
                made[name] = std::make_unique<TFliteSynthesizer>();
            } else {
                const QList<TVoiceToken> voices = TOpenJTalkSynthesizer::Voices();
                const bool installed = std::any_of(voices.begin(), voices.end(), [&](const TVoiceToken &voice) {
                    return voice.Id == Families().at(name).Voice;
                });
                if (installed)
                    made[name] = std::make_unique<TOpenJTalkSynthesizer>();
            }
        }
        if (!made[name])
            missing = name == QLatin1String("Open JTalk")
                          ? QStringLiteral("open_jtalk with hts-voice-nitech-jp-atr503-m001")
                          : name;
        return made[name].get();
    }

    // Renders the text whole and returns its samples.
    static QVector<qint16> Whole(ISynthesizer &synthesizer, const ISynthesizer::TRequest &request)
    {
        TRecordingSink sink;
        return synthesizer.Render(request, sink) ? sink.Samples : QVector<qint16>();
    }

    // A sink that says stop once half a second has come ends the render early, which
    // counts as success; the next render of the text is whole again.
    static void CheckStopsEarly(ISynthesizer &synthesizer, const TFamily &family, TRecordingSink::TStop stop)
    {
        const ISynthesizer::TRequest request{family.Voice, family.Text, 0};
        const QVector<qint16> whole = Whole(synthesizer, request);
        TRecordingSink probe;
        QVERIFY(synthesizer.Render(request, probe));
        QVERIFY2(probe.Seconds() >= 2.0, qPrintable(QString::number(probe.Seconds())));

        TRecordingSink stopping(stop, probe.SampleRate / 2);
        QVERIFY(synthesizer.Render(request, stopping));
        QCOMPARE(stopping.WritesAfterStop, 0);
        QVERIFY2(stopping.Samples.size() < whole.size() / 2,
                 qPrintable(QStringLiteral("%1 of %2 samples").arg(stopping.Samples.size()).arg(whole.size())));
        // espeak-ng's noise varies a render's length by a few samples.
        const qsizetype again = Whole(synthesizer, request).size();
        QVERIFY2(std::abs(again - whole.size()) <= whole.size() / 100,
                 qPrintable(QStringLiteral("%1 samples again, %2 before").arg(again).arg(whole.size())));
    }

private slots:
    void contract_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<TClause>("clause");
        const std::pair<TClause, const char *> clauses[] = {
            {TClause::BeginsOnce, "one Begin, then the samples"},
            {TClause::BlankTextGivesNoSamples, "blank text gives no samples"},
            {TClause::CancelStopsEarly, "a cancel stops early"},
            {TClause::RefusedWriteEndsRender, "a refused write ends the render"},
            {TClause::RefusedBeginEndsRender, "a refused Begin ends the render"},
            {TClause::HigherRateIsShorter, "a higher rate gives shorter audio"},
            {TClause::MissingVoiceRefused, "a missing voice is refused"},
            {TClause::CanSpeakAnswersDuringRender, "CanSpeak answers on another thread during a render"},
        };
        for (const auto &[name, family] : Families()) {
            for (const auto &[clause, what] : clauses)
                QTest::addRow("%s: %s", qPrintable(name), what) << name << clause;
        }
    }

    void contract()
    {
        QFETCH(QString, family);
        QFETCH(TClause, clause);
        QString missing;
        ISynthesizer *synthesizer = Synthesizer(family, missing);
        VOXTIDE_REQUIRE_TOOL(missing);
        const TFamily &own = Families().at(family);
        const ISynthesizer::TRequest request{own.Voice, own.Text, 0};

        switch (clause) {
        case TClause::BeginsOnce: {
            QVERIFY(synthesizer->CanSpeak(own.Voice));
            TRecordingSink sink;
            QVERIFY(synthesizer->Render(request, sink));
            QCOMPARE(sink.Begins, 1);
            QVERIFY(sink.SampleRate > 0);
            QVERIFY(sink.Writes > 0);
            QVERIFY(sink.Peak() > 3000);
            break;
        }
        case TClause::BlankTextGivesNoSamples:
            for (const QString &text : {QString(), QStringLiteral(" \t\n ")}) {
                TRecordingSink sink;
                QVERIFY(synthesizer->Render({own.Voice, text, 0}, sink));
                QVERIFY(sink.Begins <= 1);
                QCOMPARE(sink.Samples.size(), 0);
            }
            break;
        case TClause::CancelStopsEarly:
            CheckStopsEarly(*synthesizer, own, TRecordingSink::TStop::Cancel);
            break;
        case TClause::RefusedWriteEndsRender:
            CheckStopsEarly(*synthesizer, own, TRecordingSink::TStop::RefuseWrite);
            break;
        case TClause::RefusedBeginEndsRender: {
            TRecordingSink sink(TRecordingSink::TStop::RefuseBegin);
            QVERIFY(synthesizer->Render(request, sink));
            QCOMPARE(sink.Begins, 1);
            QCOMPARE(sink.Writes + sink.WritesAfterStop, 0);
            break;
        }
        case TClause::HigherRateIsShorter: {
            TRecordingSink normal, faster;
            QVERIFY(synthesizer->Render(request, normal));
            QVERIFY(synthesizer->Render({own.Voice, own.Text, 5}, faster));
            QVERIFY2(
                faster.SpokenSeconds() > 0 && faster.SpokenSeconds() < 0.8 * normal.SpokenSeconds(),
                qPrintable(
                    QStringLiteral("%1 s at 5, %2 s at 0").arg(faster.SpokenSeconds()).arg(normal.SpokenSeconds())));
            break;
        }
        case TClause::MissingVoiceRefused: {
            QVERIFY(!synthesizer->CanSpeak(own.MissingVoice));
            if (!own.MissingVoiceWarning.isEmpty())
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression(own.MissingVoiceWarning));
            TRecordingSink sink;
            if (own.RendersMissingVoice) {
                QVERIFY(synthesizer->Render({own.MissingVoice, own.Text, 0}, sink));
                QVERIFY(sink.Peak() > 3000);
            } else {
                QVERIFY(!synthesizer->Render({own.MissingVoice, own.Text, 0}, sink));
                QCOMPARE(sink.Begins, 0);
            }
            break;
        }
        case TClause::CanSpeakAnswersDuringRender: {
            // Asked on another thread while the render waits for its sink, which may hold
            // whatever the synthesiser locks for a render. A CanSpeak that waited for the
            // render would answer only once the render is over.
            std::promise<bool> promise;
            std::future<bool> answer = promise.get_future();
            std::thread asker;
            bool answeredDuringRender = false;
            TRecordingSink sink;
            sink.DuringFirstWrite = [&] {
                asker = std::thread([&] { promise.set_value(synthesizer->CanSpeak(own.UnusedVoice)); });
                answeredDuringRender = answer.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
            };
            QVERIFY(synthesizer->Render(request, sink));
            QVERIFY(asker.joinable());
            asker.join();
            QVERIFY(answeredDuringRender);
            QVERIFY(answer.get());
            break;
        }
        }
    }

    void cleanupTestCase() { made.clear(); }
};

QTEST_GUILESS_MAIN(TestSynthesizerContract)
#include "test_synthesizer_contract.moc"
