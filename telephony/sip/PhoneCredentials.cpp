#include "telephony/sip/PhoneCredentials.h"

#include "telephony/sip/SipDigest.h"

#include <optional>

bool NonceUses::take(const QByteArray& nonce, const QByteArray& nc, std::int64_t nowSeconds,
                     std::int64_t lifetimeSeconds)
{
    std::erase_if(m_uses, [&](const auto& kv) {
        return nowSeconds - kv.second.firstSeconds > lifetimeSeconds;
    });
    bool ok = nc.isEmpty();
    const std::uint64_t count = nc.isEmpty() ? 1 : nc.toULongLong(&ok, 16);
    if (!ok || count == 0)
        return false;
    auto it = m_uses.find(nonce);
    if (it == m_uses.end()) {
        m_uses[nonce] = {count, nowSeconds};
        return true;
    }
    if (count <= it->second.count)
        return false;
    it->second.count = count;
    return true;
}

CredentialVerdict CheckPhoneCredentials(const QList<QByteArray>& values, const QByteArray& method,
                                        const std::vector<PhoneSecret>& phones,
                                        const NonceRules& nonces, NonceUses& uses)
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
    // A count used before: sent again by someone who saw it, or the phone
    // confused; either way a fresh nonce is what it needs.
    const bool fresh = CheckNonce(nonces.secret, creds->nonce, nonces.nowSeconds,
                                  nonces.lifetimeSeconds) == NonceState::Fresh;
    v.check = fresh && uses.take(creds->nonce, creds->qop.isEmpty() ? QByteArray() : creds->nc,
                                 nonces.nowSeconds, nonces.lifetimeSeconds)
                  ? CredentialCheck::Good
                  : CredentialCheck::Stale;
    return v;
}
