#pragma once

#include <QByteArray>
#include <QVector>
#include <QtGlobal>

#include <optional>

// The layout of a RIFF WAVE image held in memory: sample format and where the sample
// bytes are. Parse accepts only images that can be played as they are: integer PCM of
// 8, 16 or 32 bits, at least one channel, a non-zero rate, consistent block alignment,
// and a data chunk of one or more whole frames that lies completely inside the image.
// The one reader of WAVE images in the program: the cue files and what Open JTalk's
// program writes alike. Holds only the layout, so any thread may use its own copy.
class TWaveImage
{
public:
    static constexpr quint16 FormatPcm = 0x0001;
    static constexpr quint16 FormatExtensible = 0xFFFE;

    static std::optional<TWaveImage> Parse(const QByteArray &image);

    // FormatPcm, or FormatExtensible when the header names PCM as its sub-format.
    quint16 FormatTag() const { return formatTag; }
    int Channels() const { return channels; }
    int SampleRate() const { return sampleRate; }
    int BitsPerSample() const { return bitsPerSample; }
    int BytesPerFrame() const { return channels * (bitsPerSample / 8); }
    // Position and length in bytes of the sample data within the image.
    qsizetype DataOffset() const { return dataOffset; }
    qsizetype DataSize() const { return dataSize; }
    qsizetype FrameCount() const { return dataSize / BytesPerFrame(); }

    // The samples of image (the one Parse read) as signed 16-bit values, frames
    // interleaved: 8-bit samples are unsigned and move up, 32-bit ones keep their upper half.
    QVector<qint16> Samples(const QByteArray &image) const;

private:
    TWaveImage() = default;

    quint16 formatTag = 0;
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    qsizetype dataOffset = 0;
    qsizetype dataSize = 0;
};
