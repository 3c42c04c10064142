// The SIP stack's calls, on its thread: a call made for an INVITE or dialled
// out, and what its session reports.

#include "telephony/sip/SipCallerId.h"
#include "telephony/sip/SipSdp.h"
#include "telephony/sip/SipStackLoop.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// The local address a packet to `peer` leaves from: what the SDP offers when
// the stack listens on all addresses.
sa SourceAddressFor(const sa& peer, const sa& listen)
{
    sa local = listen;
    if (sa_isset(&listen, SA_ADDR) && !sa_is_any(&listen))
        return local;
    const int fd = ::socket(sa_af(&peer), SOCK_DGRAM, 0);
    if (fd < 0)
        return local;
    sockaddr_storage ss{};
    socklen_t len = sizeof(ss);
    if (::connect(fd, &peer.u.sa, peer.len) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) == 0)
        sa_set_sa(&local, reinterpret_cast<sockaddr*>(&ss));
    ::close(fd);
    return local;
}

} // namespace

SipStack::Loop::Call* SipStack::Loop::newCall(int account, bool incoming, const sa& peer, int id)
{
    auto owned = std::make_unique<Call>();
    Call* c = owned.get();
    c->loop = this;
    c->account = account;
    c->incoming = incoming;
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        c->id = id != 0 ? id : shared.nextCall++;
        shared.audio[c->id];
    }
    const sa local = SourceAddressFor(peer, listen);
    sa rtpAddr = local;
    sa_set_port(&rtpAddr, 0);
    int err =
        rtp_listen(&c->rtp, IPPROTO_UDP, &rtpAddr, 10000, 40000, false, &Loop::OnRtp, nullptr, c);
    if (!err)
        err = MakeSipSdp(&c->sdp, &c->media, local, sa_port(rtp_local(c->rtp)));
    if (!err)
        err = jbuf_alloc(&c->jb, SipCall::kJitterLeast, SipCall::kJitterMost);
    if (!err)
        err = telev_alloc(&c->tel, TELEV_PTIME);
    if (!err)
        err = dtmf_dec_alloc(&c->dec, 8000, 1, &Loop::OnKeyInAudio, c);
    if (err) {
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.audio.erase(c->id);
        return nullptr;
    }
    calls[c->id] = std::move(owned);
    return c;
}

void SipStack::Loop::freeCall(Call* c)
{
    const int id = c->id;
    calls.erase(id); // the call's destructor releases its libre objects
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.audio.erase(id);
}

void SipStack::Loop::handle(const SipDial& r)
{
    for (std::size_t i = 0; i < accounts.size(); ++i)
        if (accounts[i]->config.index == r.account) {
            if (dialOut(r.call, *accounts[i], static_cast<int>(i), r.number))
                return;
            break;
        }
    SipEvent failed;
    failed.kind = SipEvent::Kind::Failed;
    failed.call = r.call;
    failed.account = r.account;
    failed.code = 500;
    tell(failed);
}

SipStack::Loop::Call* SipStack::Loop::dialOut(int id, Account& a, int index,
                                              const std::string& number)
{
    sa peer{};
    if (sa_set_str(&peer, a.domain.c_str(), 5060) != 0)
        sa_set_str(&peer, "192.0.2.1", 5060); // a route by name: any address to learn ours
    if (a.registrar.empty() == false) {
        // The registrar's host, when it is an address, says which interface to use.
        QString host = a.config.registrar.section(u':', 1).section(u';', 0, 0);
        if (host.contains(u':') && !host.startsWith(u'['))
            host = host.section(u':', 0, 0);
        sa_set_str(&peer, Utf8(host).c_str(), 5060);
    }
    Call* c = newCall(index, false, peer, id);
    if (!c)
        return nullptr;
    const std::string to = "sip:" + number + "@" + a.domain;
    std::string route;
    const char* routev[1] = {nullptr};
    std::uint32_t routec = 0;
    if (!a.registrar.empty()) {
        // libre writes the Route header itself, as "<route;lr>".
        route = a.registrar;
        routev[0] = route.c_str();
        routec = 1;
    }
    mbuf* offer = nullptr;
    int err = sdp_encode(&offer, c->sdp, true);
    if (!err)
        err = sipsess_connect(&c->sess, sock, to.c_str(), nullptr, a.aor.c_str(), a.user.c_str(),
                              routec ? routev : nullptr, routec, "application/sdp", offer,
                              &Loop::OnAuth, &a, false, &Loop::OnOffer, &Loop::OnAnswer,
                              &Loop::OnProgress, &Loop::OnEstablished, &Loop::OnInfo, nullptr,
                              &Loop::OnClose, c, nullptr);
    mem_deref(offer);
    if (err) {
        freeCall(c);
        return nullptr;
    }
    return c;
}

