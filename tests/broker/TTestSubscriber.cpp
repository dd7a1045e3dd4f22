#include "TTestSubscriber.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

#include <signal.h>
#include <sys/prctl.h>

namespace {

// Each message as one line: "msg", its retained flag (0 or 1), topic and payload, apart by
// tabs (a topic may hold spaces; the program's never hold a tab). The debug lines (-d) say
// when the subscription was acknowledged.
const QString Format = QStringLiteral("msg\t%r\t%t\t%p");

}  // namespace

TTestSubscriber::TTestSubscriber(quint16 port, const QString &filter, const QString &user, const QString &password)
    : arguments{QStringLiteral("-d"),
                QStringLiteral("-h"),
                QStringLiteral("127.0.0.1"),
                QStringLiteral("-p"),
                QString::number(port),
                QStringLiteral("-t"),
                filter,
                QStringLiteral("-F"),
                Format}
{
    if (!user.isEmpty())
        arguments << QStringLiteral("-u") << user << QStringLiteral("-P") << password;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

TTestSubscriber::~TTestSubscriber()
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
}

bool TTestSubscriber::Start()
{
    // Line-buffered: into a pipe mosquitto_sub would hold its debug lines back until the
    // next message flushed them.
    const QString stdbuf = QStandardPaths::findExecutable(QStringLiteral("stdbuf"));
    if (stdbuf.isEmpty())
        process.start(QStringLiteral("mosquitto_sub"), arguments);
    else
        process.start(stdbuf, QStringList{QStringLiteral("-oL"), QStringLiteral("mosquitto_sub")} + arguments);
    if (!process.waitForStarted(10000)) {
        output += process.errorString().toUtf8();
        return false;
    }
    const QDeadlineTimer limit(10000);
    while (!subscribed && !limit.hasExpired() && process.state() == QProcess::Running) {
        process.waitForReadyRead(100);
        Messages();
    }
    return subscribed;
}

QList<TTestSubscriber::TMessage> TTestSubscriber::Messages()
{
    const QByteArray got = process.readAll();
    output += got;
    pending += got;
    for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
        const QByteArray line = pending.left(end);
        pending.remove(0, end + 1);
        if (line.contains("received SUBACK"))
            subscribed = true;
        if (!line.startsWith("msg\t"))
            continue;
        const qsizetype topicEnd = line.indexOf('\t', 6);
        TMessage message;
        message.Retained = line.at(4) == '1';
        message.Topic = QString::fromUtf8(line.mid(6, topicEnd < 0 ? -1 : topicEnd - 6));
        message.Payload = topicEnd < 0 ? QByteArray() : line.mid(topicEnd + 1);
        messages.append(message);
    }
    return messages;
}

QList<QByteArray> TTestSubscriber::Payloads(const QString &topic)
{
    QList<QByteArray> payloads;
    for (const TMessage &message : Messages())
        if (message.Topic == topic)
            payloads.append(message.Payload);
    return payloads;
}
