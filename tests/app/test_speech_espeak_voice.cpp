#include <QtTest>

#include "RateSteps.h"

#include <QDirIterator>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

#include "TRecordingSink.h"
#include "app/TEspeakVoice.h"
#include "audio/TSilentAudioOutput.h"
#include "speech/TVoiceToken.h"
#include "synth/espeak/TMecabReading.h"

namespace {

// How long espeak-ng speaks the text, rendered straight into a sink, without playing it.
double SpokenSeconds(TEspeakSynthesizer &espeak, const QString &voice, const QString &text, int rate = 0)
{
    TRecordingSink sink;
    return espeak.Render({voice, text, rate}, sink) ? sink.SpokenSeconds() : 0;
}

}  // namespace

// The real espeak-ng synthesiser, rendering into a silent output that records what it
// played and when. The output plays in real time, so these tests take as long as the
// speech they check; the tests of lengths alone render straight into a sink.
class TestEspeakVoice : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TEspeakVoice> voice;
    TSilentAudioOutput *output = nullptr;  // owned by voice

    bool StartVoice()
    {
        auto recorder = std::make_unique<TSilentAudioOutput>(true);
        output = recorder.get();
        voice = TEspeakVoice::Create(std::move(recorder));
        return voice != nullptr;
    }

    bool WaitUntilSilent(int timeoutMs = 10000)
    {
        return QTest::qWaitFor([this] { return !voice->IsSpeaking(); }, timeoutMs);
    }

    // Speaks one text on its own and returns what was played.
    QVector<qint16> Render(const QString &text, int volume = 100, int rate = 0)
    {
        output->ClearRecording();
        voice->SetVolume(quint16(volume));
        voice->SetRate(rate);
        if (!voice->Speak(text) || !WaitUntilSilent())
            return {};
        return Samples();
    }

    QVector<qint16> Samples() const
    {
        QVector<qint16> all;
        for (const auto &chunk : output->Played())
            all += chunk.Samples;
        return all;
    }

    qint64 PlayedEndNs() const
    {
        const auto played = output->Played();
        if (played.isEmpty())
            return -1;
        return played.last().StartNs + played.last().Samples.size() * 1'000'000'000LL / output->SampleRate();
    }

    static int Peak(const QVector<qint16> &samples, qsizetype from = 0, qsizetype to = -1)
    {
        if (to < 0)
            to = samples.size();
        int peak = 0;
        for (qsizetype i = from; i < to; ++i)
            peak = std::max(peak, std::abs(int(samples[i])));
        return peak;
    }

    static double Rms(const QVector<qint16> &samples)
    {
        double sum = 0;
        for (qint16 s : samples)
            sum += double(s) * s;
        return samples.isEmpty() ? 0 : std::sqrt(sum / samples.size());
    }

    // Median pitch of the voiced parts, by autocorrelation over 40 ms frames.
    static double PitchHz(const QVector<qint16> &samples, int rate)
    {
        const int frame = rate / 25;
        const int minLag = rate / 400;
        const int maxLag = rate / 70;
        QVector<double> pitches;
        for (qsizetype start = 0; start + frame + maxLag < samples.size(); start += frame) {
            const qint16 *x = samples.constData() + start;
            double energy = 0;
            for (int i = 0; i < frame; ++i)
                energy += double(x[i]) * x[i];
            if (std::sqrt(energy / frame) < 1000)
                continue;
            QVector<double> r(maxLag + 1, 0.0);
            double best = 0;
            for (int lag = minLag; lag <= maxLag; ++lag) {
                double cross = 0;
                double shifted = 0;
                for (int i = 0; i < frame; ++i) {
                    cross += double(x[i]) * x[i + lag];
                    shifted += double(x[i + lag]) * x[i + lag];
                }
                r[lag] = cross / std::sqrt(energy * shifted + 1);
                best = std::max(best, r[lag]);
            }
            if (best < 0.6)
                continue;
            // The shortest period that correlates nearly as well as the best one, so that
            // twice the period is not taken for it.
            for (int lag = minLag; lag <= maxLag; ++lag) {
                if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && (lag == maxLag || r[lag] >= r[lag + 1])) {
                    pitches << double(rate) / lag;
                    break;
                }
            }
        }
        if (pitches.isEmpty())
            return 0;
        std::sort(pitches.begin(), pitches.end());
        return pitches[pitches.size() / 2];
    }

    // Starts the voice on a copy of the installed data, whose files a test may remove.
    bool StartOnCopy(const QTemporaryDir &dir)
    {
        const QString installed = voice->DataFolder();
        voice.reset();
        const QString copy = dir.filePath(QStringLiteral("espeak-ng-data"));
        QDirIterator it(installed, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            const QString to = copy + from.mid(installed.size());
            if (!QDir().mkpath(QFileInfo(to).path()) || !QFile::copy(from, to))
                return false;
        }
        auto recorder = std::make_unique<TSilentAudioOutput>(true);
        output = recorder.get();
        voice = TEspeakVoice::Create(std::move(recorder), dir.path());
        return voice && QFileInfo(voice->DataFolder()) == QFileInfo(copy);
    }

