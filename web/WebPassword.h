#pragma once

#include <QByteArray>
#include <QString>

// The web page's password, kept as a salted slow hash: what the settings file
// holds lets nobody log in, and guessing from it costs every guess the full
// key stretching. The stored form is one line,
//
//     pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>
//
// so the iteration count can rise later and old hashes still verify.

// 600000 rounds of HMAC-SHA-256 (the count OWASP names for PBKDF2-SHA-256):
// about a quarter of a second on a small machine, once per login.
constexpr int kWebPasswordIterations = 600000;
constexpr int kWebPasswordSaltBytes = 16;
constexpr int kWebPasswordHashBytes = 32;

// A fresh random salt each time, so equal passwords never hash alike.
QString HashWebPassword(const QString& password, int iterations = kWebPasswordIterations);
// The same with a given salt (tests compare against known vectors).
QString HashWebPassword(const QString& password, const QByteArray& salt, int iterations);
// True when `password` hashes to `stored`. A stored form that cannot be read
// (empty, damaged, an iteration count outside 1..10 million) never verifies.
// The comparison takes the same time wherever the hashes differ.
bool VerifyWebPassword(const QString& password, const QString& stored);
