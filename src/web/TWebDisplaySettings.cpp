#include "TWebDisplaySettings.h"

#include <QSettings>

#include <cctype>

bool TWebDisplaySettings::LooksLikeToken(const QByteArray &token)
{
    if (token.size() < MinTokenLength)
        return false;
    for (const char c : token) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'))
            return false;
    }
    return true;
}

TWebDisplaySettings TWebDisplaySettings::Load(QSettings &settings)
{
    TWebDisplaySettings loaded;
    settings.beginGroup(QString::fromLatin1(Group));
    loaded.Serving = settings.value(QStringLiteral("Serving"), false).toBool();
    loaded.Port = quint16(qBound(1024, settings.value(QStringLiteral("Port"), DefaultPort).toInt(), 65535));
    loaded.Token = settings.value(QStringLiteral("Token")).toByteArray();
    if (!LooksLikeToken(loaded.Token))
        loaded.Token.clear();
    loaded.Room = settings.value(QStringLiteral("Room")).toString();
    loaded.BrokerWebSocket = settings.value(QStringLiteral("BrokerWebSocket")).toString();
    const QString kept = settings.value(QStringLiteral("BrokerPasswordKept")).toString();
    loaded.PasswordKept = kept == QLatin1String("file")      ? TPasswordKept::InFile
                          : kept == QLatin1String("keyring") ? TPasswordKept::InKeyring
                                                             : TPasswordKept::No;
    settings.endGroup();
    return loaded;
}

void TWebDisplaySettings::Save(QSettings &settings) const
{
    settings.beginGroup(QString::fromLatin1(Group));
    settings.setValue(QStringLiteral("Serving"), Serving);
    settings.setValue(QStringLiteral("Port"), Port);
    settings.setValue(QStringLiteral("Token"), Token);
    settings.setValue(QStringLiteral("Room"), Room);
    settings.setValue(QStringLiteral("BrokerWebSocket"), BrokerWebSocket);
    settings.setValue(QStringLiteral("BrokerPasswordKept"), PasswordKept == TPasswordKept::InFile      ? "file"
                                                            : PasswordKept == TPasswordKept::InKeyring ? "keyring"
                                                                                                       : "");
    settings.endGroup();
}
