#pragma once

#include "base/Clock.h"
#include "web/WebConnection.h"

#include <QPointer>
#include <QSslConfiguration>
#include <QTcpServer>
#include <vector>

// The TLS listening socket of the pages. It takes at most kMaxConnections at
// once; when all are taken, a new connection closes the one that has waited
// longest for a request, so connections that send nothing cannot keep a
// person out; only when every one is being answered is the new one closed as
// soon as it is accepted. Each connection bounds itself (WebConnection.h).
class WebListener : public QTcpServer {
public:
    static constexpr int kMaxConnections = 16;

    WebListener(Clock& clock, WebConnection::Handler handler, QObject* parent = nullptr);
    void setSslConfiguration(const QSslConfiguration& tls) { m_tls = tls; }
    // Connections open now (a closed one counts no more, even before it is deleted).
    int connectionCount();

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    bool closeLongestWaiting();

    Clock& m_clock;
    WebConnection::Handler m_handler;
    QSslConfiguration m_tls;
    std::vector<QPointer<WebConnection>> m_connections;
};
