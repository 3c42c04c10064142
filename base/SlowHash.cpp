/*
 * Turns a secret into one storable line and checks a secret against such a line. Both directions
 * run the same key derivation, so a check repeats the work with the salt and iteration count read
 * from the line. Failure while making a hash shows as an empty string, while checking as false.
 */
#include "base/SlowHash.h"

#include <QStringList>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

const QString kScheme = QStringLiteral("pbkdf2-sha256");
// Above this a stored hash is taken as an attempt to make every login hang.
constexpr int kMaxIterations = 10'000'000;

// Gives kSlowHashBytes bytes, or an empty array when OpenSSL reports failure; callers test for
// that.
QByteArray derive(const QString& password, const QByteArray& salt, int iterations)
{
    const QByteArray utf8 = password.toUtf8();
    QByteArray out(kSlowHashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(utf8.constData(), static_cast<int>(utf8.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(out.size()),
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        return {};
    return out;
}

} // namespace

QString SlowHash(const QString& password, int iterations)
{
    QByteArray salt(kSlowHashSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), static_cast<int>(salt.size())) !=
        1)
        return {};
    return SlowHash(password, salt, iterations);
}

// The count is not checked here: above kMaxIterations the line is still built, but VerifySlowHash
// refuses it.
QString SlowHash(const QString& password, const QByteArray& salt, int iterations)
{
    const QByteArray hash = derive(password, salt, iterations);
    if (hash.isEmpty())
        return {};
    return QStringList{kScheme, QString::number(iterations), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(hash.toBase64())}
        .join(u'$');
}

bool VerifySlowHash(const QString& password, const QString& stored)
{
    // Base64 has no '$', so a well-formed line splits into exactly four parts.
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool numeric = false;
    // A number too large for int also clears numeric.
    const int iterations = parts[1].toInt(&numeric);
    if (!numeric || iterations < 1 || iterations > kMaxIterations)
        return false;
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    const auto expected = QByteArray::fromBase64Encoding(parts[3].toLatin1(),
                                                         QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !expected || salt.decoded.isEmpty() || expected.decoded.size() != kSlowHashBytes)
        return false;
    const QByteArray actual = derive(password, salt.decoded, iterations);
    // A failed derivation is empty, 0 bytes against 32, so sizes are compared first; comparing
    // zero bytes would count as a match.
    return actual.size() == expected.decoded.size() &&
           CRYPTO_memcmp(actual.constData(), expected.decoded.constData(),
                         static_cast<size_t>(actual.size())) == 0;
}
