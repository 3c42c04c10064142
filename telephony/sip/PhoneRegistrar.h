#pragma once

#include "telephony/sip/FloodGuard.h"
#include "telephony/sip/PhoneBindings.h"
#include "telephony/sip/PhoneCredentials.h"
#include "telephony/sip/PhoneDirectory.h"
#include "telephony/sip/SipStack.h"

#include <QByteArray>
#include <memory>
#include <vector>

struct sa;
struct sip;

// The registrar of the house's phones on the SIP stack's thread: REGISTER with
// digest authentication, their bindings, the challenge of their INVITEs. Made,
// used and freed on the stack's thread; it holds no libre object, so it may
// outlive the stack that calls it (libre frees its listener with the stack).
// With SipConfig's phoneBindingsFile it keeps the bindings there after every
// REGISTER that changes them and takes them back when it starts, so that a
// phone is rung after a restart without registering again.
class PhoneRegistrar : public PhoneDirectory {
public:
    // Serves the phones of `config` on `stack` (and a transport on PhoneListen
    // when that differs from Listen `listen`) when one of its accounts is an
    // exchange; otherwise leaves `out` empty. Before the stack's other
    // listeners of requests but after its sessions'. 0 or an errno.
    static int Start(std::unique_ptr<PhoneRegistrar>& out, sip* stack, const SipConfig& config,
                     const sa& listen, SipStack::Shared& shared);

    PhoneRegistrar(sip* stack, const SipConfig& config, SipStack::Shared& shared);

    std::vector<RegisteredPhone> registeredPhones(int line) const override;
    std::optional<RegisteredPhone> phoneByUser(const std::string& user) const override;
    std::optional<RegisteredPhone> authorizeRequest(const sip_msg* msg) override;

private:
    struct Phone {
        SipPhone config;
        QByteArray user, password;
    };

    static bool OnRequest(const sip_msg* msg, void* arg);
    bool handleRegister(const sip_msg* msg);
    CredentialVerdict check(const sip_msg* msg, int header);
    const Phone* phoneAt(int index) const;
    void challenge(const sip_msg* msg, int code, bool stale);
    void failed(const sip_msg* msg);
    bool fromHouse(const sip_msg* msg) const;
    void publish();
    RegisteredPhone describe(const Phone& p, std::int64_t nowMs) const;
    static std::int64_t nowMs();
    void loadBindings();
    void saveBindings(std::int64_t now) const;

    sip* m_stack;
    SipStack::Shared& m_shared;
    bool m_anyNetwork = false;
    std::uint16_t m_phonePort = 0; // PhoneListen's, 0: requests at any port are served
    std::vector<Phone> m_phones;
    QByteArray m_secret;
    NonceUses m_nonceUses;
    PhoneBindings m_bindings;
    QString m_bindingsFile; // empty: the bindings live in memory only
    FloodGuard m_guard;
    // Phones name the program's line; the calls ask by the account's place.
    int m_firstLine = 0;
};
