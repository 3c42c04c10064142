#include "web/WebListener.h"

#include <unistd.h>

WebListener::WebListener(Clock& clock, QObject* parent) : QSslServer(parent), m_clock(clock)
{
    setHandshakeTimeout(kHandshakeMs);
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
    // QSslServer makes each connection's socket as its newest child, and tells
    // of it only once a TLS hello arrived: a client that connects and stays
    // silent must count from the start.
    const QObjectList& made = children();
    auto* socket = made.isEmpty() ? nullptr : qobject_cast<QSslSocket*>(made.last());
    if (socket && !m_connections.contains(socket))
        watch(socket);
}

void WebListener::watch(QSslSocket* socket)
{
    Connection& c = m_connections[socket];
    c.socket = socket;
    c.end = m_clock.singleShot(kMaxConnectionMs, [socket] { socket->abort(); });
    // Not with this object as the receiver: QSslServer drops every connection
    // between a socket and itself once the handshake is under way.
    connect(socket, &QObject::destroyed, &m_receiver,
            [this, socket] { m_connections.erase(socket); });
    // Connected before the HTTP server's own reader, so it sees each arrival
    // before the parser takes it.
    connect(socket, &QIODevice::readyRead, &m_receiver, [this, socket] {
        const auto it = m_connections.find(socket);
        if (it == m_connections.end())
            return;
        it->second.receivedBytes += socket->bytesAvailable();
        if (it->second.receivedBytes > kMaxConnectionBytes)
            socket->abort();
    });
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
}
