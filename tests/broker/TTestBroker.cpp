#include "TTestBroker.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr int StartLimitMs = 10000;

quint16 FreePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

bool Accepts(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    const bool connected = socket.waitForConnected(200);
    socket.abort();
    return connected;
}

QString UserName()
{
    const passwd *user = ::getpwuid(::geteuid());
    return user ? QString::fromLocal8Bit(user->pw_name) : QString();
}

}  // namespace

QString TTestBroker::Program()
{
    QString found = QStandardPaths::findExecutable(QStringLiteral("mosquitto"));
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(QStringLiteral("mosquitto"),
                                               {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
    return found;
}

TTestBroker::TTestBroker()
    : TTestBroker(TOptions())
{}

TTestBroker::TTestBroker(TOptions options)
    : options(std::move(options))
    , port(FreePort())
{}

TTestBroker::~TTestBroker()
{
    Kill();
}

bool TTestBroker::WriteConfig()
{
    if (!folder.isValid() || port == 0) {
        error = QStringLiteral("no folder or no free port for the broker");
        return false;
    }
    configFile = folder.filePath(QStringLiteral("mosquitto.conf"));
    QByteArray config;
    // Run as root, mosquitto would switch to its own user, which cannot read this folder.
    const QString user = UserName();
    if (!user.isEmpty())
        config += "user " + user.toUtf8() + "\n";
    config += "listener " + QByteArray::number(port) + " 127.0.0.1\n";
    config += "persistence false\n";
    if (!options.CertFile.isEmpty()) {
        config += "certfile " + QFile::encodeName(options.CertFile) + "\n";
        config += "keyfile " + QFile::encodeName(options.KeyFile) + "\n";
    }
    if (options.WebSocketPort != 0)
        config += "listener " + QByteArray::number(options.WebSocketPort) + " 127.0.0.1\nprotocol websockets\n";
    if (options.User.isEmpty()) {
        config += "allow_anonymous true\n";
    } else {
        const QString passwordFile = folder.filePath(QStringLiteral("passwords"));
        QProcess passwd;
        passwd.start(QStringLiteral("mosquitto_passwd"),
                     {QStringLiteral("-c"), QStringLiteral("-b"), passwordFile, options.User, options.Password});
        if (!passwd.waitForFinished(10000) || passwd.exitCode() != 0) {
            error = QStringLiteral("mosquitto_passwd failed: ") + QString::fromLocal8Bit(passwd.readAll());
            return false;
        }
        config += "allow_anonymous false\n";
        config += "password_file " + QFile::encodeName(passwordFile) + "\n";
    }
    QFile file(configFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size()) {
        error = QStringLiteral("the broker's configuration cannot be written");
        return false;
    }
    return true;
}

bool TTestBroker::Start()
{
    Kill();
    if (configFile.isEmpty() && !WriteConfig())
        return false;
    process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    // The broker ends with the test, even one that crashes.
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process->start(Program(), {QStringLiteral("-c"), configFile});
    if (!process->waitForStarted(StartLimitMs)) {
        error = QStringLiteral("mosquitto did not start: ") + process->errorString();
        return false;
    }
    const QDeadlineTimer limit(StartLimitMs);
    while (!limit.hasExpired()) {
        if (process->state() != QProcess::Running) {
            error = QStringLiteral("mosquitto ended: ") + QString::fromLocal8Bit(process->readAll());
            return false;
        }
        if (Accepts(port))
            return true;
        QThread::msleep(20);
    }
    error =
        QStringLiteral("mosquitto did not listen on port %1: ").arg(port) + QString::fromLocal8Bit(process->readAll());
    return false;
}

void TTestBroker::Kill()
{
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(5000);
    }
    process.reset();
}

qint64 TTestBroker::ProcessId() const
{
    return process ? process->processId() : 0;
}

bool TTestBroker::Running() const
{
    return process && process->state() == QProcess::Running;
}
