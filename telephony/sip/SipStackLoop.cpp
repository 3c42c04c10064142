// The SIP stack's loop on its own thread: its set-up and tear-down, and the
// lines' requests as they arrive from the queue.

#include "telephony/sip/SipStackLoop.h"

#include <algorithm>
#include <memory>

int SipStack::Loop::setUp(std::uint16_t& boundPort)
{
    int err = sa_set_str(&listen, Utf8(config.listenHost).c_str(), config.listenPort);
    if (err)
        return err;
    sa nsv[8];
    std::uint32_t nsn = 8;
    char domain[256] = "";
    if (dns_srv_get(domain, sizeof(domain), nsv, &nsn) || nsn == 0) {
        nsn = 1;
        sa_set_str(&nsv[0], "127.0.0.1", 53);
    }
    if ((err = dnsc_alloc(&dns, nullptr, nsv, nsn)))
        return err;
    if ((err = sip_alloc(&stack, dns, 32, 32, 32, "Parlowin", nullptr, nullptr)))
        return err;
    if ((err = sip_transp_add(stack, SIP_TRANSP_UDP, &listen)))
        return err;
    // Port 0 lets the system choose (tests); TCP and TLS then use the same port.
    sa bound{};
    if (sip_transp_laddr(stack, &bound, SIP_TRANSP_UDP, nullptr) == 0 && sa_port(&bound) != 0)
        sa_set_port(&listen, sa_port(&bound));
    boundPort = sa_port(&listen);
    bool wantTcp = false, wantTls = false;
    for (const SipAccount& a : config.accounts) {
        wantTcp = wantTcp || a.transport == QLatin1String("tcp");
        wantTls = wantTls || a.transport == QLatin1String("tls");
    }
    if (wantTcp && (err = sip_transp_add(stack, SIP_TRANSP_TCP, &listen)))
        return err;
    if (wantTls) {
        if ((err = tls_alloc(&tlsContext, TLS_METHOD_SSLV23, nullptr, nullptr)))
            return err;
        // The servers' certificates are checked against the system's store.
        (void)tls_add_ca(tlsContext, "/etc/ssl/certs/ca-certificates.crt");
        sa tlsAddr = listen;
        sa_set_port(&tlsAddr, 0);
        if ((err = sip_transp_add(stack, SIP_TRANSP_TLS, &tlsAddr, tlsContext)))
            return err;
    }
    if ((err = sipsess_listen(&sock, stack, 32, &Loop::OnConnect, this)))
        return err;
    if ((err = PhoneRegistrar::Start(phones, stack, config, listen, shared)))
        return err;
    // A test may bring phones of its own; otherwise the registrar's are rung.
    if (!directory)
        directory = phones.get();
    if ((err = watchStrays()))
        return err;
    if ((err = mqueue_alloc(&mq, &Loop::OnRequest, this)))
        return err;
    for (const SipAccount& c : config.accounts) {
        auto a = std::make_unique<Account>();
        a->loop = this;
        a->config = c;
        a->aor = Utf8(c.aor);
        a->user = Utf8(c.user);
        a->domain = Utf8(c.domain);
        a->registrar = Utf8(c.registrar);
        a->authUser = Utf8(c.authUser);
        a->password = Utf8(c.password);
        accounts.push_back(std::move(a));
    }
    if (registerAccounts)
        for (auto& a : accounts)
            if (!a->registrar.empty())
                registerAccount(*a);
    return 0;
}

void SipStack::Loop::tearDown()
{
    // Each call releases its libre objects as it goes; its audio queues go
    // with the stack.
    calls.clear();
    for (auto& a : accounts) {
        tmr_cancel(&a->keepAlive);
        a->reg = static_cast<sipreg*>(mem_deref(a->reg));
    }
    sock = static_cast<sipsess_sock*>(mem_deref(sock));
    // Before the stack, whose socket frees what is left of its helpers.
    strayFilter = static_cast<udp_helper*>(mem_deref(strayFilter));
    if (stack)
        sip_close(stack, true);
    stack = static_cast<sip*>(mem_deref(stack));
    tlsContext = static_cast<tls*>(mem_deref(tlsContext));
    dns = static_cast<dnsc*>(mem_deref(dns));
    mq = static_cast<mqueue*>(mem_deref(mq));
}

// ---- requests from the lines ----

void SipStack::Loop::OnRequest(int id, void* data, void* arg)
{
    (void)id;
    std::unique_ptr<SipRequest> r(static_cast<SipRequest*>(data));
    static_cast<Loop*>(arg)->handle(*r);
}

void SipStack::Loop::handle(const SipRequest& r)
{
    std::visit([this](const auto& request) { handle(request); }, r);
}

SipStack::Loop::Call* SipStack::Loop::callOf(int id)
{
    auto it = calls.find(id);
    return it == calls.end() ? nullptr : it->second.get();
}

void SipStack::Loop::handle(const SipStop& r)
{
    (void)r;
    tearDown();
    re_cancel();
}

void SipStack::Loop::handle(const SipAnswer& r)
{
    Call* c = callOf(r.call);
    if (!c || !c->incoming || c->established || c->answered)
        return;
    // The program answers itself: the house's phones stop ringing.
    stopForks(c);
    mbuf* desc = nullptr;
    if (sdp_encode(&desc, c->sdp, false) == 0) {
        c->answered = true;
        (void)sipsess_answer(c->sess, 200, "OK", desc, nullptr);
        startMedia(c);
    }
    mem_deref(desc);
}

void SipStack::Loop::handle(const SipHangUp& r)
{
    Call* c = callOf(r.call);
    if (!c)
        return;
    // Freeing the session sends BYE, or CANCEL while unanswered. An INVITE
    // still offered is refused as the lines ask: 603 for a caller the
    // program turns away, 480 for a line that did not come free or open,
    // 486 for one that is busy.
    endBridge(c);
    if (c->incoming && !c->established && !c->answered) {
        const int code = r.refusal == 480 || r.refusal == 486 ? r.refusal : 603;
        (void)sipsess_reject(c->sess, static_cast<std::uint16_t>(code),
                             code == 480   ? "Temporarily Unavailable"
                             : code == 486 ? "Busy Here"
                                           : "Decline",
                             nullptr);
    }
    freeCall(c);
}

void SipStack::Loop::handle(const SipSendKeys& r)
{
    if (Call* c = callOf(r.call))
        queueKeys(c, r.digits, r.toneMs);
}
