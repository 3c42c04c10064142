#pragma once

#include "base/Result.h"

#include <QString>

class SettingsStore;

// Settings section "Web": `Enabled=1` serves the pages, `Port=` where (8493 when
// not set), `Address=` on which of the computer's addresses (all when not set), `PasswordHash=` the
// password as WebPassword.h stores it. The key starts with "Password", so the settings file holding
// it stays readable by its owner only, as with the SIP and mail passwords.
constexpr int kDefaultWebPort = 8493;

struct WebSettings {
    bool enabled = false;
    int port = kDefaultWebPort;
    QString address;      // `Address=`: one address to listen on; empty: all of them
    QString passwordHash; // empty: no password set, nobody can log in
};

WebSettings ReadWebSettings(const SettingsStore& settings);
// Enabled and Port; the password is stored apart, by StoreWebPassword.
Result WriteWebSettings(SettingsStore& settings, bool enabled, int port);
// Hashes `password` and stores the hash. An empty password is refused.
Result StoreWebPassword(SettingsStore& settings, const QString& password);

// Setup's "Web access" page: stores the choices, or names why not with the id
// of a text (0 when stored). An empty password keeps the stored one; turning
// the pages on needs a password, stored or given.
int SaveWebAccess(SettingsStore& settings, bool enabled, const QString& portText,
                  const QString& password, const QString& again);
