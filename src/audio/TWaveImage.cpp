/*
 * Finds the sample bytes in a RIFF WAVE image and converts them to 16-bit values. Parse walks the
 * chunks in order, takes the layout from "fmt ", stops at the first "data" chunk and only then
 * checks the values against each other. Samples relies on those checks and makes none itself, so
 * it must be given the image that Parse read.
 */
#include "TWaveImage.h"

#include <QtEndian>

#include <climits>
#include <cstring>

namespace {

// KSDATAFORMAT_SUBTYPE_PCM as it is stored in a WAVE_FORMAT_EXTENSIBLE header.
constexpr unsigned char PcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                            0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Neither this nor the two helpers below check bounds: the caller must know that the bytes lie
// inside the image. The position need not be aligned.
quint16 ReadU16(const QByteArray &bytes, qint64 at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 ReadU32(const QByteArray &bytes, qint64 at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

bool TagAt(const QByteArray &bytes, qint64 at, const char *tag)
{
    return std::memcmp(bytes.constData() + at, tag, 4) == 0;
}

}  // namespace

std::optional<TWaveImage> TWaveImage::Parse(const QByteArray &image)
{
    if (image.size() < 12 || !TagAt(image, 0, "RIFF") || !TagAt(image, 8, "WAVE"))
        return std::nullopt;

    // The RIFF size counts the bytes after its own field. An image shorter than that has
    // been cut off; bytes after the RIFF form are not part of it and are left alone.
    const qint64 riffEnd = qint64(ReadU32(image, 4)) + 8;
    // The sum is 64-bit, so a size field near the 32-bit maximum is refused here instead of
    // wrapping round to a small number.
    if (riffEnd < 12 || riffEnd > image.size())
        return std::nullopt;

    TWaveImage wave;
    bool haveFormat = false;
    bool haveData = false;
    int blockAlign = 0;
    qint64 at = 12;
    // A chunk header takes 8 bytes, tag and size, and must fit whole. Chunks with other tags are
    // stepped over.
    while (!haveData && at + 8 <= riffEnd) {
        const qint64 body = at + 8;
        const qint64 bodySize = ReadU32(image, at + 4);
        if (body + bodySize > riffEnd)
            return std::nullopt;

        if (TagAt(image, at, "fmt ")) {
            if (bodySize < 16)
                return std::nullopt;
            wave.formatTag = ReadU16(image, body);
            wave.channels = ReadU16(image, body + 2);
            const quint32 rate = ReadU32(image, body + 4);
            if (rate > quint32(INT_MAX))
                return std::nullopt;
            wave.sampleRate = int(rate);
            blockAlign = ReadU16(image, body + 12);
            wave.bitsPerSample = ReadU16(image, body + 14);
            if (wave.formatTag == FormatExtensible) {
                // cbSize, valid bits and channel mask come first, then the sub-format.
                if (bodySize < 40 || std::memcmp(image.constData() + body + 24, PcmSubFormat, 16) != 0)
                    return std::nullopt;
            } else if (wave.formatTag != FormatPcm) {
                return std::nullopt;
            }
            haveFormat = true;
        } else if (TagAt(image, at, "data")) {
            // Samples cannot be read without knowing their format first.
            if (!haveFormat)
                return std::nullopt;
            wave.dataOffset = body;
            wave.dataSize = bodySize;
            haveData = true;
        }
        // A 5-byte body at offset 20 is followed by one pad byte, so the next header is at 26.
        at = body + bodySize + (bodySize & 1);  // chunks are padded to even length
    }
    if (!haveData)
        return std::nullopt;

    const int bits = wave.bitsPerSample;
    if (bits != 8 && bits != 16 && bits != 32)
        return std::nullopt;
    if (wave.channels < 1 || wave.sampleRate < 1)
        return std::nullopt;
    // 16-bit stereo must state 4 here. Agreement also proves blockAlign to be at least 1, which
    // the remainder below needs.
    if (blockAlign != wave.BytesPerFrame())
        return std::nullopt;
    if (wave.dataSize == 0 || wave.dataSize % blockAlign != 0)
        return std::nullopt;
    return wave;
}

QVector<qint16> TWaveImage::Samples(const QByteArray &image) const
{
    const int bytes = bitsPerSample / 8;
    // This counts the samples of all channels together, not frames.
    const qsizetype count = dataSize / bytes;
    const auto *data = reinterpret_cast<const uchar *>(image.constData() + dataOffset);
    QVector<qint16> samples(count);
    for (qsizetype i = 0; i < count; ++i) {
        const uchar *at = data + i * bytes;
        switch (bytes) {
        case 1:
            // Silence is 128 in unsigned 8-bit sound: 0 becomes -32768, 128 becomes 0 and 255
            // becomes 32512.
            samples[i] = qint16((int(at[0]) - 128) * 256);
            break;
        case 2:
            samples[i] = qFromLittleEndian<qint16>(at);
            break;
        default:
            samples[i] = qint16(qFromLittleEndian<qint32>(at) >> 16);
            break;
        }
    }
    return samples;
}
