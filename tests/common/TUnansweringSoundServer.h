#pragma once

#include <QFile>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

// A sound server that takes connections and never answers them (a hung server, or one
// stopped under a debugger): a unix socket that listens and never accepts, so clients
// wait in its backlog. While the object lives PULSE_SERVER names it; afterwards the
// variable is unset again.
class TUnansweringSoundServer
{
public:
    TUnansweringSoundServer()
    {
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("native")));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (!dir.isValid() || size_t(path.size()) >= sizeof address.sun_path)
            return;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(listener, 16) != 0)
            return;
        listening = true;
        qputenv("PULSE_SERVER", "unix:" + path);
    }
    ~TUnansweringSoundServer()
    {
        qunsetenv("PULSE_SERVER");
        if (listener >= 0)
            ::close(listener);
    }
    TUnansweringSoundServer(const TUnansweringSoundServer &) = delete;
    TUnansweringSoundServer &operator=(const TUnansweringSoundServer &) = delete;

    bool IsListening() const { return listening; }

private:
    QTemporaryDir dir;
    int listener = -1;
    bool listening = false;
};
