// A REGISTER from anyone on the house's network, through the registrar's
// reading of it: its Contact and Expires headers, its credentials and their
// check. Whatever the bytes: no crash, contacts only of sip or sips, a bound
// expiry within the limits, and credentials that check only with the password
// they were made for.
#include "telephony/sip/PhoneBindings.h"
#include "telephony/sip/PhoneCredentials.h"
#include "telephony/sip/RegisterContacts.h"
#include "telephony/sip/SipDigest.h"
#include "tests/fuzz/FuzzCheck.h"

#include <QByteArray>
#include <QList>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray message(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QList<QByteArray> contacts;
    QByteArray expires, authorization;
    QList<QByteArray> credentials;
    for (const QByteArray& line : message.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "contact" || name == "m")
            contacts << value;
        else if (name == "expires")
            expires = value;
        else if (name == "authorization")
            authorization = value;
        if (name == "authorization" || name == "proxy-authorization")
            credentials << value;
    }
    const RegisterContacts r = ParseRegisterContacts(contacts, expires);
    for (const RegisterContact& c : r.contacts) {
        const QByteArray scheme = c.uri.left(5).toLower();
        FUZZ_CHECK(scheme.startsWith("sip:") || scheme.startsWith("sips:"));
        FUZZ_CHECK(c.expires >= -1);
    }
    PhoneBindings bindings(BindingLimits{60, 3600, 3600, 4});
    const PhoneBindings::Outcome o = bindings.apply(0, r, "10.0.0.2:5060", 1000);
    FUZZ_CHECK(o.code == 200 || o.code == 400 || o.code == 423);
    const auto live = bindings.live(0, 1000);
    FUZZ_CHECK(o.code == 200 || live.empty());
    FUZZ_CHECK(live.size() <= 4);
    for (const PhoneBinding& b : live)
        FUZZ_CHECK(b.expiresAtMs >= 1000 + 60 * 1000 && b.expiresAtMs <= 1000 + 3600 * 1000);

    if (const auto creds = ParseDigestCredentials(authorization)) {
        FUZZ_CHECK(!creds->username.isEmpty() && !creds->nonce.isEmpty());
        // Credentials made for a password check with it and with no other.
        DigestCredentials made = *creds;
        made.response = DigestResponse(made, "REGISTER", "secret");
        if (!made.response.isEmpty()) {
            FUZZ_CHECK(DigestMatches(made, "REGISTER", "secret"));
            FUZZ_CHECK(!DigestMatches(made, "REGISTER", "secret2"));
            FUZZ_CHECK(!DigestMatches(made, "INVITE", "secret"));
        }
        (void)DigestMatches(*creds, "REGISTER", "secret");
        // No nonce passes that the registrar did not make.
        FUZZ_CHECK(CheckNonce("run", creds->nonce, 1000, 300) != NonceState::Fresh);
    }
    // Whoever the credentials name, without a nonce the registrar made none passes.
    NonceUses uses;
    const CredentialVerdict v =
        CheckPhoneCredentials(credentials, "REGISTER", {{0, "201", "secret"}, {1, "202", {}}},
                              NonceRules{"parlowin", "run", 1000, 300}, uses);
    FUZZ_CHECK(v.check != CredentialCheck::Good);
    FUZZ_CHECK(v.phone == -1 || v.phone == 0);
    return 0;
}
