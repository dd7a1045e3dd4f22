#include <QtTest>

#include "RateSteps.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "TRecordingSink.h"
#include "synth/flite/TFliteSynthesizer.h"

namespace {

const QString Sentence = QStringLiteral("Five minutes remain before the doors close.");

// Ten sentences: Flite makes them one after another.
QString LongText()
{
    QStringList sentences;
    for (int i = 1; i <= 10; ++i)
        sentences << QStringLiteral(
                         "Announcement number %1: please proceed to gate twelve, where the flight is now boarding.")
                         .arg(i);
    return sentences.join(u' ');
}

double Rms(const QVector<qint16> &samples)
{
    double sum = 0;
    for (qint16 s : samples)
        sum += double(s) * s;
    return samples.isEmpty() ? 0 : std::sqrt(sum / samples.size());
}

qsizetype RenderedLength(const QString &voice, const QString &text, int rate = 0)
{
    TFliteSynthesizer flite;
    TRecordingSink sink;
    if (!flite.Render({voice, text, rate}, sink))
        return -1;
    return sink.Samples.size();
}

}  // namespace

Q_DECLARE_METATYPE(TRecordingSink::TStop)

// The real libflite voices, rendering into a recording sink.
class TestFliteSynthesizer : public QObject
{
    Q_OBJECT

private slots:
    // Runs first, while no voice has been used in this process.
    void voicesAreListedWithoutLoading()
    {
        const QList<TVoiceToken> voices = TFliteSynthesizer::Voices();
        QStringList ids;
        for (const TVoiceToken &voice : voices) {
            ids << voice.Id;
            QCOMPARE(voice.Family, TVoiceToken::FliteFamily);
            QCOMPARE(voice.Language, QStringLiteral("409"));
            QVERIFY2(voice.Description.startsWith(QStringLiteral("Flite")) && voice.Description.contains(voice.Id),
                     qPrintable(voice.Description));
            QVERIFY2(!TFliteSynthesizer::IsLoaded(voice.Id), qPrintable(voice.Id));
        }
        QCOMPARE(ids, QStringList({"slt", "rms", "awb", "kal16", "kal"}));

        // CanSpeak loads nothing either; a voice is loaded by its first render, and only
        // that voice.
        TFliteSynthesizer flite;
        QVERIFY(flite.CanSpeak(QStringLiteral("rms")));
        QVERIFY(!TFliteSynthesizer::IsLoaded(QStringLiteral("rms")));
        TRecordingSink sink;
        QVERIFY(flite.Render({QStringLiteral("rms"), QStringLiteral("Go."), 0}, sink));
        QVERIFY(TFliteSynthesizer::IsLoaded(QStringLiteral("rms")));
        QVERIFY(!TFliteSynthesizer::IsLoaded(QStringLiteral("slt")));
    }

    void eachVoiceSpeaks_data()
    {
        QTest::addColumn<QString>("voice");
        QTest::addColumn<int>("sampleRate");
        QTest::newRow("slt") << "slt" << 16000;
        QTest::newRow("rms") << "rms" << 16000;
        QTest::newRow("awb") << "awb" << 16000;
        QTest::newRow("kal16") << "kal16" << 16000;
        QTest::newRow("kal at 8 kHz") << "kal" << 8000;
    }

    void eachVoiceSpeaks()
    {
        QFETCH(QString, voice);
        QFETCH(int, sampleRate);
        TFliteSynthesizer flite;
        QVERIFY(flite.CanSpeak(voice));
        TRecordingSink sink;
        QVERIFY(flite.Render({voice, Sentence, 0}, sink));
        QCOMPARE(sink.Begins, 1);
        QCOMPARE(sink.SampleRate, sampleRate);
        // Seven words take about two and a half seconds to say.
        QVERIFY2(sink.Seconds() > 1.5 && sink.Seconds() < 5.0, qPrintable(QString::number(sink.Seconds())));
        QVERIFY2(Rms(sink.Samples) > 500, qPrintable(QString::number(Rms(sink.Samples))));
    }

    // The samples reach the sink as Flite makes them, sentence by sentence, not all at
    // the end.
    void samplesStreamAsTheyAreMade_data()
    {
        QTest::addColumn<QString>("voice");
        QTest::newRow("slt (statistical)") << "slt";
        QTest::newRow("kal (diphone)") << "kal";
    }

    void samplesStreamAsTheyAreMade()
    {
        QFETCH(QString, voice);
        TFliteSynthesizer flite;
        QVERIFY(flite.CanSpeak(voice));
        TRecordingSink sink;
        QVERIFY(flite.Render({voice, LongText(), 0}, sink));
        QVERIFY(sink.Seconds() > 30);
        QVERIFY2(sink.Writes >= 10, qPrintable(QString::number(sink.Writes)));
    }

    void rateChangesLengthForThatTextOnly_data()
    {
        QTest::addColumn<QString>("voice");
        QTest::newRow("slt") << "slt";
        QTest::newRow("kal (has a stretch of its own)") << "kal";
    }

