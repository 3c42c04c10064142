#pragma once

#include "base/Result.h"

#include <QDateTime>
#include <QString>
#include <functional>

class SettingsStore;

// Settings section "Remote": `Pin=` the owner's PIN as base/SlowHash.h keeps
// it (no PIN: remote access is off), `WrongPins=` wrong PINs in a row on any
// calls, `LockedUntil=` the end of a lock-out (UTC, ISO 8601), so that a
// restart does not lift it.
constexpr int kRemotePinMinDigits = 6;
constexpr int kRemotePinMaxDigits = 12;
// Fewer rounds than the web password's: a PIN is checked on the UI thread
// while the caller waits for the next prompt, and what guards it is the
// lock-out, not the hash.
constexpr int kRemotePinIterations = 100000;

// Why `pin` cannot be a PIN, or empty when it can (the empty text clears it).
QString RemotePinProblem(const QString& pin);
// Sets the PIN (its hash), or clears it for the empty text; refused, with the
// reason, for anything but 6 to 12 digits or when the settings file cannot be
// written. Setting or clearing it lifts a lock-out.
Result StoreRemotePin(SettingsStore& settings, const QString& pin);
bool RemotePinSet(const SettingsStore& settings);

// Checks PINs typed on the calls and keeps the lock-out: ten wrong PINs in a
// row on any calls lock remote access for an hour, and while it is locked the
// right PIN is refused too.
class RemoteAccess {
public:
    static constexpr int kWrongInARow = 10;
    static constexpr qint64 kLockSeconds = 3600;

    enum class Verdict { Right, Wrong, Locked, Off };

    RemoteAccess(SettingsStore& settings, std::function<QDateTime()> now);

    Verdict check(const QString& pin);
    bool locked() const;

    // The tenth wrong PIN in a row locked remote access until `until`.
    std::function<void(const QDateTime& until)> lockedOut;

private:
    SettingsStore& m_settings;
    std::function<QDateTime()> m_now;
};
