#pragma once

#include <QString>

class QSettings;

// Where the run's state is published: an MQTT broker (host, port, TLS, user) and the room
// whose topic it goes to. Kept in the settings file's group "Broker" (LoadBrokerSettings,
// SaveBrokerSettings); the broker's password is not kept there but in the keyring
// (TSecretStore). A plain value: any thread may use a copy.
//
// The room name is what the user typed; Topic() makes it safe for a topic, since a '/'
// would add a level, '+' and '#' are wildcards a broker refuses in a published topic, and
// NUL and control characters are not allowed in one.
struct TBrokerSettings
{
    static constexpr int DefaultPort = 1883;
    // With TLS and no CA file, the server's certificate is checked against this folder.
    static constexpr const char *SystemCaFolder = "/etc/ssl/certs";
    // The longest room name, in characters, that goes into a topic.
    static constexpr int MaxRoomLength = 100;

    bool Enabled = false;
    QString Host;
    int Port = DefaultPort;
    // When true, the connection is TLS and the server's certificate must be signed by a CA
    // in CaFile, or in the system's store when CaFile is empty; its name must match Host.
    bool Tls = false;
    QString CaFile;
    QString User;  // empty: no user name and no password are sent
    QString Room;

    // "voxtide/<room>/state": where the run's state is published, retained.
    QString Topic() const;
    // "voxtide/<room>/online": "true" while the program is connected, "false" once it is
    // gone (retained; the broker publishes "false" itself when the connection is lost).
    QString OnlineTopic() const;

    // The room name as one topic level: leading and trailing white space dropped, each
    // '+', '#', '/', NUL, control character, lone surrogate or non-character replaced by
    // '-', cut to MaxRoomLength characters; "room" when nothing is left.
    static QString TopicLevel(const QString &room);
};

// The group "Broker" of `settings`; missing or unusable values (a port out of range) give
// the defaults.
TBrokerSettings LoadBrokerSettings(QSettings &settings);
void SaveBrokerSettings(QSettings &settings, const TBrokerSettings &broker);
