/*
 * The server's side of SIP digest authentication: it makes nonces and challenges, reads a client's
 * credentials and checks the response in them. A nonce carries its own time and a MAC over it, so
 * none has to be stored; CheckNonce needs only the same secret again. DigestMatches compares
 * nothing but the response, so a caller must ask CheckNonce about the nonce separately. Inputs
 * that cannot be used give an empty value, nullopt or Foreign.
 */
#include "telephony/sip/SipDigest.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

namespace {

QByteArray Md5Hex(const QByteArray& text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The next "name=value" or "name="quoted"" of a list, from `i` on; false at the
// end or on a malformed pair.
bool NextParameter(const QByteArray& v, qsizetype& i, QByteArray& name, QByteArray& value)
{
    // Skips commas along with blanks, so empty list elements do no harm.
    while (i < v.size() && (IsSpace(v[i]) || v[i] == ','))
        ++i;
    if (i >= v.size())
        return false;
    const qsizetype start = i;
    while (i < v.size() && v[i] != '=' && v[i] != ',' && !IsSpace(v[i]))
        ++i;
    name = v.mid(start, i - start).toLower();
    while (i < v.size() && IsSpace(v[i]))
        ++i;
    // The name must be followed by "=". At a bad character `i` stays on it, which is how the
    // caller sees that text was left over.
    if (name.isEmpty() || i >= v.size() || v[i] != '=')
        return false;
    ++i;
    while (i < v.size() && IsSpace(v[i]))
        ++i;
    value.clear();
    if (i < v.size() && v[i] == '"') {
        ++i;
        while (i < v.size() && v[i] != '"') {
            // An escaped character is taken as it is, so a quote after a backslash does not end
            // the value.
            if (v[i] == '\\' && i + 1 < v.size())
                ++i;
            value += v[i++];
        }
        if (i >= v.size())
            return false; // no closing quote
        ++i;
    } else {
        const qsizetype vs = i;
        while (i < v.size() && v[i] != ',' && !IsSpace(v[i]))
            ++i;
        value = v.mid(vs, i - vs);
    }
    return true;
}

// Goes through all bytes even after a difference, so the time taken does not tell how many leading
// digits of a guess were right. The early return gives away only the length, which is no secret.
bool EqualInConstantTime(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Cuts the 32 bytes of the HMAC to 16, which makes the 32 hex digits CheckNonce counts on.
QByteArray NonceMac(const QByteArray& secret, const QByteArray& stamp)
{
    return QMessageAuthenticationCode::hash(stamp, secret, QCryptographicHash::Sha256)
        .left(16)
        .toHex();
}

// Hex digits. Twelve hold 48 bits of seconds and sixteen a full 64-bit salt, so a nonce is 12 + 16
// + 32 = 60 characters long.
constexpr qsizetype kStampDigits = 12;
constexpr qsizetype kSaltDigits = 16;

} // namespace

std::optional<DigestCredentials> ParseDigestCredentials(const QByteArray& value)
{
    QByteArray v = value.trimmed();
    // The length test comes first because v[6], the blank after the six letters of "Digest", is
    // read here. Parameters start at 7.
    if (v.size() < 7 || v.left(6).toLower() != "digest" || !IsSpace(v[6]))
        return std::nullopt;
    DigestCredentials c;
    qsizetype i = 7;
    QByteArray name, field;
    int seen = 0;
    while (NextParameter(v, i, name, field)) {
        // An unknown name is read over but still counts as seen. A name given twice keeps its last
        // value.
        QByteArray* slot = name == "username"    ? &c.username
                           : name == "realm"     ? &c.realm
                           : name == "nonce"     ? &c.nonce
                           : name == "uri"       ? &c.uri
                           : name == "response"  ? &c.response
                           : name == "algorithm" ? &c.algorithm
                           : name == "cnonce"    ? &c.cnonce
                           : name == "nc"        ? &c.nc
                           : name == "qop"       ? &c.qop
                           : name == "opaque"    ? &c.opaque
                                                 : nullptr;
        if (slot)
            *slot = field;
        ++seen;
    }
    // A malformed pair ends the list early: what follows it is not read.
    while (i < v.size() && (IsSpace(v[i]) || v[i] == ','))
        ++i;
    if (i < v.size() || seen == 0)
        return std::nullopt;
    // What every response needs. Whether qop, nc and cnonce fit together is left to
    // DigestResponse.
    if (c.username.isEmpty() || c.realm.isEmpty() || c.nonce.isEmpty() || c.uri.isEmpty() ||
        c.response.isEmpty())
        return std::nullopt;
    return c;
}

// Computes the response a client with this password would send, as lower-case hex. Empty means the
// request uses a form not supported here, such as SHA-256 or qop "auth-int", and must not be taken
// for a response.
QByteArray DigestResponse(const DigestCredentials& c, const QByteArray& method,
                          const QByteArray& password)
{
    if (!c.algorithm.isEmpty() && c.algorithm.toLower() != "md5")
        return {};
    const QByteArray ha1 = Md5Hex(c.username + ':' + c.realm + ':' + password);
    const QByteArray ha2 = Md5Hex(method + ':' + c.uri);
    // The older form, for clients that send no qop: nonce count and cnonce are then not part of
    // the hash.
    if (c.qop.isEmpty())
        return Md5Hex(ha1 + ':' + c.nonce + ':' + ha2);
    if (c.qop.toLower() != "auth" || c.nc.isEmpty() || c.cnonce.isEmpty())
        return {};
    return Md5Hex(ha1 + ':' + c.nonce + ':' + c.nc + ':' + c.cnonce + ':' + c.qop.toLower() + ':' +
                  ha2);
}

bool DigestMatches(const DigestCredentials& c, const QByteArray& method, const QByteArray& password)
{
    // The empty result is refused before comparing, or it would match an empty response. The
    // client's hex is put in lower case because ours is.
    const QByteArray expected = DigestResponse(c, method, password);
    return !expected.isEmpty() && EqualInConstantTime(expected, c.response.toLower());
}

QByteArray MakeNonce(const QByteArray& secret, std::int64_t nowSeconds, std::uint64_t salt)
{
    // Fixed widths let CheckNonce cut the stamp by position: second 1000 is 3e8 in hex and becomes
    // "0000000003e8". A time before 1970 is written as 0.
    const QByteArray stamp =
        QByteArray::number(static_cast<qulonglong>(nowSeconds < 0 ? 0 : nowSeconds), 16)
            .rightJustified(kStampDigits, '0') +
        QByteArray::number(static_cast<qulonglong>(salt), 16).rightJustified(kSaltDigits, '0');
    return stamp + NonceMac(secret, stamp);
}

NonceState CheckNonce(const QByteArray& secret, const QByteArray& nonce, std::int64_t nowSeconds,
                      std::int64_t lifetimeSeconds)
{
    if (nonce.size() != kStampDigits + kSaltDigits + 32)
        return NonceState::Foreign;
    const QByteArray stamp = nonce.left(kStampDigits + kSaltDigits);
    // The MAC is checked before the time is read, so only a stamp made with this secret is ever
    // interpreted.
    if (!EqualInConstantTime(NonceMac(secret, stamp), nonce.mid(kStampDigits + kSaltDigits)))
        return NonceState::Foreign;
    bool ok = false;
    const auto made = static_cast<std::int64_t>(stamp.left(kStampDigits).toULongLong(&ok, 16));
    // A nonce from the future is Foreign, not Stale. This also hits our own nonces after the clock
    // has been set back.
    if (!ok || made > nowSeconds)
        return NonceState::Foreign;
    // The limit itself still counts as fresh: made at 1000 with a lifetime of 300, a nonce is
    // Fresh at 1300 and Stale at 1301.
    return nowSeconds - made <= lifetimeSeconds ? NonceState::Fresh : NonceState::Stale;
}

// The realm is put between quotes without escaping, so it must hold no quote or backslash.
// "stale=true" tells the client that only the nonce was too old, and that it can retry with the
// same password without asking its user.
QByteArray DigestChallenge(const QByteArray& realm, const QByteArray& nonce, bool stale)
{
    QByteArray v =
        "Digest realm=\"" + realm + "\", nonce=\"" + nonce + "\", qop=\"auth\", algorithm=MD5";
    if (stale)
        v += ", stale=true";
    return v;
}
