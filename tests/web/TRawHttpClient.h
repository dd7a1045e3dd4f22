#pragma once

#include <QTcpSocket>
#include <QtTest>

// A client that speaks HTTP by hand, so a test can send what a browser never would
// (other methods, huge headers, half a request, nothing at all) and read the answer as
// it comes. It never blocks: waiting runs the event loop, so a server on the test's own
// thread answers meanwhile.
class TRawHttpClient
{
public:
    explicit TRawHttpClient(quint16 port, qint64 readBufferSize = 0)
    {
        if (readBufferSize > 0) {
            socket.setReadBufferSize(readBufferSize);
            socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
        }
        socket.connectToHost(QHostAddress::LocalHost, port);
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [this] {
            if (reading)
                received += socket.readAll();
        });
    }

    bool WaitConnected()
    {
        return QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; });
    }
    void Send(const QByteArray &bytes)
    {
        socket.write(bytes);
        socket.flush();
    }
    void Get(const QByteArray &path, const QByteArray &method = "GET")
    {
        Send(method + ' ' + path + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
    }
    // Waits until the whole answer (its Content-Length) has come or the server closed.
    bool WaitAnswer()
    {
        return QTest::qWaitFor([this] { return AnswerWhole() || Closed(); }, 5000) && !received.isEmpty();
    }
    bool WaitFor(const QByteArray &part)
    {
        return QTest::qWaitFor([&] { return received.contains(part); }, 5000);
    }
    bool WaitClosed(int ms = 5000)
    {
        return QTest::qWaitFor([this] { return Closed(); }, ms);
    }
    bool Closed() const { return socket.state() == QAbstractSocket::UnconnectedState; }

    int Status() const
    {
        const int space = received.indexOf(' ');
        return space < 0 ? 0 : received.mid(space + 1, 3).toInt();
    }
    QByteArray Head() const { return received.left(received.indexOf("\r\n\r\n")); }
    QByteArray Body() const
    {
        const qsizetype end = received.indexOf("\r\n\r\n");
        return end < 0 ? QByteArray() : received.mid(end + 4);
    }
    QByteArray Header(const QByteArray &name) const
    {
        const QList<QByteArray> lines = Head().split('\n');
        for (const QByteArray &line : lines) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
    QByteArray Received() const { return received; }
    // A client that does not read: bytes stay in the socket and in the system's buffers.
    void StopReading() { reading = false; }
    QTcpSocket &Socket() { return socket; }

private:
    bool AnswerWhole() const
    {
        const qsizetype end = received.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        const QByteArray length = Header("Content-Length");
        return !length.isEmpty() && received.size() - end - 4 >= length.toLongLong();
    }

    QTcpSocket socket;
    QByteArray received;
    bool reading = true;
};
