#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

// One request as it came: HTTP/1.0 or 1.1, its body announced by
// Content-Length (the pages take small forms only; no transfer coding).
struct HttpRequest {
    QByteArray method; // "GET", "HEAD", "POST"... as sent
    QByteArray target; // as sent, still percent-encoded
    int minorVersion = 1;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QString remoteAddress;

    // The first field of that name (names are matched without case).
    QByteArray header(const QByteArray& name) const;
    // HTTP/1.1 keeps the connection unless the client asks to close it; an
    // HTTP/1.0 client is answered once.
    bool keepsConnection() const;
    QUrl url() const { return QUrl::fromEncoded(target); }
    // A form sent by GET writes a blank as "+" (a "+" typed stays "%2B"), which
    // QUrlQuery alone would keep as a plus.
    QUrlQuery query() const
    {
        QString encoded = url().query(QUrl::FullyEncoded);
        encoded.replace(u'+', QStringLiteral("%20"));
        return QUrlQuery(encoded);
    }
};

// Takes a connection's bytes as they arrive and finds the requests in them,
// one at a time: what follows a request stays for the next, so requests sent
// one after the other without waiting (pipelined) are taken in their order.
class HttpRequestReader {
public:
    // A head (request line and fields) above this is refused, before it ends.
    static constexpr int kMaxHeadBytes = 8192;

    enum class Status {
        Nothing,      // no byte of a request
        Partial,      // a request has begun
        Whole,        // take() it
        Bad,          // no request of HTTP/1.x: 400
        HeadTooLarge, // 431
        Unsupported,  // a transfer coding: 501
    };

    void append(const QByteArray& bytes) { m_bytes += bytes; }
    // What the bytes so far hold; a fault stays until the reader is thrown away.
    Status status();
    // The whole request; its bytes leave the reader.
    HttpRequest take();

private:
    Status readHead();

    QByteArray m_bytes;
    bool m_haveHead = false;
    qint64 m_bodyLength = 0;
    HttpRequest m_request;
    Status m_fault = Status::Nothing;
};
