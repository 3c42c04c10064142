/*
 * Turns the "Web" section into a WebSettings and back, and carries out the save of the setup page.
 * SaveWebAccess checks the port and the passwords first, then stores through StoreWebPassword and
 * WriteWebSettings. Only the hash of a password reaches the settings.
 */
#include "web/WebSettings.h"

#include "base/SettingsStore.h"
#include "web/WebPassword.h"

namespace {
const QString kWeb = QStringLiteral("Web");
const QString kEnabled = QStringLiteral("Enabled");
const QString kPort = QStringLiteral("Port");
const QString kPasswordHash = QStringLiteral("PasswordHash");
} // namespace

WebSettings ReadWebSettings(const SettingsStore& settings)
{
    WebSettings web;
    web.enabled = settings.ReadSetting(kWeb, kEnabled).trimmed() == QLatin1String("1");
    bool numeric = false;
    const int port = settings.ReadSetting(kWeb, kPort).trimmed().toInt(&numeric);
    // Text that is no number, or one out of range such as 70000, leaves the default port in place.
    if (numeric && port >= 1 && port <= 65535)
        web.port = port;
    web.address = settings.ReadSetting(kWeb, QStringLiteral("Address")).trimmed();
    web.passwordHash = settings.ReadSetting(kWeb, kPasswordHash).trimmed();
    return web;
}

Result WriteWebSettings(SettingsStore& settings, bool enabled, int port)
{
    if (port < 1 || port > 65535)
        return Result::failure(QStringLiteral("port %1 is not between 1 and 65535").arg(port));
    settings.beginBatch();
    settings.WriteSetting(kWeb, kEnabled, enabled ? QStringLiteral("1") : QStringLiteral("0"));
    settings.WriteSetting(kWeb, kPort, QString::number(port));
    settings.endBatch();
    // Asked after endBatch, so that the result is read once both settings have been handed over.
    return settings.lastWrite();
}

Result StoreWebPassword(SettingsStore& settings, const QString& password)
{
    if (password.isEmpty())
        return Result::failure(QStringLiteral("an empty password is not accepted"));
    const QString hash = HashWebPassword(password);
    if (hash.isEmpty())
        return Result::failure(QStringLiteral("the password could not be hashed"));
    settings.WriteSetting(kWeb, kPasswordHash, hash);
    return settings.lastWrite();
}

// The checks come before the first write, so a bad port or two differing passwords leave the
// settings as they were.
int SaveWebAccess(SettingsStore& settings, bool enabled, const QString& portText,
                  const QString& password, const QString& again)
{
    constexpr int kPasswordsDiffer = 1431;
    constexpr int kBadPort = 1439;
    constexpr int kNoPassword = 1440;
    constexpr int kNotStored = 1435;
    bool numeric = false;
    const int port = portText.trimmed().toInt(&numeric);
    if (!numeric || port < 1 || port > 65535)
        return kBadPort;
    // Compared before the test for an empty password, so filling in just one of the two fields
    // counts as a difference.
    if (password != again)
        return kPasswordsDiffer;
    if (enabled && password.isEmpty() && ReadWebSettings(settings).passwordHash.isEmpty())
        return kNoPassword;
    // The password goes first: if it can't be stored, Enabled isn't written and the pages aren't
    // turned on without it.
    if (!password.isEmpty() && !StoreWebPassword(settings, password))
        return kNotStored;
    if (!WriteWebSettings(settings, enabled, port))
        return kNotStored;
    return 0;
}
