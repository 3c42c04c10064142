// What arrives at the SIP stack unasked, on its thread: INVITEs, which become
// calls or are turned away, and the datagrams that are no call. libre writes a
// line of standard error for each of those; here they are counted instead, and
// the lines say the count at most once a minute.

#include "telephony/sip/SipCallerId.h"
#include "telephony/sip/SipSdp.h"
#include "telephony/sip/SipStackLoop.h"

#include <QString>

namespace {

// The caller's identity: P-Asserted-Identity from a trusted proxy, else From.
SipCallerId CallerOf(const sip_msg* msg)
{
    QByteArray dname = PlBytes(msg->from.dname), user = PlBytes(msg->from.uri.user),
               host = PlBytes(msg->from.uri.host);
    if (const sip_hdr* pai = sip_msg_hdr(msg, SIP_HDR_P_ASSERTED_IDENTITY)) {
        sip_addr addr{};
        if (sip_addr_decode(&addr, &pai->val) == 0) {
            dname = PlBytes(addr.dname);
            user = PlBytes(addr.uri.user);
            host = PlBytes(addr.uri.host);
        }
    }
    bool privacy = false;
    if (const sip_hdr* p = sip_msg_hdr(msg, SIP_HDR_PRIVACY))
        privacy = PlBytes(p->val).toLower().contains("id");
    return SipCallerIdFrom(dname, user, host, privacy);
}

// Whether libre's SIP transport takes a datagram: one it decodes, or one it
// passes over without a word (a keep-alive of four bytes or less, STUN).
bool TakenByLibre(mbuf* mb)
{
    if (mb->end <= 4)
        return true;
    const std::size_t pos = mb->pos;
    sip_msg* msg = nullptr;
    bool taken = sip_msg_decode(&msg, mb) == 0;
    mem_deref(msg);
    mb->pos = pos;
    if (!taken) {
        stun_msg* stun = nullptr;
        stun_unknown_attr unknown{};
        taken = stun_msg_decode(&stun, mb, &unknown) == 0;
        mem_deref(stun);
        mb->pos = pos;
    }
    return taken;
}

// What of the extensions an INVITE requires the stack lacks: libre 1.1 has
// neither reliable provisional answers (100rel) nor session timers (timer).
QByteArray UnsupportedRequired(const sip_msg* msg)
{
    QByteArrayList lacking;
    const auto collect = [](const sip_hdr* hdr, const sip_msg*, void* arg) -> bool {
        auto* out = static_cast<QByteArrayList*>(arg);
        for (const QByteArray& part : PlBytes(hdr->val).split(',')) {
            const QByteArray option = part.trimmed().toLower();
            if ((option == "100rel" || option == "timer") && !out->contains(option))
                out->append(option);
        }
        return false;
    };
    (void)sip_msg_hdr_apply(msg, true, SIP_HDR_REQUIRE, collect, &lacking);
    return lacking.join(", ");
}

} // namespace

int SipStack::Loop::accountFor(const sip_msg* msg) const
{
    const QByteArray user = PlBytes(msg->uri.user);
    for (std::size_t i = 0; i < accounts.size(); ++i)
        if (user == QByteArray::fromStdString(accounts[i]->user))
            return static_cast<int>(i);
    const QByteArray to = PlBytes(msg->to.uri.user);
    for (std::size_t i = 0; i < accounts.size(); ++i)
        if (to == QByteArray::fromStdString(accounts[i]->user))
            return static_cast<int>(i);
    return accounts.size() == 1 ? 0 : -1;
}

void SipStack::Loop::OnConnect(const sip_msg* msg, void* arg)
{
    static_cast<Loop*>(arg)->incoming(msg);
}

