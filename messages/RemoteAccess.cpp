/*
 * Keeps a PIN as a slow hash in the settings and judges typed PINs against it. RemoteAccess holds
 * no state of its own beyond references: hash, wrong count and lock end are read from the settings
 * at a check, so a PIN stored through StoreRemotePin counts from the next one. A check asks in
 * turn whether a PIN is set, whether a lock runs, and whether the hash matches.
 */
#include "messages/RemoteAccess.h"

#include "base/SettingsStore.h"
#include "base/SlowHash.h"

namespace {

const QString kRemote = QStringLiteral("Remote");
const QString kPin = QStringLiteral("Pin");
const QString kWrongPins = QStringLiteral("WrongPins");
const QString kLockedUntil = QStringLiteral("LockedUntil");

QDateTime lockEnd(const SettingsStore& settings)
{
    return QDateTime::fromString(settings.ReadSetting(kRemote, kLockedUntil).trimmed(),
                                 Qt::ISODate);
}

} // namespace

QString RemotePinProblem(const QString& pin)
{
    if (pin.isEmpty())
        return {};
    // Compared with '0' to '9' and not by Unicode class, so digits of other scripts are refused
    // too.
    for (const QChar c : pin)
        if (c < u'0' || c > u'9')
            return QStringLiteral("a PIN is digits only");
    if (pin.size() < kRemotePinMinDigits || pin.size() > kRemotePinMaxDigits)
        return QStringLiteral("a PIN is %1 to %2 digits")
            .arg(kRemotePinMinDigits)
            .arg(kRemotePinMaxDigits);
    return {};
}

Result StoreRemotePin(SettingsStore& settings, const QString& pin)
{
    if (const QString problem = RemotePinProblem(pin); !problem.isEmpty())
        return Result::failure(problem);
    QString hash;
    if (!pin.isEmpty()) {
        // Hashed before the first write, so a failed hash leaves the old PIN and its lock as they
        // were.
        hash = SlowHash(pin, kRemotePinIterations);
        if (hash.isEmpty())
            return Result::failure(QStringLiteral("the PIN could not be hashed"));
    }
    settings.beginBatch();
    settings.WriteSetting(kRemote, kPin, hash);
    settings.WriteSetting(kRemote, kWrongPins, QStringLiteral("0"));
    settings.WriteSetting(kRemote, kLockedUntil, QString());
    settings.endBatch();
    return settings.lastWrite();
}

bool RemotePinSet(const SettingsStore& settings)
{
    return !settings.ReadSetting(kRemote, kPin).trimmed().isEmpty();
}

RemoteAccess::RemoteAccess(SettingsStore& settings, std::function<QDateTime()> now)
    : m_settings(settings), m_now(std::move(now))
{
}

bool RemoteAccess::locked() const
{
    // A missing or unreadable time is invalid and counts as not locked; a past one needs no
    // clearing.
    const QDateTime until = lockEnd(m_settings);
    return until.isValid() && m_now() < until;
}

RemoteAccess::Verdict RemoteAccess::check(const QString& pin)
{
    const QString stored = m_settings.ReadSetting(kRemote, kPin).trimmed();
    if (stored.isEmpty())
        return Verdict::Off;
    // Locked, nothing is checked: the right PIN is refused as a guess would be,
    // so guessing on learns nothing.
    if (locked())
        return Verdict::Locked;
    if (VerifySlowHash(pin, stored)) {
        if (m_settings.ReadSetting(kRemote, kWrongPins) != QLatin1String("0"))
            m_settings.WriteSetting(kRemote, kWrongPins, QStringLiteral("0"));
        return Verdict::Right;
    }
    // A missing count reads as 0. With 8 stored this makes 9 and is only counted; with 9 stored it
    // makes 10 and locks.
    const int wrong = m_settings.ReadSetting(kRemote, kWrongPins).toInt() + 1;
    if (wrong < kWrongInARow) {
        m_settings.WriteSetting(kRemote, kWrongPins, QString::number(wrong));
        return Verdict::Wrong;
    }
    const QDateTime until = m_now().toUTC().addSecs(kLockSeconds);
    m_settings.beginBatch();
    // Back to zero, so ten new tries follow once the lock has run out.
    m_settings.WriteSetting(kRemote, kWrongPins, QStringLiteral("0"));
    m_settings.WriteSetting(kRemote, kLockedUntil, until.toString(Qt::ISODate));
    m_settings.endBatch();
    if (lockedOut)
        lockedOut(until);
    // The PIN that sets off the lock is still answered Wrong; Locked starts with the next check.
    return Verdict::Wrong;
}
