/*
 * Lets the kernel pick a loopback port by binding to port 0 and reading the number back. The two
 * probing functions then close their socket, so nothing holds the port until the caller binds it.
 */
#include "tests/support/FreePort.h"

#include <QHostAddress>
#include <QTcpServer>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

std::uint16_t FreeTcpPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

int BindLoopbackUdp(std::uint16_t& port)
{
    port = 0;
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    (void)::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    // The bind asked for port 0, so the number given is known only after getsockname.
    socklen_t len = sizeof(a);
    (void)::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

std::uint16_t FreeUdpPort()
{
    std::uint16_t port = 0;
    const int fd = BindLoopbackUdp(port);
    if (fd >= 0)
        ::close(fd);
    return port;
}
