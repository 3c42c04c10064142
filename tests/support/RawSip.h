#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// A far end that speaks SIP by hand on 127.0.0.1: the tests write the requests
// they send (so they can send what no user agent would) and read the answers.
class RawSip {
public:
    RawSip();
    ~RawSip();
    RawSip(const RawSip&) = delete;
    RawSip& operator=(const RawSip&) = delete;

    std::uint16_t port() const { return m_port; }
    // Sends `text` to 127.0.0.1:`to`, with "{lport}" replaced by our port and the
    // line ends made CRLF; "{len}" becomes the length of what follows the blank line.
    void send(std::uint16_t to, QByteArray text);
    void sendRaw(std::uint16_t to, const QByteArray& bytes);
    // The next datagram, or empty after `timeoutMs`.
    QByteArray receive(int timeoutMs);
    // The next datagram whose first line contains `what`; skips the others.
    QByteArray receiveMatching(const QByteArray& what, int timeoutMs);

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
};

// The value of header `name` in a SIP message (first occurrence), trimmed.
QByteArray SipHeader(const QByteArray& message, const QByteArray& name);
