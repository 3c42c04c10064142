/*
 * Exchanges hand-written SIP messages over one UDP socket on the loopback interface. A test writes
 * a message with plain line ends and placeholders; send() turns it into wire form and passes it to
 * sendRaw(), which can also be called directly for bytes that must go out untouched. Answers come
 * back on the same socket, one datagram per receive().
 */
#include "tests/support/RawSip.h"
#include "tests/support/FreePort.h"

#include <QByteArrayList>
#include <QElapsedTimer>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

RawSip::RawSip()
{
    m_fd = BindLoopbackUdp(m_port);
}

RawSip::~RawSip()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void RawSip::send(std::uint16_t to, QByteArray text)
{
    text.replace("{lport}", QByteArray::number(m_port));
    QByteArray crlf;
    // Trimming drops indentation and stray carriage returns, in the body as well as the headers.
    for (const QByteArray& line : text.split('\n'))
        crlf += line.trimmed() + "\r\n";
    // With "A: 1", a blank line and "hi", the blank is found at 4 in 12 bytes, so the body is 12 -
    // 4 - 4 = 4: "hi" and its line end. Without a blank line it is 0.
    const int blank = static_cast<int>(crlf.indexOf("\r\n\r\n"));
    const int body = blank < 0 ? 0 : static_cast<int>(crlf.size()) - blank - 4;
    crlf.replace("{len}", QByteArray::number(body));
    sendRaw(to, crlf);
}

void RawSip::sendRaw(std::uint16_t to, const QByteArray& bytes)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(to);
    (void)::sendto(m_fd, bytes.constData(), static_cast<size_t>(bytes.size()), 0,
                   reinterpret_cast<sockaddr*>(&a), sizeof(a));
}

QByteArray RawSip::receive(int timeoutMs)
{
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0)
        return {};
    char buf[65536];
    const ssize_t n = ::recv(m_fd, buf, sizeof(buf), 0);
    return n > 0 ? QByteArray(buf, static_cast<qsizetype>(n)) : QByteArray();
}

QByteArray RawSip::receiveMatching(const QByteArray& what, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        // Each wait gets only the time left, so skipped datagrams do not restart the limit.
        const QByteArray m = receive(static_cast<int>(timeoutMs - t.elapsed()));
        if (m.left(m.indexOf('\r')).contains(what))
            return m;
    }
    return {};
}

QByteArray SipHeader(const QByteArray& message, const QByteArray& name)
{
    for (const QByteArray& line : message.split('\n')) {
        const int colon = static_cast<int>(line.indexOf(':'));
        // Header names compare without regard to case, and the split is at the first colon, so
        // colons inside the value survive.
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return {};
}
