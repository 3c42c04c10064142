#pragma once

#include "base/Clock.h"

#include <QPointer>
#include <QSslServer>
#include <QSslSocket>
#include <map>

// The TLS listening socket of the pages, with bounds that keep a slow or hostile
// client from holding the program: at most kMaxConnections at once (one more is
// closed as soon as it is accepted), kHandshakeMs for the TLS handshake, at most
// kMaxConnectionBytes received on one connection (a browser's requests are a
// few hundred bytes each; it opens a new connection when one is closed) and
// kMaxConnectionMs for its whole life.
class WebListener : public QSslServer {
public:
    static constexpr int kMaxConnections = 16;
    static constexpr int kHandshakeMs = 10'000;
    static constexpr qint64 kMaxConnectionBytes = 1024 * 1024;
    static constexpr int kMaxConnectionMs = 10 * 60 * 1000;

    explicit WebListener(Clock& clock, QObject* parent = nullptr);
    // Connections open now (a closed one counts no more, even before it is deleted).
    int connectionCount();

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    void watch(QSslSocket* socket);

    Clock& m_clock;
    struct Connection {
        QPointer<QSslSocket> socket;
        qint64 receivedBytes = 0;
        OneShot end;
    };
    std::map<QSslSocket*, Connection> m_connections;
    QObject m_receiver; // of the sockets' signals
};
