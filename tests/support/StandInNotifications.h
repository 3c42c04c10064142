#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QVariantMap>
#include <vector>

// What a desktop's notification daemon offers (org.freedesktop.Notifications),
// recording every call; the test emits its signals as a person's clicks would.
class StandInNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString appName, icon, summary, body;
        QStringList actions;
    };
    std::vector<Call> calls;

    // Serves on `bus` under the service's well-known name.
    bool serveOn(QDBusConnection bus);

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& icon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int timeoutMs);
    QStringList GetCapabilities();

signals:
    void ActionInvoked(uint id, const QString& action);
    void NotificationClosed(uint id, uint reason);
};

// A session bus of the test's own (a dbus-daemon of its own), gone with it.
struct PrivateBus {
    PrivateBus();
    ~PrivateBus();
    // A connection of this process to the bus, by `name`.
    QDBusConnection connect(const QString& name);

    QProcess daemon;
    QByteArray address; // empty when the daemon did not start
    QStringList connections;
};
