#include "telephony/sip/PhoneCredentials.h"

#include "telephony/sip/SipDigest.h"

#include <optional>

CredentialVerdict CheckPhoneCredentials(const QList<QByteArray>& values, const QByteArray& method,
                                        const std::vector<PhoneSecret>& phones,
                                        const NonceRules& nonces)
{
    CredentialVerdict v;
    if (values.isEmpty())
        return v;
    // A phone may carry credentials for other realms too: ours are the ones to read.
    std::optional<DigestCredentials> creds;
    bool ours = false;
    for (const QByteArray& value : values) {
        creds = ParseDigestCredentials(value);
        if (creds && creds->realm == nonces.realm) {
            ours = true;
            break;
        }
    }
    if (!ours) {
        // Only other realms' (well-formed): as if none were sent.
        bool unreadable = false;
        for (const QByteArray& value : values)
            unreadable = unreadable || !ParseDigestCredentials(value);
        v.check = unreadable ? CredentialCheck::Wrong : CredentialCheck::Missing;
        return v;
    }
    const PhoneSecret* phone = nullptr;
    for (const PhoneSecret& p : phones)
        if (p.user == creds->username)
            phone = &p;
    // A phone without a password is no phone anyone may act as.
    if (!phone || phone->password.isEmpty() || !DigestMatches(*creds, method, phone->password)) {
        v.check = CredentialCheck::Wrong;
        return v;
    }
    v.phone = phone->phone;
    // The password is right; only the nonce may be old, or of a run before.
    v.check = CheckNonce(nonces.secret, creds->nonce, nonces.nowSeconds, nonces.lifetimeSeconds) ==
                      NonceState::Fresh
                  ? CredentialCheck::Good
                  : CredentialCheck::Stale;
    return v;
}
