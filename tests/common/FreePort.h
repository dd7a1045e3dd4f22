#pragma once

#include <QHostAddress>
#include <QTcpServer>

// A TCP port no one listens on now, on every address, for a server a test starts (the
// port may be taken again before it is used: a test that races for it fails loudly).
inline quint16 FreePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::Any, 0) ? probe.serverPort() : 0;
}
