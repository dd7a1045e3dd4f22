#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QSettings;

// How the room display for browsers is served, kept in the settings file's group
// "WebDisplay" (Load, Save): whether it is served, the port, the page's token, the room's
// name, the broker's WebSocket listener the page may use, and where the broker's password
// is kept (the password itself never goes into the settings). A plain value: any thread
// may use a copy; Load and Save touch only the QSettings given.
struct TWebDisplaySettings
{
    static constexpr const char *Group = "WebDisplay";
    static constexpr quint16 DefaultPort = 8765;
    // The shortest token kept: 22 characters of [A-Za-z0-9_-] (128 bits, base64url).
    static constexpr int MinTokenLength = 22;

    enum class TPasswordKept
    {
        No,
        InKeyring,
        InFile,
    };

    bool Serving = false;  // as the user wants it: kept when the port cannot be had
    quint16 Port = DefaultPort;
    QByteArray Token;  // empty: none yet (one is made when the display is first served)
    QString Room;      // empty: none given
    QString BrokerWebSocket;
    TPasswordKept PasswordKept = TPasswordKept::No;

    // The group of `settings`: a port outside 1024..65535 is pulled into it, a token that
    // is not one (too short, other characters) is dropped, an unknown place of the
    // password reads as none kept.
    static TWebDisplaySettings Load(QSettings &settings);
    void Save(QSettings &settings) const;
    // Whether `token` could be a page's token.
    static bool LooksLikeToken(const QByteArray &token);
};