    void rateChangesLengthForThatTextOnly()
    {
        QFETCH(QString, voice);
        const qsizetype normal = RenderedLength(voice, Sentence, 0);
        const qsizetype fast = RenderedLength(voice, Sentence, 10);
        const qsizetype slow = RenderedLength(voice, Sentence, -10);
        QVERIFY(normal > 0);
        QVERIFY2(fast < normal * 0.55, qPrintable(QStringLiteral("%1 against %2").arg(fast).arg(normal)));
        QVERIFY2(slow > normal * 2.0, qPrintable(QStringLiteral("%1 against %2").arg(slow).arg(normal)));
        // Rates beyond the range speak at its ends.
        QCOMPARE(RenderedLength(voice, Sentence, 25), fast);
        QCOMPARE(RenderedLength(voice, Sentence, -25), slow);
        // The last render's rate does not stay with the voice.
        QCOMPARE(RenderedLength(voice, Sentence, 0), normal);
    }

    // Each step of the rate is a different speed, and the whole range spans about the
    // same as with the other families: 2.5^(-rate/10) times the length at rate 0, within
    // a fifth. Lengths are those of the speech, silence before and after it cut.
    void rateSpansTheSameRange_data() { RateStepRows(); }

    void rateSpansTheSameRange()
    {
        QFETCH(int, rate);
        CheckRateStep(
            rate,
            [](int step) {
                TFliteSynthesizer flite;
                TRecordingSink sink;
                return flite.Render({QStringLiteral("slt"), Sentence, step}, sink) ? sink.SpokenSeconds() : 0;
            },
            1.5);
    }

    // The contract test stops slt's renders; kal, a diphone voice, makes its samples
    // another way.
    void sinkThatSaysStopEndsRendering_data()
    {
        QTest::addColumn<TRecordingSink::TStop>("stop");
        QTest::newRow("Write refused") << TRecordingSink::TStop::RefuseWrite;
        QTest::newRow("Cancelled") << TRecordingSink::TStop::Cancel;
    }

    void sinkThatSaysStopEndsRendering()
    {
        QFETCH(TRecordingSink::TStop, stop);
        const QString voice = QStringLiteral("kal");
        TFliteSynthesizer flite;
        TRecordingSink whole;
        QVERIFY(flite.Render({voice, LongText(), 0}, whole));

        TRecordingSink stopping(stop, whole.SampleRate / 2);  // after half a second
        QVERIFY(flite.Render({voice, LongText(), 0}, stopping));
        QCOMPARE(stopping.WritesAfterStop, 0);
        QVERIFY2(stopping.Samples.size() < whole.Samples.size() / 10,
                 qPrintable(QStringLiteral("%1 of %2 samples").arg(stopping.Samples.size()).arg(whole.Samples.size())));

        // The next text is rendered whole again.
        QCOMPARE(RenderedLength(voice, LongText()), whole.Samples.size());
    }

    void unknownVoiceIsRefused_data()
    {
        QTest::addColumn<QString>("voice");
        QTest::newRow("empty") << "";
        QTest::newRow("other letter case") << "SLT";
        QTest::newRow("espeak-ng's name") << "en-us";
    }

    void unknownVoiceIsRefused()
    {
        QFETCH(QString, voice);
        TFliteSynthesizer flite;
        QVERIFY(!flite.CanSpeak(voice));
        TRecordingSink sink;
        QVERIFY(!flite.Render({voice, Sentence, 0}, sink));
        QCOMPARE(sink.Begins, 0);
    }

    void unusualTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("readAs");  // a text that must give the same samples; empty: no comparison
        QTest::newRow("NUL does not end the text") << QStringLiteral("one two%1three").arg(QChar(0)) << "one two three";
        QTest::newRow("control characters are spaces") << "one\x01two\x1bthree\ttwo\x7f"
                                                          "one"
                                                       << "one two three two one";
        QTest::newRow("tags are read as text") << "<break time=\"5s\"/>ten minutes"
                                               << "";
        QTest::newRow("non-ASCII letters")
            << QStringLiteral("Caf\u00e9 \u2013 \u6b8b\u308a\u4e94\u5206 ten minutes") << "";
    }

    void unusualTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, readAs);
        TFliteSynthesizer flite;
        TRecordingSink sink;
        QVERIFY(flite.Render({QStringLiteral("slt"), text, 0}, sink));
        QCOMPARE(sink.Begins, 1);
        QCOMPARE(sink.SampleRate, 16000);
        QVERIFY(Rms(sink.Samples) > 500);
        if (!readAs.isEmpty())
            QCOMPARE(sink.Samples.size(), RenderedLength(QStringLiteral("slt"), readAs));
    }

    // Two synthesisers on two threads, with one voice at two rates, take turns with Flite:
    // each text comes out as it does alone.
    void rendersOnTwoThreadsTakeTurns()
    {
        const QString voice = QStringLiteral("slt");
        const QString text = LongText().left(120);
        const qsizetype normalAlone = RenderedLength(voice, text, 0);
        const qsizetype fastAlone = RenderedLength(voice, text, 5);
        QVERIFY(normalAlone > 0 && fastAlone > 0);

        qsizetype normal[3] = {};
        qsizetype fast[3] = {};
        std::thread first([&] {
            for (qsizetype &length : normal)
                length = RenderedLength(voice, text, 0);
        });
        std::thread second([&] {
            for (qsizetype &length : fast)
                length = RenderedLength(voice, text, 5);
        });
        first.join();
        second.join();
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(normal[i], normalAlone);
            QCOMPARE(fast[i], fastAlone);
        }
    }
};

QTEST_GUILESS_MAIN(TestFliteSynthesizer)
#include "test_flite_synthesizer.moc"
