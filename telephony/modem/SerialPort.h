#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class QSocketNotifier;

// Why a port could not be opened, for the user and for `parlowin --modems`.
struct PortOpenError {
    enum class Kind { None, NotFound, PermissionDenied, Busy, NotATerminal, Other };
    Kind kind = Kind::None;
    QString detail; // the system's own words
};

// A serial port (or anything that behaves like one: a pseudo-terminal) in raw
// mode, 8N1, no echo, no character translation and no software flow control, so
// every byte of audio passes untouched. Reads and writes never block: the event
// loop tells the port when bytes can move (QSocketNotifier), writes that do not
// fit wait in the port.
class SerialPort {
public:
    SerialPort();
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens exclusively: a second program opening the same port gets "busy".
    bool open(const QString& path, PortOpenError* error = nullptr);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    // Queues the bytes; false once the port has failed.
    bool write(const QByteArray& bytes);
    qsizetype pendingWrite() const { return m_out.size(); }
    // Drops bytes not yet written (a stop must overtake queued audio).
    void discardPendingWrite() { m_out.clear(); }

    // Lowers or raises DTR; a modem hangs up when it falls, the last resort when
    // it answers no command. False when neither way below took.
    bool setDtr(bool up);

    // Bytes as they arrive, on the event loop.
    std::function<void(const char*, qsizetype)> onData;
    // The device went away or failed (unplugged, read error, hang-up). The port
    // is closed when this runs.
    std::function<void(const QString& reason)> onFault;

    // Without an event loop (probing at start-up): waits up to `ms` for bytes.
    QByteArray readBlocking(int ms);
    bool writeBlocking(const QByteArray& bytes, int ms);

private:
    void readable();
    void writable();
    void flush();
    void fail(const QString& reason);

    int m_fd = -1;
    QByteArray m_out;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
};

// False for a legacy serial port name (ttyS*) with no UART behind it: the
// kernel makes many such names, and asking each of them would only wait.
bool SerialPortPresent(const QString& path);

// A program by its process name ("ModemManager") is running.
bool IsProcessRunning(const QString& name);
