// Parsing WAVE images: what layouts are found, the samples read from them, and which
// images are turned away.

#include <QtTest>

#include "TestFiles.h"
#include "WaveFixture.h"
#include "audio/TWaveImage.h"

using namespace WaveFixture;

// Tests come as pairs of slots: the one ending in _data fills a table, and its partner runs once
// for each row, so a new layout or fault is usually just a new row.
class TestWaveImage : public QObject
{
    Q_OBJECT

private slots:
    // Offsets count from the start of the image. With a 16-byte fmt body and no other chunk before
    // it, the data starts at 12 (RIFF header) + 24 (fmt chunk) + 8 (data header) = 44.
    void parses_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("dataOffset");
        QTest::addColumn<int>("dataSize");

        const QByteArray fmt16 = Chunk("fmt ", FmtBody(1, 2, 44100, 16));
        QTest::newRow("16-bit stereo") << Pcm(2, 44100, 16, 400) << 2 << 44100 << 16 << 44 << 400;
        QTest::newRow("8-bit mono, odd length, padded") << Pcm(1, 8000, 8, 7) << 1 << 8000 << 8 << 44 << 7;
        QTest::newRow("32-bit, 6 channels") << Pcm(6, 48000, 32, 240) << 6 << 48000 << 32 << 44 << 240;
        // LIST takes 8 + 5 bytes and one of padding, so the data moves by 14, from 44 to 58.
        // Without counting the padding, the next chunk would be looked for one byte early.
        QTest::newRow("odd-sized chunk before data")
            << Riff(fmt16 + Chunk("LIST", "abcde") + Chunk("data", QByteArray(8, 'x'))) << 2 << 44100 << 16 << 58 << 8;
        QTest::newRow("chunk before fmt")
            << Riff(Chunk("fact", U32(2)) + fmt16 + Chunk("data", QByteArray(8, 'x'))) << 2 << 44100 << 16 << 56 << 8;
        QTest::newRow("18-byte fmt") << Riff(Chunk("fmt ", FmtBody(1, 1, 22050, 16) + U16(0))
                                             + Chunk("data", QByteArray(4, 'x')))
                                     << 1 << 22050 << 16 << 46 << 4;
        // The fmt body grows from 16 to 40 bytes, which moves the data to 68. The tag 0xFFFE only
        // says that the real format is in the tail, where 1 means PCM.
        QTest::newRow("extensible PCM") << Riff(Chunk("fmt ", FmtBody(0xFFFE, 2, 48000, 16) + ExtensibleTail(16, 1))
                                                + Chunk("data", QByteArray(8, 'x')))
                                        << 2 << 48000 << 16 << 68 << 8;
        // The RIFF size may end before the image does: the 8 bytes behind it don't count towards
        // dataSize. A size past the end is turned away, see rejects_data.
        QTest::newRow("bytes after the RIFF form") << Pcm(2, 44100, 16, 8) + "trailing" << 2 << 44100 << 16 << 44 << 8;
        QTest::newRow("start cue") << ReadBytes(":/cues/cue_start.wav") << 2 << 11025 << 16 << 44 << 16512;
        QTest::newRow("stop cue") << ReadBytes(":/cues/cue_stop.wav") << 2 << 11025 << 16 << 44 << 17792;
    }

    void parses()
    {
        QFETCH(QByteArray, image);
        const std::optional<TWaveImage> wave = TWaveImage::Parse(image);
        QVERIFY(wave.has_value());
        QTEST(wave->Channels(), "channels");
        QTEST(wave->SampleRate(), "rate");
        QTEST(wave->BitsPerSample(), "bits");
        // QTEST fetches the column by the type of the value it is given, so the cast has to match
        // the int the column was declared with.
        QTEST(int(wave->DataOffset()), "dataOffset");
        QTEST(int(wave->DataSize()), "dataSize");
        QCOMPARE(wave->BytesPerFrame(), wave->Channels() * wave->BitsPerSample() / 8);
        QCOMPARE(wave->FrameCount() * wave->BytesPerFrame(), wave->DataSize());
    }

    // Samples come out as signed 16-bit values, whatever their size in the image.
    void samples_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<QVector<qint16>>("samples");
        // The length is passed because the data begins with a zero byte, where a plain C string
        // would end.
        const QByteArray eight =
            Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 8)) + Chunk("data", QByteArray("\x00\x80\xff\x81", 4)));
        // Silence is 0x80 in 8-bit sound, so a byte b becomes (b - 128) * 256: 0x00 gives -32768,
        // 0xff gives 127 * 256 = 32512 and 0x81 gives 256.
        QTest::newRow("8-bit is unsigned") << eight << QVector<qint16>{-32768, 0, 32512, 256};
        const QByteArray sixteen =
            Riff(Chunk("fmt ", FmtBody(1, 2, 11025, 16)) + Chunk("data", U16(0x8000) + U16(0x7fff)));
        QTest::newRow("16-bit little-endian") << sixteen << QVector<qint16>{-32768, 32767};
        const QByteArray thirtyTwo =
            Riff(Chunk("fmt ", FmtBody(1, 1, 48000, 32)) + Chunk("data", U32(0x12345678) + U32(0xfffe0000)));
        // The low 16 bits are dropped, not rounded, and the sign survives: 0xfffe0000 leaves
        // 0xfffe, which is -2.
        QTest::newRow("32-bit keeps its upper half") << thirtyTwo << QVector<qint16>{0x1234, -2};
    }

    void samples()
    {
        QFETCH(QByteArray, image);
        const std::optional<TWaveImage> wave = TWaveImage::Parse(image);
        QVERIFY(wave);
        QTEST(wave->Samples(image), "samples");
    }

    void rejects_data()
    {
        QTest::addColumn<QByteArray>("image");

        const QByteArray fmt = Chunk("fmt ", FmtBody(1, 2, 44100, 16));
        const QByteArray data = Chunk("data", QByteArray(16, 'x'));
        const QByteArray good = Riff(fmt + data);
        QVERIFY(TWaveImage::Parse(good));  // the cases below each spoil this one image

        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << Garbage(256, 1);
        // 252 is the true size, 4 for WAVE and 248 of garbage, so the header holds and the chunks
        // have to be what is refused.
        QTest::newRow("garbage behind RIFF WAVE") << QByteArray("RIFF") + U32(252) + "WAVE" + Garbage(248, 2);
        QTest::newRow("RIFF only") << QByteArray("RIFF");
        QTest::newRow("big-endian RIFX") << QByteArray("RIFX") + good.mid(4);
        QTest::newRow("not WAVE") << good.left(8) + "AVI " + good.mid(12);
        // Claims 54 bytes where only 4 + 24 + 24 = 52 follow the size field.
        QTest::newRow("RIFF size past the end") << Riff(fmt + data, quint32(4 + fmt.size() + data.size() + 2));
        QTest::newRow("RIFF size 0xFFFFFFFF") << Riff(fmt + data, 0xFFFFFFFFu);
        QTest::newRow("RIFF size too small") << Riff(fmt + data, 2);
        QTest::newRow("no fmt") << Riff(data);
        QTest::newRow("no data") << Riff(fmt);
        QTest::newRow("data before fmt") << Riff(data + fmt);
        QTest::newRow("fmt of 14 bytes") << Riff(Chunk("fmt ", FmtBody(1, 2, 44100, 16).left(14)) + data);
        QTest::newRow("data size past the end") << Riff(fmt + Chunk("data", QByteArray(16, 'x'), 20));
        // The LIST body starts at 44, and 44 + 0xFFFFFFFF wraps round to 43 in 32 bits, so a
        // bounds check done in that width would let it pass.
        QTest::newRow("chunk size 0xFFFFFFFF") << Riff(fmt + Chunk("LIST", "ab", 0xFFFFFFFFu) + data);
        QTest::newRow("ADPCM") << Riff(Chunk("fmt ", FmtBody(2, 2, 44100, 16)) + data);
        QTest::newRow("IEEE float") << Riff(Chunk("fmt ", FmtBody(3, 2, 44100, 32)) + data);
        QTest::newRow("extensible float")
            << Riff(Chunk("fmt ", FmtBody(0xFFFE, 2, 44100, 16) + ExtensibleTail(16, 3)) + data);
        QTest::newRow("extensible, short") << Riff(Chunk("fmt ", FmtBody(0xFFFE, 2, 44100, 16) + U16(0)) + data);
        // 18 bytes are three whole frames of 6, which leaves the sample size as the only fault.
        QTest::newRow("24-bit") << Riff(Chunk("fmt ", FmtBody(1, 2, 44100, 24)) + Chunk("data", QByteArray(18, 'x')));
        // The block align is given as 4, the same as in the good image, so it is not zero along
        // with the channels.
        QTest::newRow("no channels") << Riff(Chunk("fmt ", FmtBody(1, 0, 44100, 16, 4)) + data);
        QTest::newRow("rate 0") << Riff(Chunk("fmt ", FmtBody(1, 2, 0, 16)) + data);
        QTest::newRow("rate past int") << Riff(Chunk("fmt ", FmtBody(1, 2, 0x80000000u, 16)) + data);
        QTest::newRow("wrong block align") << Riff(Chunk("fmt ", FmtBody(1, 2, 44100, 16, 2)) + data);
        QTest::newRow("part of a frame") << Riff(fmt + Chunk("data", QByteArray(18, 'x')));
        QTest::newRow("no samples") << Riff(fmt + Chunk("data", QByteArray()));
    }

    void rejects()
    {
        QFETCH(QByteArray, image);
        QVERIFY(!TWaveImage::Parse(image).has_value());
    }

    // Every cut-off copy of a real cue, from nothing up to one byte short, is refused.
    void rejectsEveryTruncation_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::newRow("start cue") << ReadBytes(":/cues/cue_start.wav");
        QTest::newRow("hand-made") << Pcm(2, 44100, 16, 64);
    }

    void rejectsEveryTruncation()
    {
        QFETCH(QByteArray, image);
        // Without this, an image that never parses, or a cue that reads as empty, would get
        // through the loop unnoticed.
        QVERIFY(TWaveImage::Parse(image));
        for (qsizetype length = 0; length < image.size(); ++length) {
            const QByteArray cut = image.left(length);  // its own allocation, for ASan
            if (TWaveImage::Parse(cut))
                QFAIL(qPrintable(QString("accepted the first %1 bytes").arg(length)));
        }
    }
};

QTEST_GUILESS_MAIN(TestWaveImage)
#include "test_wave_image.moc"
