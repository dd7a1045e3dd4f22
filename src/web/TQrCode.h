#pragma once

#include <QByteArray>
#include <QList>

// A QR code of a short text (an address), made with libqrencode: a square of modules,
// dark or light, medium error correction. Empty when the text does not fit a code.
// Any thread; nothing blocks.
class TQrCode
{
public:
    static TQrCode Encode(const QByteArray &text);

    int Width() const { return width; }
    bool IsEmpty() const { return width == 0; }
    bool Dark(int x, int y) const { return modules[y * width + x]; }

private:
    int width = 0;
    QList<bool> modules;
};
