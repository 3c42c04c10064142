#include "web/WebListener.h"

#include <unistd.h>

WebListener::WebListener(Clock& clock, QObject* parent) : QSslServer(parent), m_clock(clock)
{
    setHandshakeTimeout(kHandshakeMs);
    connect(this, &QSslServer::startedEncryptionHandshake, this, &WebListener::watch);
}

int WebListener::connectionCount()
{
    std::erase_if(m_connections, [](const auto& entry) {
        const QPointer<QSslSocket>& s = entry.second.socket;
        if (s && s->state() == QAbstractSocket::UnconnectedState)
            s->deleteLater(); // closed without telling: it goes all the same
        return !s || s->state() == QAbstractSocket::UnconnectedState;
    });
    return static_cast<int>(m_connections.size());
}

void WebListener::incomingConnection(qintptr socketDescriptor)
{
    if (connectionCount() >= kMaxConnections) {
        ::close(static_cast<int>(socketDescriptor));
        return;
    }
    QSslServer::incomingConnection(socketDescriptor);
}

void WebListener::watch(QSslSocket* socket)
{
    Connection& c = m_connections[socket];
    c.socket = socket;
    c.end = m_clock.singleShot(kMaxConnectionMs, [socket] { socket->abort(); });
    connect(socket, &QObject::destroyed, this, [this, socket] { m_connections.erase(socket); });
    // Connected before the HTTP server's own reader, so it sees each arrival
    // before the parser takes it.
    connect(socket, &QIODevice::readyRead, this, [this, socket] {
        const auto it = m_connections.find(socket);
        if (it == m_connections.end())
            return;
        it->second.receivedBytes += socket->bytesAvailable();
        if (it->second.receivedBytes > kMaxConnectionBytes)
            socket->abort();
    });
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
}
