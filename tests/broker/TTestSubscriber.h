#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// A display's side of the broker: mosquitto_sub subscribed to a topic filter on
// 127.0.0.1, each message it prints kept with its topic and retained flag (a message the
// broker kept and hands to a subscriber that joins later is retained; one passed on live
// is not).
//
// Used on one thread. Start blocks until the broker acknowledged the subscription (10 s
// at most); Messages reads what has arrived so far and never waits.
class TTestSubscriber
{
public:
    struct TMessage
    {
        bool Retained = false;
        QString Topic;
        QByteArray Payload;
    };

    TTestSubscriber(quint16 port, const QString &filter, const QString &user = QString(),
                    const QString &password = QString());
    ~TTestSubscriber();
    TTestSubscriber(const TTestSubscriber &) = delete;
    TTestSubscriber &operator=(const TTestSubscriber &) = delete;

    bool Start();
    QList<TMessage> Messages();
    // The payloads that arrived on `topic`, in order.
    QList<QByteArray> Payloads(const QString &topic);
    // All that mosquitto_sub printed, for a failure's message.
    QString Output() const { return QString::fromUtf8(output); }

private:
    QStringList arguments;
    QProcess process;
    QByteArray output;
    QByteArray pending;  // output not yet a whole line
    QList<TMessage> messages;
    bool subscribed = false;
};