void SipStack::Loop::incoming(const sip_msg* msg)
{
    watchSocketOf(msg);
    // Without a Via an answer has nowhere to go: no call, whatever it says.
    if (!sip_msg_hdr(msg, SIP_HDR_VIA) || !pl_isset(&msg->via.sentby)) {
        stray(msg->src);
        return;
    }
    if (const QByteArray lacking = UnsupportedRequired(msg); !lacking.isEmpty()) {
        (void)sip_treplyf(nullptr, nullptr, stack, msg, false, 420, "Bad Extension",
                          "Unsupported: %s\r\nContent-Length: 0\r\n\r\n", lacking.constData());
        return;
    }
    // A house phone's call is the registrar's to check before anything else.
    if (directory && fromHousePhone(msg)) {
        placeFromPhone(msg);
        return;
    }
    const int index = accountFor(msg);
    if (index < 0) {
        (void)sip_treply(nullptr, stack, msg, 404, "Not Found");
        return;
    }
    Account& a = *accounts[static_cast<std::size_t>(index)];
    // A registered line takes calls from its registrar only: an INVITE sent
    // straight to the port is a scanner's, or a call the provider never saw.
    // A refresh the registrar refused or left unanswered changes nothing of
    // that: the provider holds the binding until it expires, and still calls.
    if (!a.registrar.empty() && registerAccounts && !a.isRegistrar(msg->src)) {
        (void)sip_treply(nullptr, stack, msg, 403, "Forbidden");
        SipEvent e;
        e.kind = SipEvent::Kind::Refused;
        e.account = a.config.index;
        char text[64] = "";
        (void)re_snprintf(text, sizeof(text), "%J", &msg->src);
        e.detail = QString::fromLatin1(text);
        tell(std::move(e));
        return;
    }
    for (const auto& [id, other] : calls) {
        (void)id;
        if (other->account == index && !other->houseLeg) {
            turnAway(msg, index, 486, "Busy Here");
            return;
        }
    }
    Call* c = newCall(index, true, msg->src);
    if (!c) {
        (void)sip_treply(nullptr, stack, msg, 500, "Server Internal Error");
        return;
    }
    // An offer without G.711, or whose audio cannot reach the socket the call
    // listens on (turned down, or on another address family), is one this
    // line cannot take.
    if (mbuf_get_left(msg->mb) > 0 &&
        (sdp_decode(c->sdp, msg->mb, true) != 0 || ChooseSipMedia(c->media).pt < 0 ||
         !SipAudioReachable(c->media, sa_af(rtp_local(c->rtp))))) {
        freeCall(c);
        turnAway(msg, index, 488, "Not Acceptable Here");
        return;
    }
    const int err =
        sipsess_accept(&c->sess, sock, msg, 180, "Ringing", a.user.c_str(), "application/sdp",
                       nullptr, nullptr, nullptr, false, &Loop::OnOffer, &Loop::OnAnswer,
                       &Loop::OnEstablished, &Loop::OnInfo, nullptr, &Loop::OnClose, c, nullptr);
    if (err) {
        (void)sip_treply(nullptr, stack, msg, 500, "Server Internal Error");
        freeCall(c);
        return;
    }
    const SipCallerId id = CallerOf(msg);
    SipEvent e;
    e.kind = SipEvent::Kind::Incoming;
    e.account = a.config.index;
    e.call = c->id;
    e.number = id.number;
    e.name = id.name;
    e.flags = id.flags;
    tell(std::move(e));
}

void SipStack::Loop::turnAway(const sip_msg* msg, int account, int code, const char* reason)
{
    (void)sip_treply(nullptr, stack, msg, static_cast<std::uint16_t>(code), reason);
    const SipCallerId id = CallerOf(msg);
    SipEvent e;
    e.kind = SipEvent::Kind::TurnedAway;
    e.account = accounts[static_cast<std::size_t>(account)]->config.index;
    e.code = code;
    e.number = id.number;
    e.name = id.name;
    e.flags = id.flags;
    tell(std::move(e));
}

// ---- datagrams that are no call ----

