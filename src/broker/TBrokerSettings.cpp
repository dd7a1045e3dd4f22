#include "TBrokerSettings.h"

#include <QSettings>

namespace {

const QString Group = QStringLiteral("Broker");

bool UnsafeInTopic(char32_t c)
{
    return c == U'+' || c == U'#' || c == U'/' || QChar::category(c) == QChar::Other_Control
           || QChar::isNonCharacter(c);
}

}  // namespace

QString TBrokerSettings::TopicLevel(const QString &room)
{
    const QString trimmed = room.trimmed();
    QString level;
    level.reserve(trimmed.size());
    int characters = 0;
    for (qsizetype i = 0; i < trimmed.size() && characters < MaxRoomLength; ++i, ++characters) {
        const QChar c = trimmed.at(i);
        if (c.isHighSurrogate() && i + 1 < trimmed.size() && trimmed.at(i + 1).isLowSurrogate()) {
            const char32_t pair = QChar::surrogateToUcs4(c, trimmed.at(i + 1));
            if (UnsafeInTopic(pair)) {
                level += QLatin1Char('-');
            } else {
                level += c;
                level += trimmed.at(i + 1);
            }
            ++i;
        } else if (c.isSurrogate() || UnsafeInTopic(c.unicode())) {
            level += QLatin1Char('-');
        } else {
            level += c;
        }
    }
    // The cut may leave white space at the end.
    level = level.trimmed();
    return level.isEmpty() ? QStringLiteral("room") : level;
}

QString TBrokerSettings::Topic() const
{
    return QStringLiteral("voxtide/%1/state").arg(TopicLevel(Room));
}

QString TBrokerSettings::OnlineTopic() const
{
    return QStringLiteral("voxtide/%1/online").arg(TopicLevel(Room));
}

TBrokerSettings LoadBrokerSettings(QSettings &settings)
{
    TBrokerSettings broker;
    settings.beginGroup(Group);
    broker.Enabled = settings.value(QStringLiteral("Enabled"), false).toBool();
    broker.Host = settings.value(QStringLiteral("Host")).toString().trimmed();
    bool isNumber = false;
    const int port = settings.value(QStringLiteral("Port"), TBrokerSettings::DefaultPort).toInt(&isNumber);
    broker.Port = isNumber && port > 0 && port <= 65535 ? port : TBrokerSettings::DefaultPort;
    broker.Tls = settings.value(QStringLiteral("Tls"), false).toBool();
    broker.CaFile = settings.value(QStringLiteral("CaFile")).toString();
    broker.User = settings.value(QStringLiteral("User")).toString();
    broker.Room = settings.value(QStringLiteral("Room")).toString();
    settings.endGroup();
    return broker;
}

void SaveBrokerSettings(QSettings &settings, const TBrokerSettings &broker)
{
    settings.beginGroup(Group);
    settings.setValue(QStringLiteral("Enabled"), broker.Enabled);
    settings.setValue(QStringLiteral("Host"), broker.Host);
    settings.setValue(QStringLiteral("Port"), broker.Port);
    settings.setValue(QStringLiteral("Tls"), broker.Tls);
    settings.setValue(QStringLiteral("CaFile"), broker.CaFile);
    settings.setValue(QStringLiteral("User"), broker.User);
    settings.setValue(QStringLiteral("Room"), broker.Room);
    settings.endGroup();
}
