#include "TQrCode.h"

#include <qrencode.h>

#include <memory>

TQrCode TQrCode::Encode(const QByteArray &text)
{
    TQrCode code;
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> made(
        QRcode_encodeString8bit(text.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!made)
        return code;
    code.width = made->width;
    code.modules.resize(qsizetype(made->width) * made->width);
    for (qsizetype i = 0; i < code.modules.size(); ++i)
        code.modules[i] = (made->data[i] & 1) != 0;
    return code;
}