int SipStack::Loop::OnOffer(mbuf** descp, const sip_msg* msg, void* arg)
{
    auto* c = static_cast<Call*>(arg);
    // A re-INVITE without an offer (a session refresh) is given ours, and
    // changes nothing.
    if (c->mediaRunning &&
        (mbuf_get_left(msg->mb) == 0 || (pl_isset(&msg->clen) && pl_u32(&msg->clen) == 0)))
        return sdp_encode(descp, c->sdp, true);
    int err = sdp_decode(c->sdp, msg->mb, true);
    if (!err)
        err = sdp_encode(descp, c->sdp, false);
    // Held, resumed, moved or another law: this leg follows, the other leg and
    // the recording go on as they were.
    if (!err && c->mediaRunning)
        c->loop->mediaChanged(c);
    return err;
}

int SipStack::Loop::OnAnswer(const sip_msg* msg, void* arg)
{
    auto* c = static_cast<Call*>(arg);
    return sdp_decode(c->sdp, msg->mb, false);
}

void SipStack::Loop::OnProgress(const sip_msg* msg, void* arg)
{
    auto* c = static_cast<Call*>(arg);
    // A phone ringing for the exchange rings for the line already.
    if (c->forkOf != 0 || (msg->scode != 180 && msg->scode != 183))
        return;
    const bool early = c->bridge != 0 && c->loop->relayProgress(c, msg);
    SipEvent e;
    e.kind = early ? SipEvent::Kind::EarlyMedia : SipEvent::Kind::Ringing;
    e.call = c->id;
    e.keyEvents = early && c->televPt >= 0 && c->tel != nullptr;
    c->loop->tell(std::move(e));
}

void SipStack::Loop::OnEstablished(const sip_msg* msg, void* arg)
{
    (void)msg;
    auto* c = static_cast<Call*>(arg);
    c->established = true;
    if (c->forkOf != 0) {
        c->loop->phoneAnswered(c);
        return;
    }
    // A call out whose audio came early: the answer may move it (from the
    // provider's announcement to the called party's own).
    if (!c->incoming && c->mediaRunning)
        c->loop->mediaChanged(c);
    c->loop->startMedia(c);
    if (c->incoming && c->bridge != 0)
        return; // a phone's answer, told when it came
    if (c->bridge != 0)
        c->loop->phoneCallerAnswered(c); // placed for a house phone
    SipEvent e;
    e.kind = SipEvent::Kind::Answered;
    e.call = c->id;
    e.keyEvents = c->televPt >= 0 && c->tel != nullptr;
    c->loop->tell(std::move(e));
}

void SipStack::Loop::OnInfo(struct sip* sip, const sip_msg* msg, void* arg)
{
    auto* c = static_cast<Call*>(arg);
    const QByteArray type = PlBytes(msg->ctyp.type) + '/' + PlBytes(msg->ctyp.subtype);
    const QByteArray body(reinterpret_cast<const char*>(mbuf_buf(msg->mb)),
                          static_cast<qsizetype>(mbuf_get_left(msg->mb)));
    const char key = KeyOfInfoBody(type, body);
    (void)sip_reply(sip, msg, key ? 200 : 415, key ? "OK" : "Unsupported Media Type");
    if (!key)
        return;
    if (c->bridge != 0) {
        c->loop->relayKey(c, key);
        return;
    }
    SipEvent e;
    e.kind = SipEvent::Kind::Key;
    e.call = c->id;
    e.key = key;
    c->loop->tell(std::move(e));
}

void SipStack::Loop::OnClose(int err, const sip_msg* msg, void* arg)
{
    auto* c = static_cast<Call*>(arg);
    Loop* loop = c->loop;
    if (c->forkOf != 0) {
        loop->phoneLegClosed(c, msg ? msg->scode : 0);
        return;
    }
    if (c->houseLeg) {
        loop->phoneCallerClosed(c);
        return;
    }
    loop->endBridge(c, msg ? msg->scode : 0);
    SipEvent e;
    e.call = c->id;
    if (c->incoming && !c->established && err == ECONNRESET) {
        e.kind = SipEvent::Kind::Cancelled;
    } else if (!c->incoming && !c->established) {
        e.kind = SipEvent::Kind::Failed;
        e.code = msg ? msg->scode : (err == ETIMEDOUT ? 408 : 500);
    } else {
        e.kind = SipEvent::Kind::Ended;
        e.code = msg ? msg->scode : 0;
        if (err)
            e.detail = QString::fromLocal8Bit(std::strerror(err));
    }
    // The session is over and sends nothing more when freed.
    loop->freeCall(c);
    loop->tell(std::move(e));
}
