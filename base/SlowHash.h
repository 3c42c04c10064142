#pragma once

#include <QByteArray>
#include <QString>

// A secret kept as a salted slow hash (the web password, the remote access
// PIN): what the settings file holds lets nobody in, and guessing from it costs
// every guess the full key stretching. The stored form is one line,
//
//     pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>
//
// so the iteration count can rise later and old hashes still verify.
constexpr int kSlowHashSaltBytes = 16;
constexpr int kSlowHashBytes = 32;

// A fresh random salt each time, so equal secrets never hash alike. Empty when
// no random salt could be had.
QString SlowHash(const QString& secret, int iterations);
// The same with a given salt (tests compare against known vectors).
QString SlowHash(const QString& secret, const QByteArray& salt, int iterations);
// True when `secret` hashes to `stored`. A stored form that cannot be read
// (empty, damaged, an iteration count outside 1..10 million) never verifies.
// The comparison takes the same time wherever the hashes differ.
bool VerifySlowHash(const QString& secret, const QString& stored);
