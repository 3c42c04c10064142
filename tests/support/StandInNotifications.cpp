/*
 * Plays a desktop's notification service on a bus private to the test. PrivateBus launches a
 * daemon, reads its address and hands out named connections. serveOn then exports the recorder on
 * a connection, so Notify calls arrive as slot invocations and pile up in calls.
 */
#include "tests/support/StandInNotifications.h"

bool StandInNotifications::serveOn(QDBusConnection bus)
{
    return bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                              QDBusConnection::ExportAllSlots |
                                  QDBusConnection::ExportAllSignals) &&
           bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

uint StandInNotifications::Notify(const QString& appName, uint, const QString& icon,
                                  const QString& summary, const QString& body,
                                  const QStringList& actions, const QVariantMap&, int)
{
    calls.push_back({appName, icon, summary, body, actions});
    // The id is the call's 1-based position, so the first notification gets 1 and a valid id is
    // not 0.
    return static_cast<uint>(calls.size());
}

QStringList StandInNotifications::GetCapabilities()
{
    return {QStringLiteral("actions"), QStringLiteral("body")};
}

PrivateBus::PrivateBus()
{
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"),
                  QStringLiteral("--print-address=1")});
    if (!daemon.waitForStarted(5000))
        return;
    // The address ends with a newline and may come in pieces, so reading goes on until that
    // newline or until 5 s bring no output.
    while (!address.contains('\n') && daemon.waitForReadyRead(5000))
        address += daemon.readAllStandardOutput();
    address = address.trimmed();
}

PrivateBus::~PrivateBus()
{
    // Qt keeps connections in a process-wide registry by name, so each is dropped before its
    // daemon dies.
    for (const QString& name : connections)
        QDBusConnection::disconnectFromBus(name);
    daemon.kill();
    daemon.waitForFinished(3000);
}

QDBusConnection PrivateBus::connect(const QString& name)
{
    connections << name;
    return QDBusConnection::connectToBus(QString::fromUtf8(address), name);
}
