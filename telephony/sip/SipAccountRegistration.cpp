// The accounts at their registrars, on the SIP stack's thread: registration
// with digest authentication, and the keep-alive that holds a NAT's way in
// open between registrations.

#include "telephony/sip/SipStackLoop.h"

#include <cerrno>
#include <cstring>

namespace {

// Asked of the registrar, in seconds. With the default keep-alive of 25 s that leaves 600 / 25 =
// 24 blank lines between two registrations.
constexpr std::uint32_t kRegisterSeconds = 600;

} // namespace

// Only starts the registration; its outcome comes later through OnRegistered. The address of `a`
// is handed over as the argument of both callbacks, so the account must not move while `a.reg`
// lives. If the start itself fails, the event is told from here, with code 0 for "no SIP answer".
void SipStack::Loop::registerAccount(Account& a)
{
    std::string reg = a.registrar;
    // UDP is what a "sip:" address means by default, so only the others are named: "sip:host" over
    // tcp becomes "sip:host;transport=tcp".
    if (a.config.transport != QLatin1String("udp"))
        reg += ";transport=" + Utf8(a.config.transport);
    const std::string cuser = a.user;
    const int err =
        sipreg_register(&a.reg, stack, reg.c_str(), a.aor.c_str(), nullptr, a.aor.c_str(),
                        kRegisterSeconds, cuser.c_str(), nullptr, 0, 0, &Loop::OnAuth, &a, false,
                        &Loop::OnRegistered, &a, nullptr, nullptr);
    if (err) {
        SipEvent e;
        e.kind = SipEvent::Kind::Registration;
        e.account = a.config.index;
        e.code = 0;
        e.detail = QString::fromLocal8Bit(std::strerror(err));
        tell(std::move(e));
    }
}

// The stack releases both strings itself, so it gets copies and not the account's own buffers. An
// error returned here ends the attempt.
int SipStack::Loop::OnAuth(char** user, char** pass, const char* realm, void* arg)
{
    (void)realm;
    auto* a = static_cast<Account*>(arg);
    int err = str_dup(user, a->authUser.c_str());
    if (!err)
        err = str_dup(pass, a->password.c_str());
    return err;
}

void SipStack::Loop::OnKeepAlive(void* arg)
{
    auto* a = static_cast<Account*>(arg);
    if (a->registered && sa_isset(&a->registrarAddr, SA_ALL)) {
        // A blank line, which a SIP peer ignores: what phones send over UDP to
        // keep a NAT binding.
        if (mbuf* mb = mbuf_alloc(4)) {
            (void)mbuf_write_str(mb, "\r\n\r\n");
            // Writing left the position at the end, and sending starts at the position: without
            // the rewind there would be nothing to send.
            mb->pos = 0;
            (void)sip_send(a->loop->stack, nullptr, SIP_TRANSP_UDP, &a->registrarAddr, mb);
            mem_deref(mb);
        }
    }
    // A libre timer fires once, so each run starts the next. It does so while unregistered too,
    // when nothing is sent, and sending resumes after the next success.
    tmr_start(&a->keepAlive, static_cast<std::uint64_t>(a->loop->config.keepAliveMs),
              &Loop::OnKeepAlive, a);
}

void SipStack::Loop::OnRegistered(int err, const sip_msg* msg, void* arg)
{
    auto* a = static_cast<Account*>(arg);
    SipEvent e;
    e.kind = SipEvent::Kind::Registration;
    e.account = a->config.index;
    if (err || !msg) {
        e.code = 0;
        e.detail = err == ETIMEDOUT ? QStringLiteral("no answer")
                   : (err == EDESTADDRREQ || err == ENOENT || err == EADDRNOTAVAIL || err == EPROTO)
                       ? QStringLiteral("name not found")
                       : QString::fromLocal8Bit(std::strerror(err));
        a->registered = false;
    } else {
        e.code = msg->scode;
        e.detail = QString::fromUtf8(PlBytes(msg->reason));
        a->registered = msg->scode >= 200 && msg->scode < 300;
        // Keep-alives go to the address that really answered, since that is the NAT mapping to
        // hold open.
        if (a->registered)
            a->registrarAddr = msg->src;
        // A refresh also ends up here: starting a timer that already runs would push its next tick
        // back. An interval of 0 switches the keep-alive off.
        if (a->registered && a->config.transport == QLatin1String("udp") &&
            !tmr_isrunning(&a->keepAlive) && a->loop->config.keepAliveMs > 0)
            tmr_start(&a->keepAlive, static_cast<std::uint64_t>(a->loop->config.keepAliveMs),
                      &Loop::OnKeepAlive, a);
    }
    a->loop->tell(std::move(e));
}
