/*
 * Drives one serial device through a raw, non-blocking descriptor. After open() has set the line
 * up, two socket notifiers carry the traffic: arriving bytes go straight to onData, and outgoing
 * bytes pass through m_out, which flush() empties as far as the kernel takes them. Read and write
 * errors there end in fail(), which closes the port before telling onFault. The blocking calls
 * share the descriptor but bypass the queue and the callbacks.
 */
#include "telephony/modem/SerialPort.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

SerialPort::SerialPort() = default;

SerialPort::~SerialPort()
{
    close();
}

// Works on a local descriptor and stores it in m_fd only after the last step whose failure is
// reported, so a failed open leaves the port closed. A port that was already open is closed first,
// even if the new path then fails.
bool SerialPort::open(const QString& path, PortOpenError* error)
{
    close();
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    auto report = [error](PortOpenError::Kind kind, int err) {
        if (error) {
            error->kind = kind;
            error->detail = QString::fromLocal8Bit(std::strerror(err));
        }
    };
    if (fd < 0) {
        const int err = errno;
        report(err == ENOENT || err == ENODEV || err == ENXIO ? PortOpenError::Kind::NotFound
               : err == EACCES || err == EPERM ? PortOpenError::Kind::PermissionDenied
               : err == EBUSY                  ? PortOpenError::Kind::Busy
                                               : PortOpenError::Kind::Other,
               err);
        return false;
    }
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        // errno is passed on before ::close runs, which could overwrite it.
        report(PortOpenError::Kind::NotATerminal, errno);
        ::close(fd);
        return false;
    }
    // Another program that opened the port exclusively makes our open fail with
    // EBUSY above; taking it exclusively ourselves keeps others out while we run.
    (void)::ioctl(fd, TIOCEXCL);
    ::cfmakeraw(&tio);
    // CLOCAL keeps the missing carrier of an idle modem from counting as a hang-up; clearing HUPCL
    // stops the last close from dropping DTR.
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CRTSCTS | HUPCL);
    // cfmakeraw leaves IXOFF and IXANY alone. With IXON, the audio bytes 0x11 and 0x13 would be
    // swallowed as flow control.
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, B115200);
    ::cfsetospeed(&tio, B115200);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        report(PortOpenError::Kind::Other, errno);
        ::close(fd);
        return false;
    }
    // DTR up: a modem set to drop the line on DTR (&D2) needs it raised.
    int dtr = TIOCM_DTR | TIOCM_RTS;
    (void)::ioctl(fd, TIOCMBIS, &dtr);
    ::tcflush(fd, TCIOFLUSH);
    m_fd = fd;
    m_readNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(m_readNotifier.get(), &QSocketNotifier::activated, [this] { readable(); });
    m_writeNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    // A port can take bytes nearly all the time, so this notifier, if left on, would keep waking
    // the event loop for nothing.
    m_writeNotifier->setEnabled(false);
    QObject::connect(m_writeNotifier.get(), &QSocketNotifier::activated, [this] { writable(); });
    if (error)
        *error = {};
    return true;
}

// The notifiers go before the descriptor, so the event loop does not watch a closed or reused
// number. Unsent bytes are lost, onFault is not called, and a second call does nothing.
void SerialPort::close()
{
    m_readNotifier.reset();
    m_writeNotifier.reset();
    m_out.clear();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

// Callers return right after this, because the descriptor and both notifiers are gone.
void SerialPort::fail(const QString& reason)
{
    close();
    if (onFault)
        onFault(reason);
}

void SerialPort::readable()
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0) {
            if (onData)
                onData(buffer, n);
            if (m_fd < 0)
                return; // closed by the handler
            if (n < static_cast<ssize_t>(sizeof buffer))
                return;
            continue;
        }
        if (n == 0) {
            fail(QStringLiteral("the device was disconnected"));
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return;
        fail(QStringLiteral("read error: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
}

// New bytes go behind those still waiting, which keeps their order. True means accepted, not sent:
// some may still sit in m_out.
bool SerialPort::write(const QByteArray& bytes)
{
    if (m_fd < 0)
        return false;
    m_out.append(bytes);
    flush();
    return m_fd >= 0;
}

void SerialPort::flush()
{
    while (!m_out.isEmpty() && m_fd >= 0) {
        const ssize_t n = ::write(m_fd, m_out.constData(), static_cast<size_t>(m_out.size()));
        if (n > 0) {
            m_out.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        fail(QStringLiteral("write error: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    // With 1000 bytes queued and 600 taken, 400 stay and the notifier is switched on; writable()
    // then leads back here until the queue is empty and it is switched off.
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_out.isEmpty());
}

void SerialPort::writable()
{
    flush();
}

bool SerialPort::setDtr(bool up)
{
    if (m_fd < 0)
        return false;
    int dtr = TIOCM_DTR;
    const bool byLines = ::ioctl(m_fd, up ? TIOCMBIS : TIOCMBIC, &dtr) == 0;
    // Speed 0 is the terminal hang-up: it drops DTR on any serial port, also
    // where the modem-control call is refused, and a pseudo-terminal shows it to
    // its other side. The speed we opened with raises it again.
    termios tio{};
    if (::tcgetattr(m_fd, &tio) != 0)
        return byLines;
    ::cfsetospeed(&tio, up ? B115200 : B0);
    if (up)
        ::cfsetispeed(&tio, B115200);
    return ::tcsetattr(m_fd, TCSANOW, &tio) == 0 || byLines;
}

QByteArray SerialPort::readBlocking(int ms)
{
    QByteArray got;
    if (m_fd < 0)
        return got;
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0)
        return got;
    char buffer[4096];
    const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
    if (n > 0)
        got.append(buffer, n);
    return got;
}

// The wait applies to each poll, so a long write that keeps moving can take longer than ms in all.
// On false, part of the bytes may already be sent.
bool SerialPort::writeBlocking(const QByteArray& bytes, int ms)
{
    qsizetype done = 0;
    while (m_fd >= 0 && done < bytes.size()) {
        pollfd p{m_fd, POLLOUT, 0};
        if (::poll(&p, 1, ms) <= 0)
            return false;
        const ssize_t n =
            ::write(m_fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (n > 0)
            done += n;
    }
    return done == bytes.size();
}

bool IsProcessRunning(const QString& name)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& pid : entries) {
        bool numeric = false;
        (void)pid.toInt(&numeric);
        if (!numeric)
            continue;
        // The kernel cuts comm to 15 characters, so a longer name finds nothing. A process that
        // ends during the scan merely fails to open.
        QFile comm(QStringLiteral("/proc/") + pid + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name.toUtf8())
            return true;
    }
    return false;
}

bool SerialPortPresent(const QString& path)
{
    if (!path.contains(QLatin1String("ttyS")))
        return true;
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES || errno == EBUSY; // there, but not ours to ask
    serial_struct serial{};
    // A failed query proves nothing, so the port is kept; only a driver that answers PORT_UNKNOWN
    // rules it out.
    const bool present = ::ioctl(fd, TIOCGSERIAL, &serial) != 0 || serial.type != PORT_UNKNOWN;
    ::close(fd);
    return present;
}
