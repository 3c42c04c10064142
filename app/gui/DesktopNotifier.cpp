/*
 * Sends notifications over D-Bus and turns the user's answers into callbacks. notify() sends a
 * recording without waiting; the id in the reply becomes its key in m_shown, and actionInvoked
 * looks the recording up there to play it or call back. notificationClosed drops the entry again.
 * With no bus connection or an error reply, the recording goes to the tray, which remembers just
 * the latest one.
 */
#include "app/gui/DesktopNotifier.h"

#include "base/Core.h"
#include "base/StatusJournal.h"

#include <QApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSystemTrayIcon>

namespace {

constexpr int kTextNewMessage = 1809;
constexpr int kTextNewRecording = 1810;
constexpr int kTextPlay = 1811;
constexpr int kTextCallBack = 1812;
constexpr int kTextUnknown = 1804;
constexpr int kTextLine = 1805;
constexpr int kTextLength = 1807;
constexpr int kTextSeconds = 1831;
constexpr int kShowMs = 10000;

const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kActionPlay = QStringLiteral("play");
const QString kActionCallBack = QStringLiteral("call-back");

} // namespace

const QString DesktopNotifier::kService = QStringLiteral("org.freedesktop.Notifications");
const QString DesktopNotifier::kPath = QStringLiteral("/org/freedesktop/Notifications");

DesktopNotifier::DesktopNotifier(Core& core, QDBusConnection bus, QObject* parent)
    : QObject(parent), m_core(core), m_bus(std::move(bus))
{
    // Without a bus there are no signals to listen to, and notify() goes to the tray.
    if (!m_bus.isConnected())
        return;
    // The slots are found by their text signature, so their names and parameter types must match
    // the declarations and the signals' arguments.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(actionInvoked(uint, QString)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(notificationClosed(uint, uint)));
}

DesktopNotifier::~DesktopNotifier() = default;

QString DesktopNotifier::summary(const Core& core, const NewRecording& r)
{
    return core.LoadText(r.message ? kTextNewMessage : kTextNewRecording) + u' ' +
           r.who(core.LoadText(kTextUnknown));
}

QString DesktopNotifier::body(const Core& core, const NewRecording& r)
{
    QStringList parts;
    // A negative line number means no line is named.
    if (r.line >= 0)
        parts << core.LoadText(kTextLine) + u' ' + QString::number(r.line);
    parts << TimeOfDayText(r.start.time());
    // Rounded to the nearest second: 2499 ms reads 2, 2500 ms reads 3.
    parts << core.LoadText(kTextLength) + u' ' + QString::number((r.lengthMs + 500) / 1000) + u' ' +
                 core.LoadText(kTextSeconds);
    return parts.join(QStringLiteral(" · "));
}

void DesktopNotifier::notify(const NewRecording& r)
{
    // No question to the bus first: that would wait on the UI thread. A bus
    // without the service answers the call itself with an error.
    if (!m_bus.isConnected()) {
        showInTray(r);
        return;
    }
    // A flat list of pairs, key then label. The key comes back in ActionInvoked, so it stays the
    // same in every language.
    QStringList actions{kActionPlay, m_core.LoadText(kTextPlay)};
    // Calling back needs a number, so the button is left out without one.
    if (!r.number.isEmpty())
        actions << kActionCallBack << m_core.LoadText(kTextCallBack);
    QVariantMap hints;
    hints[QStringLiteral("desktop-entry")] = QStringLiteral("parlowin");
    hints[QStringLiteral("category")] = QStringLiteral("presence");
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The service fixes the order and types of these arguments. The 0 asks for a new notification
    // instead of replacing an earlier one.
    call << QStringLiteral("Parlowin") << uint(0) << QStringLiteral("parlowin")
         << summary(m_core, r) << body(m_core, r) << actions << hints << kShowMs;
    // The watcher is a child of this object, so it can't report to a notifier that is gone. The
    // recording is captured by value because the reply comes after notify() has returned.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, r](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<uint> reply = *w;
                if (reply.isError())
                    showInTray(r);
                else
                    m_shown[reply.value()] = r;
            });
}

void DesktopNotifier::notice(const QString& summary, const QString& body)
{
    if (!m_bus.isConnected()) {
        if (QSystemTrayIcon::isSystemTrayAvailable() && m_tray)
            m_tray->showMessage(summary, body, QSystemTrayIcon::Warning, kShowMs);
        return;
    }
    QVariantMap hints;
    hints[QStringLiteral("desktop-entry")] = QStringLiteral("parlowin");
    // The service expects urgency as a byte, hence uchar; 2 is critical.
    hints[QStringLiteral("urgency")] = QVariant::fromValue(uchar(2));
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    call << QStringLiteral("Parlowin") << uint(0) << QStringLiteral("parlowin") << summary << body
         << QStringList{} << hints << kShowMs;
    // Nothing to act on afterwards: the answer is not waited for.
    m_bus.asyncCall(call);
}

void DesktopNotifier::actionInvoked(uint id, const QString& action)
{
    // The signals can also concern other programs' notifications; an id not in m_shown is ignored.
    const auto it = m_shown.find(id);
    if (it == m_shown.end())
        return;
    // A copy, so the callback's recording stays valid even if the entry is erased while it runs.
    const NewRecording r = it->second;
    if (action == kActionPlay && onPlay)
        onPlay(r);
    else if (action == kActionCallBack && onCallBack)
        onCallBack(r);
}

void DesktopNotifier::notificationClosed(uint id, uint)
{
    m_shown.erase(id);
}

void DesktopNotifier::showInTray(const NewRecording& r)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // Created at first need and then kept, so the click is connected once.
    if (!m_tray) {
        m_tray = new QSystemTrayIcon(QApplication::windowIcon(), this);
        connect(m_tray, &QSystemTrayIcon::messageClicked, this, [this] {
            if (onPlay)
                onPlay(m_trayRecording);
        });
    }
    // A click names no recording, so it plays whichever was stored last.
    m_trayRecording = r;
    m_tray->show();
    m_tray->showMessage(summary(m_core, r), body(m_core, r), QSystemTrayIcon::Information, kShowMs);
}
