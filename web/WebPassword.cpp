/*
 * Hashes and checks the web password with the shared slow hash, so storing and verifying agree on
 * one stored form.
 */
#include "web/WebPassword.h"

#include "base/SlowHash.h"

QString HashWebPassword(const QString& password, int iterations)
{
    return SlowHash(password, iterations);
}

QString HashWebPassword(const QString& password, const QByteArray& salt, int iterations)
{
    return SlowHash(password, salt, iterations);
}

bool VerifyWebPassword(const QString& password, const QString& stored)
{
    return VerifySlowHash(password, stored);
}
