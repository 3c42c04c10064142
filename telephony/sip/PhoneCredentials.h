#pragma once

#include <QByteArray>
#include <QList>
#include <cstdint>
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

// `values`: every value of the credentials header in the request.
CredentialVerdict CheckPhoneCredentials(const QList<QByteArray>& values, const QByteArray& method,
                                        const std::vector<PhoneSecret>& phones,
                                        const NonceRules& nonces);
