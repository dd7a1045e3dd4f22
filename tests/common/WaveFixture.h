#pragma once

// Builders for hand-made RIFF WAVE images, so that each test states the one thing that
// is wrong (or unusual) with its image.

#include <QByteArray>
#include <QtEndian>

#include <optional>

namespace WaveFixture {

inline QByteArray U16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

inline QByteArray U32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// One chunk: tag, size field (the body length unless given), body, pad byte if odd.
inline QByteArray Chunk(const char *tag, const QByteArray &body, std::optional<quint32> sizeField = {})
{
    QByteArray chunk = QByteArray(tag, 4) + U32(sizeField.value_or(quint32(body.size()))) + body;
    if (body.size() % 2)
        chunk += '\0';
    return chunk;
}

// The 16-byte body of a "fmt " chunk; block align and byte rate follow from the rest
// unless a block align is given.
inline QByteArray FmtBody(quint16 formatTag, quint16 channels, quint32 rate, quint16 bits,
                          std::optional<quint16> blockAlign = {})
{
    const quint16 align = blockAlign.value_or(quint16(channels * (bits / 8)));
    return U16(formatTag) + U16(channels) + U32(rate) + U32(rate * align) + U16(align) + U16(bits);
}

// The tail of a WAVE_FORMAT_EXTENSIBLE "fmt " body naming the given sub-format code.
inline QByteArray ExtensibleTail(quint16 bits, quint16 subFormat)
{
    static const char guidTail[] = "\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71";
    return U16(22) + U16(bits) + U32(0x3) + U16(subFormat) + QByteArray(guidTail, 14);
}

// "RIFF", size field (the true size unless given), "WAVE", then the chunks.
inline QByteArray Riff(const QByteArray &chunks, std::optional<quint32> sizeField = {})
{
    return QByteArray("RIFF") + U32(sizeField.value_or(quint32(4 + chunks.size()))) + QByteArray("WAVE") + chunks;
}

// A plain PCM image with `dataBytes` bytes of a ramp as its samples.
inline QByteArray Pcm(quint16 channels, quint32 rate, quint16 bits, int dataBytes)
{
    QByteArray samples(dataBytes, '\0');
    for (int i = 0; i < dataBytes; ++i)
        samples[i] = char(i * 7);
    return Riff(Chunk("fmt ", FmtBody(1, channels, rate, bits)) + Chunk("data", samples));
}

// Bytes from a fixed pseudo-random sequence: the same "garbage" on every run.
inline QByteArray Garbage(int size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) {
        seed = seed * 1664525u + 1013904223u;
        bytes[i] = char(seed >> 24);
    }
    return bytes;
}

}  // namespace WaveFixture
