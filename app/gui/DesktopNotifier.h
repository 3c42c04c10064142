#pragma once

#include "messages/Messages.h"

#include <QDBusConnection>
#include <QObject>
#include <functional>
#include <map>

class QSystemTrayIcon;
struct Core;

// Tells the desktop of a new recording through the freedesktop notification
// service (org.freedesktop.Notifications): "New message from ALICE SMITH
// (5551234)", its line, time and length, with the actions Play and Call back.
// Where no such service runs, the tray's message balloon when there is a tray,
// else nothing: never a message box. Calls are asynchronous, so a slow or
// hung service never holds up the window or the lines.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    DesktopNotifier(Core& core, QDBusConnection bus = QDBusConnection::sessionBus(),
                    QObject* parent = nullptr);
    ~DesktopNotifier() override;

    void notify(const NewRecording& recording);
    // A notice that is no recording: its summary and body, no actions.
    void notice(const QString& summary, const QString& body);

    std::function<void(const NewRecording&)> onPlay;
    std::function<void(const NewRecording&)> onCallBack;

    // The texts of a notification, in the interface's language.
    static QString summary(const Core& core, const NewRecording& r);
    static QString body(const Core& core, const NewRecording& r);

    static const QString kService;
    static const QString kPath;

private slots:
    void actionInvoked(uint id, const QString& action);
    void notificationClosed(uint id, uint reason);

private:
    void showInTray(const NewRecording& r);

    Core& m_core;
    QDBusConnection m_bus;
    std::map<uint, NewRecording> m_shown;
    QSystemTrayIcon* m_tray = nullptr;
    NewRecording m_trayRecording;
};
