/*
 * Accepts TCP connections for the pages, gives each a TLS socket with a WebConnection on it, and
 * keeps their number within kMaxConnections. The list holds weak pointers, because each connection
 * belongs to its socket and goes with it; connectionCount() clears out the dead ones.
 */
#include "web/WebListener.h"

#include <QSslSocket>
#include <unistd.h>

WebListener::WebListener(Clock& clock, WebConnection::Handler handler, QObject* parent)
    : QTcpServer(parent), m_clock(clock), m_handler(std::move(handler))
{
}

int WebListener::connectionCount()
{
    std::erase_if(m_connections, [](const QPointer<WebConnection>& c) { return !c || !c->open(); });
    return static_cast<int>(m_connections.size());
}

bool WebListener::closeLongestWaiting()
{
    // Expects connectionCount() to have just removed closed entries; otherwise it could pick one
    // of those and free no slot. A connection in its closing linger carries the smallest possible
    // time, so it goes first.
    WebConnection* longest = nullptr;
    for (const QPointer<WebConnection>& c : m_connections)
        if (c && !c->answering() && (!longest || c->waitingSinceMs() < longest->waitingSinceMs()))
            longest = c;
    if (!longest)
        return false;
    longest->close();
    return true;
}

void WebListener::incomingConnection(qintptr socketDescriptor)
{
    if (connectionCount() >= kMaxConnections && !closeLongestWaiting()) {
        ::close(static_cast<int>(socketDescriptor));
        return;
    }
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        ::close(static_cast<int>(socketDescriptor));
        return;
    }
    socket->setSslConfiguration(m_tls);
    // The WebConnection is made before encryption starts, so its signal handlers are in place for
    // the whole handshake.
    m_connections.emplace_back(new WebConnection(socket, m_clock, m_handler));
    socket->startServerEncryption();
}
