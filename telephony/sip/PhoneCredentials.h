#pragma once

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <map>
#include <vector>

// Whose credentials a request of a house phone carries: its REGISTER's
// Authorization or its INVITE's Proxy-Authorization, checked against the
// phones' passwords and the registrar's nonces. Pure.
struct PhoneSecret {
    int phone = -1; // n of its "SipPhones" keys
    QByteArray user;
    QByteArray password; // empty: the phone can never be authenticated
};

enum class CredentialCheck {
    Missing, // no credentials for our realm: challenge
    Wrong,   // unreadable, unknown user or wrong password: refuse, and count it
    Stale,   // the right password on an old (or another run's) nonce: challenge again, stale
    Good,
};

struct CredentialVerdict {
    CredentialCheck check = CredentialCheck::Missing;
    int phone = -1; // Good and Stale: whose
};

struct NonceRules {
    QByteArray realm;
    QByteArray secret;
    std::int64_t nowSeconds = 0;
    std::int64_t lifetimeSeconds = 300;
};

// The nonce counts already taken, so that credentials seen on the network
// cannot be sent again (an INVITE replayed to call out at the owner's expense):
// each use of a nonce must count higher than the one before (without qop, a
// nonce serves once). Kept only for nonces still fresh.
class NonceUses {
public:
    // True when `nc` of `nonce` is new (and now taken).
    bool take(const QByteArray& nonce, const QByteArray& nc, std::int64_t nowSeconds,
              std::int64_t lifetimeSeconds);

private:
    struct Use {
        std::uint64_t count = 0;
        std::int64_t firstSeconds = 0;
    };
    std::map<QByteArray, Use> m_uses;
};

// `values`: every value of the credentials header in the request. A Good
// answer takes its nonce count from `uses`; one taken before is Stale.
CredentialVerdict CheckPhoneCredentials(const QList<QByteArray>& values, const QByteArray& method,
                                        const std::vector<PhoneSecret>& phones,
                                        const NonceRules& nonces, NonceUses& uses);