private slots:
    void init() { QVERIFY(StartVoice()); }

    void cleanup()
    {
        voice.reset();
        output = nullptr;
    }

    // A short loud text, then a long quiet one: the loud part must come first and end
    // early, so the texts were spoken in order, each with the volume set before it.
    void textsComeOutInOrderWithTheirOwnSettings()
    {
        voice->SetVolume(100);
        QVERIFY(voice->Speak(QStringLiteral("Go.")));
        voice->SetVolume(30);
        QVERIFY(voice->Speak(QStringLiteral("The next train to the airport leaves from platform four.")));
        QVERIFY(WaitUntilSilent());

        const QVector<qint16> samples = Samples();
        const int window = output->SampleRate() / 50;
        qsizetype lastLoud = -1;
        for (qsizetype i = 0; i + window <= samples.size(); i += window) {
            if (Peak(samples, i, i + window) > 15000)
                lastLoud = i + window;
        }
        QVERIFY2(lastLoud > 0, "the loud text is missing");
        QVERIFY2(lastLoud < samples.size() / 4,
                 qPrintable(QStringLiteral("loud until %1 of %2").arg(lastLoud).arg(samples.size())));
        QVERIFY2(Peak(samples, lastLoud, samples.size()) > 3000, "the quiet text is missing");
        QVERIFY(samples.size() > output->SampleRate());
    }

    void volumeScalesAmplitude_data()
    {
        QTest::addColumn<int>("volume");
        QTest::newRow("50") << 50;
        QTest::newRow("20") << 20;
        QTest::newRow("0") << 0;
    }
    void volumeScalesAmplitude()
    {
        QFETCH(int, volume);
        const QString text = QStringLiteral("Mind the gap.");
        const QVector<qint16> full = Render(text, 100, 5);
        const QVector<qint16> scaled = Render(text, volume, 5);
        QVERIFY(!full.isEmpty() && !scaled.isEmpty());
        // Two renderings of one text differ a little: espeak-ng adds noise of its own.
        const double expected = volume / 100.0;
        const double rms = Rms(scaled) / Rms(full);
        const double peak = double(Peak(scaled)) / Peak(full);
        QVERIFY2(std::abs(rms - expected) <= 0.03 + 0.05 * expected, qPrintable(QString::number(rms)));
        QVERIFY2(std::abs(peak - expected) <= 0.03 + 0.1 * expected, qPrintable(QString::number(peak)));
    }

    void rateChangesDuration()
    {
        const QString text = QStringLiteral("Please stand clear of the doors.");
        const double normal = Render(text, 100, 0).size();
        const double fastest = Render(text, 100, 10).size();
        const double slowest = Render(text, 100, -10).size();
        QVERIFY(normal > 0 && fastest > 0 && slowest > 0);
        // +10 is about 2.5 times as fast, -10 about 2.5 times as slow.
        QVERIFY2(normal / fastest > 2.0 && normal / fastest < 3.0, qPrintable(QString::number(normal / fastest)));
        QVERIFY2(slowest / normal > 2.0 && slowest / normal < 3.0, qPrintable(QString::number(slowest / normal)));
    }

    // Each step of the rate is a different speed, and the whole range spans about the
    // same as with the other families: 2.5^(-rate/10) times the length at rate 0, within
    // a fifth, also below espeak-ng's slowest 80 words a minute (-9, -10).
    void rateSpansTheSameRange_data() { RateStepRows(); }

    void rateSpansTheSameRange()
    {
        QFETCH(int, rate);
        voice.reset();
        const auto espeak = TEspeakSynthesizer::Create();
        QVERIFY(espeak);
        const QString text = QStringLiteral("Five minutes remain before the doors close.");
        CheckRateStep(
            rate, [&](int step) { return SpokenSeconds(*espeak, QStringLiteral("en-us"), text, step); }, 1.5);
    }

    // With the Japanese voice and MeCab's readings, numbers in full-width digits are
    // spoken: the sentence lasts longer than the same sentence without them, by about
    // what the numbers take to say.
    void japaneseNumbersSpoken_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("withoutNumbers");
        QTest::addColumn<double>("minExtraSeconds");
        QTest::newRow("one number") << QStringLiteral("残り時間はあと１５分です！")
                                    << QStringLiteral("残り時間はあと分です！") << 0.3;
        QTest::newRow("three numbers") << QStringLiteral("午後１時３０分から第２時限")
                                       << QStringLiteral("午後時分から第時限") << 0.8;
    }

    void japaneseNumbersSpoken()
    {
        QFETCH(QString, text);
        QFETCH(QString, withoutNumbers);
        QFETCH(double, minExtraSeconds);
        voice.reset();
        TMecabReading mecab;
        const auto espeak =
            TEspeakSynthesizer::Create(QString(), [&mecab](const QString &piece) { return mecab.Reading(piece); });
        QVERIFY(espeak);
        const double with = SpokenSeconds(*espeak, QStringLiteral("ja"), text);
        const double without = SpokenSeconds(*espeak, QStringLiteral("ja"), withoutNumbers);
        QVERIFY2(without > 0.5 && with > without + minExtraSeconds,
                 qPrintable(QStringLiteral("%1 s against %2 s").arg(with).arg(without)));
    }

    // A Latin word beside kana is read as a word, and the kana after it as words too, not
    // named one by one as "Japanese letter": the sentence takes about 4.3 s, where the
    // names made it 7.4 s.
    void japaneseWithLatinWordsReadAsWords()
    {
        voice.reset();
        TMecabReading mecab;
        const auto espeak =
            TEspeakSynthesizer::Create(QString(), [&mecab](const QString &piece) { return mecab.Reading(piece); });
        QVERIFY(espeak);
        const double seconds =
            SpokenSeconds(*espeak, QStringLiteral("ja"), QStringLiteral("CBT方式の試験です。Wi-Fiを切ってください。"));
        QVERIFY2(seconds > 2.5 && seconds < 5.5, qPrintable(QString::number(seconds)));
    }

    void stopSilencesAtOnce()
    {
        voice->SetRate(-5);
        QVERIFY(voice->Speak(QStringLiteral("This announcement is long enough to be cut short in the middle of it.")));
        QVERIFY(voice->Speak(QStringLiteral("And this one is queued behind it.")));
        QTRY_VERIFY_WITH_TIMEOUT(Samples().size() > output->SampleRate() / 3, 5000);

        voice->Purge();
        const qint64 purgedAt = output->NowNs();
        QVERIFY(!voice->IsSpeaking());
        QTest::qWait(300);  // anything still queued in the output would play meanwhile
        const qint64 end = PlayedEndNs();
        QVERIFY2(end <= purgedAt, qPrintable(QStringLiteral("%1 ms after Purge").arg((end - purgedAt) / 1e6)));

        // The voice still works afterwards, and only the new text plays.
        output->ClearRecording();
        const qint64 restartedAt = output->NowNs();
        QVERIFY(voice->Speak(QStringLiteral("Go.")));
        QVERIFY(voice->IsSpeaking());
        QVERIFY(WaitUntilSilent());
        const auto played = output->Played();
        QVERIFY(!played.isEmpty());
        QVERIFY(played.first().StartNs >= restartedAt);
        QVERIFY(Samples().size() < output->SampleRate());
    }

    void isSpeakingFollowsTheAudio()
    {
        QVERIFY(voice->Speak(QStringLiteral("Go.")));
        QVERIFY(voice->IsSpeaking());
        QVERIFY(WaitUntilSilent());
        const qint64 silentAt = output->NowNs();

        QTest::qWait(300);  // anything still queued in the output would play meanwhile
        const qint64 end = PlayedEndNs();
        QVERIFY2(end > 0, "nothing was played");
        QVERIFY2(end <= silentAt,
                 qPrintable(QStringLiteral("silent %1 ms before the audio ended").arg((end - silentAt) / 1e6)));
    }

    void badInputIsHarmless_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("sound");
        const QChar nul(0);
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("control characters only") << QStringLiteral("\x01\x02\x1b\x7f\t") << false;
        QTest::newRow("control characters within")
            << (QStringLiteral("one") + nul + QStringLiteral("two\x07three\x1b[0m")) << true;
        QTest::newRow("unpaired high surrogate")
            << (QStringLiteral("alpha ") + QChar(0xD800) + QStringLiteral(" beta")) << true;
        QTest::newRow("unpaired low surrogate") << (QChar(0xDC00) + QStringLiteral("gamma")) << true;
        QTest::newRow("Japanese") << QStringLiteral("次の電車は東京行きです") << true;
        QTest::newRow("emoji") << QStringLiteral("😀🚆") << true;
        QTest::newRow("markup is read, not obeyed") << QStringLiteral("<speak></speak>") << true;
        QTest::newRow("100,000 characters of words") << QStringLiteral("word ").repeated(20000) << true;
        QTest::newRow("100,000 characters in one word") << QString(100000, QLatin1Char('x')) << true;
    }
    void badInputIsHarmless()
    {
        QFETCH(QString, text);
        QFETCH(bool, sound);
        QVERIFY(voice->Speak(text));
        if (sound) {
            QVERIFY(voice->IsSpeaking());
            QTRY_VERIFY_WITH_TIMEOUT(Peak(Samples()) > 1000, 5000);
        } else {
            QVERIFY(!voice->IsSpeaking());
        }
        voice->Purge();
        QVERIFY(!voice->IsSpeaking());
    }

    void setVoice_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("language file") << "en-us" << true;
        QTest::newRow("letter case of a file") << "EN" << true;
        QTest::newRow("name") << "English (America)" << true;
        QTest::newRow("name in lower case") << "english (america)" << true;
        QTest::newRow("identifier") << "gmw/en-US" << true;
        QTest::newRow("other language") << "de" << true;
        QTest::newRow("with variant") << "en+f3" << true;
        QTest::newRow("with named variant") << "en-us+Alicia" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("unknown") << "xx-nowhere" << false;
        QTest::newRow("name spelt with underscores") << "English_(America)" << false;
        QTest::newRow("unknown variant") << "en+nosuchvariant" << false;
        QTest::newRow("variant in the wrong case") << "en+F3" << false;
        QTest::newRow("variant alone") << "+f3" << false;
    }
    void setVoice()
    {
        QFETCH(QString, id);
        QFETCH(bool, accepted);
        QCOMPARE(voice->SetVoice(TVoiceToken{id, QString(), QString()}), accepted);
    }

    // Three texts queued in a row, with a voice change before the third: the second one
    // waits in the queue during the change and must keep the voice it was queued with.
    void voiceAppliesToTextsQueuedAfterwards()
    {
        const QString text = QStringLiteral("Welcome aboard this evening service.");
        voice->SetRate(5);
        QVERIFY(voice->Speak(text));
        QVERIFY(voice->Speak(text));
        QVERIFY(voice->SetVoice(TVoiceToken{QStringLiteral("en+f3"), QString(), QString()}));
        QVERIFY(voice->Speak(text));
        QVERIFY(WaitUntilSilent());

        const QVector<qint16> samples = Samples();
        const qsizetype third = samples.size() / 3;
        const int rate = output->SampleRate();
        const double first = PitchHz(samples.mid(0, third), rate);
        const double second = PitchHz(samples.mid(third, third), rate);
        const double last = PitchHz(samples.mid(2 * third), rate);
        const QString pitches = QStringLiteral("%1 Hz, %2 Hz, %3 Hz").arg(first).arg(second).arg(last);
        QVERIFY2(first > 0 && last > 1.4 * first, qPrintable(pitches));
        QVERIFY2(last > 1.4 * second, qPrintable(pitches));
    }

    // A voice whose files have gone since start-up is refused, and the voice in use
    // goes on speaking; a voice whose files go after it was chosen gives way to the
    // voice that spoke before, instead of silence.
    void vanishedVoiceIsRefused_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<bool>("afterTheSwitch");
        QTest::newRow("voice file") << "de"
                                    << "lang/gmw/de" << false;
        QTest::newRow("voice file, by name") << "German"
                                             << "lang/gmw/de" << false;
        QTest::newRow("dictionary") << "fr"
                                    << "fr_dict" << false;
        QTest::newRow("variant file") << "en+f3"
                                      << "voices/!v/f3" << false;
        QTest::newRow("dictionary, after the switch") << "fr"
                                                      << "fr_dict" << true;
        QTest::newRow("voice file, after the switch") << "de"
                                                      << "lang/gmw/de" << true;
    }
    void vanishedVoiceIsRefused()
    {
        QFETCH(QString, id);
        QFETCH(QString, removed);
        QFETCH(bool, afterTheSwitch);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(StartOnCopy(dir));
        const TVoiceToken token{id, QString(), QString()};
        QVERIFY(voice->SetVoice(token));  // all its files are there
        QVERIFY(voice->SetVoice(TVoiceToken{QStringLiteral("en-us"), QString(), QString()}));
        QVERIFY(Peak(Render(QStringLiteral("Go."))) > 1000);

        if (afterTheSwitch)
            QVERIFY(voice->SetVoice(token));
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("espeak-ng-data/") + removed)));
        if (!afterTheSwitch)
            QVERIFY(!voice->SetVoice(token));
        QVERIFY2(Peak(Render(QStringLiteral("Mind the gap."))) > 1000, "the voice fell silent");
        QVERIFY2(Peak(Render(QStringLiteral("Go."))) > 1000, "the voice fell silent");
    }

    void createFailsWithoutData_data()
    {
        QTest::addColumn<bool>("emptyFolder");
        QTest::addColumn<bool>("throughEnvironment");
        QTest::newRow("empty folder") << true << false;
        QTest::newRow("missing folder") << false << false;
        QTest::newRow("ESPEAK_DATA_PATH at an empty folder") << true << true;
    }
    void createFailsWithoutData()
    {
        QFETCH(bool, emptyFolder);
        QFETCH(bool, throughEnvironment);
        voice.reset();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = emptyFolder ? dir.path() : dir.filePath(QStringLiteral("missing"));

        if (throughEnvironment) {
            qputenv("ESPEAK_DATA_PATH", QFile::encodeName(path));
            QVERIFY(!TEspeakVoice::Create(std::make_unique<TSilentAudioOutput>()));
            qunsetenv("ESPEAK_DATA_PATH");
        } else {
            QVERIFY(!TEspeakVoice::Create(std::make_unique<TSilentAudioOutput>(), path));
        }

        // The installed data still works afterwards.
        QVERIFY(StartVoice());
        QVERIFY(Peak(Render(QStringLiteral("Go."))) > 1000);
    }

    void oneVoiceAtATime()
    {
        QVERIFY(!TEspeakVoice::Create(std::make_unique<TSilentAudioOutput>()));

        // Closing a voice in the middle of a long text frees espeak-ng for the next one.
        QVERIFY(voice->Speak(QStringLiteral("word ").repeated(20000)));
        QTRY_VERIFY_WITH_TIMEOUT(!Samples().isEmpty(), 5000);
        voice.reset();
        QVERIFY(StartVoice());
        QVERIFY(Peak(Render(QStringLiteral("Go."))) > 1000);
    }
};

QTEST_GUILESS_MAIN(TestEspeakVoice)
#include "test_speech_espeak_voice.moc"