int SipStack::Loop::watchStrays()
{
    // Last in line: what neither the transactions nor the sessions took.
    int err = sip_listen(nullptr, stack, true, &Loop::OnLeftRequest, this);
    if (!err)
        err = sip_listen(nullptr, stack, false, &Loop::OnLeftResponse, this);
    if (err)
        return err;
    // What libre cannot decode it drops before any listener, so the filter
    // sits on its UDP socket; libre names that socket only in a message that
    // came in on it (watchSocketOf): the first is one the stack sends itself.
    sa self = listen;
    if (sa_is_any(&self))
        (void)sa_set_str(&self, sa_af(&listen) == AF_INET6 ? "::1" : "127.0.0.1", sa_port(&listen));
    char id[40] = "";
    (void)re_snprintf(id, sizeof(id), "parlowin-probe-%016llx",
                      static_cast<unsigned long long>(rand_u64()));
    probeId = id;
    mbuf* mb = mbuf_alloc(512);
    if (!mb)
        return ENOMEM;
    err = mbuf_printf(mb,
                      "OPTIONS sip:%J SIP/2.0\r\n"
                      "Via: SIP/2.0/UDP %J;branch=z9hG4bK%s\r\n"
                      "From: <sip:probe@%J>;tag=%s\r\n"
                      "To: <sip:probe@%J>\r\n"
                      "Call-ID: %s\r\n"
                      "CSeq: 1 OPTIONS\r\n"
                      "Max-Forwards: 70\r\n"
                      "Content-Length: 0\r\n\r\n",
                      &self, &self, id, &self, id, &self, id);
    mb->pos = 0;
    if (!err)
        (void)sip_send(stack, nullptr, SIP_TRANSP_UDP, &self, mb);
    mem_deref(mb);
    return err;
}

void SipStack::Loop::stray(const sa& src)
{
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        if (shared.strays.datagrams++ == 0) {
            char text[64] = "";
            (void)re_snprintf(text, sizeof(text), "%J", &src);
            shared.strays.firstFrom = QString::fromLatin1(text);
            first = shared.strays.libreLines == 0;
        }
    }
    // Once per take, however many follow: a flood must not wake the lines for each.
    if (first && shared.wake)
        shared.wake();
}

void SipStack::Loop::watchSocketOf(const sip_msg* msg)
{
    if (msg->tp == SIP_TRANSP_UDP && !strayFilter)
        (void)udp_register_helper(&strayFilter, static_cast<udp_sock*>(msg->sock), 0, nullptr,
                                  &Loop::OnDatagram, this);
}

bool SipStack::Loop::OnLeftRequest(const sip_msg* msg, void* arg)
{
    auto* loop = static_cast<Loop*>(arg);
    loop->watchSocketOf(msg);
    if (pl_strcmp(&msg->callid, loop->probeId.c_str()) == 0)
        return true; // the stack's own, sent for the above
    // A registrar's or a PBX's question whether the line is there.
    if (pl_strcmp(&msg->met, "OPTIONS") == 0) {
        (void)sip_treplyf(nullptr, nullptr, loop->stack, msg, false, 200, "OK",
                          "Allow: INVITE, ACK, BYE, CANCEL, INFO, OPTIONS\r\n"
                          "Content-Length: 0\r\n\r\n");
        return true;
    }
    // Answered as libre answers what nobody takes, without its line of output.
    loop->stray(msg->src);
    if (pl_strcmp(&msg->met, "CANCEL") == 0)
        (void)sip_reply(loop->stack, msg, 481, "Transaction Does Not Exist");
    else
        (void)sip_reply(loop->stack, msg, 501, "Not Implemented");
    return true;
}

bool SipStack::Loop::OnLeftResponse(const sip_msg* msg, void* arg)
{
    auto* loop = static_cast<Loop*>(arg);
    loop->watchSocketOf(msg);
    loop->stray(msg->src);
    return true;
}

bool SipStack::Loop::OnDatagram(sa* src, mbuf* mb, void* arg)
{
    if (TakenByLibre(mb))
        return false;
    static_cast<Loop*>(arg)->stray(*src);
    return true;
}

void SipStack::Loop::OnLibreSays(int level, const char* text, std::size_t len, void* arg)
{
    (void)level;
    auto* loop = static_cast<Loop*>(arg);
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(loop->shared.mutex);
        if (loop->shared.strays.libreLines++ == 0) {
            loop->shared.strays.libreFirst =
                QString::fromUtf8(text, static_cast<qsizetype>(len)).trimmed();
            first = loop->shared.strays.datagrams == 0;
        }
    }
    if (first && loop->shared.wake)
        loop->shared.wake();
}
