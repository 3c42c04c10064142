#pragma once

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <optional>

// Digest authentication of the house's phones (RFC 2617 with RFC 7616's MD5,
// qop "auth"), as the registrar checks a REGISTER's Authorization or an
// INVITE's Proxy-Authorization. Pure: no socket, no clock of its own.

// The fields of a "Digest ..." credentials header value.
struct DigestCredentials {
    QByteArray username, realm, nonce, uri, response, algorithm, cnonce, nc, qop, opaque;
};

// The credentials of `value` ("Digest username=..., realm=..."), or nothing
// when it is no Digest value or lacks username, realm, nonce, uri or response.
std::optional<DigestCredentials> ParseDigestCredentials(const QByteArray& value);

// The response a client knowing `password` sends for `method` with `c`'s
// fields: MD5 only; with qop "auth" or without qop (RFC 2069's form).
// Empty when the algorithm or the qop is one the registrar does not offer.
QByteArray DigestResponse(const DigestCredentials& c, const QByteArray& method,
                          const QByteArray& password);

// True when `c` answers for `password` (compared in constant time).
bool DigestMatches(const DigestCredentials& c, const QByteArray& method,
                   const QByteArray& password);

// Nonces the registrar hands out: the time they were made and a keyed hash of
// it under a secret of the run, so that no nonce need be remembered and one of
// another run (or a forged one) is told apart from one that merely grew old.
enum class NonceState { Fresh, Stale, Foreign };

// `salt` (a random number of the caller's) tells apart the nonces of one second,
// so that each challenge has its own nonce and its own count of uses.
QByteArray MakeNonce(const QByteArray& secret, std::int64_t nowSeconds, std::uint64_t salt = 0);
NonceState CheckNonce(const QByteArray& secret, const QByteArray& nonce, std::int64_t nowSeconds,
                      std::int64_t lifetimeSeconds);

// The value of a WWW-Authenticate or Proxy-Authenticate header.
QByteArray DigestChallenge(const QByteArray& realm, const QByteArray& nonce, bool stale);
