// The libre side of the SIP lines: everything here below the request queue runs
// on the stack's own thread (see SipStack.h for why).

#include "telephony/sip/SipStack.h"

#include "telephony/sip/SipCallerId.h"
#include "telephony/sip/SipLibre.h"
#include "telephony/sip/SipSdp.h"
#include "telephony/sip/SipStackLoop.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <string>
#include <utility>

namespace {

constexpr int kFrameSamples = 160; // 20 ms at 8 kHz
constexpr std::uint64_t kFrameMs = 20;
constexpr std::uint32_t kRegisterSeconds = 600;
// Audio held for the lines when they fetch none (a stalled window): 2 s.
constexpr std::size_t kRxHold = 16000;

enum Request { Answer = 1, HangUp, Dial, Keys, Stop };

std::string Utf8(const QString& s)
{
    return s.toStdString();
}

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

struct SipStack::Loop::RequestData {
    int call = 0;
    int account = -1;
    std::string text;
};

// ---- set-up ----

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

void SipStack::Loop::registerAccount(Account& a)
{
    std::string reg = a.registrar;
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

void SipStack::Loop::tearDown()
{
    for (auto& [id, c] : calls) {
        (void)id;
        c->loop = nullptr;
        tmr_cancel(&c->tick);
        mem_deref(c->sess);
        mem_deref(c->rtp);
        mem_deref(c->jb);
        mem_deref(c->tel);
        mem_deref(c->dec);
        mem_deref(c->sdp);
        delete c;
    }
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

// ---- registration ----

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
            mb->pos = 0;
            (void)sip_send(a->loop->stack, nullptr, SIP_TRANSP_UDP, &a->registrarAddr, mb);
            mem_deref(mb);
        }
    }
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
        if (a->registered)
            a->registrarAddr = msg->src;
        if (a->registered && a->config.transport == QLatin1String("udp") &&
            !tmr_isrunning(&a->keepAlive) && a->loop->config.keepAliveMs > 0)
            tmr_start(&a->keepAlive, static_cast<std::uint64_t>(a->loop->config.keepAliveMs),
                      &Loop::OnKeepAlive, a);
    }
    a->loop->tell(std::move(e));
}

// ---- requests from the lines ----

void SipStack::Loop::OnRequest(int id, void* data, void* arg)
{
    std::unique_ptr<RequestData> d(static_cast<RequestData*>(data));
    static_cast<Loop*>(arg)->handleRequest(id, *d);
}

void SipStack::Loop::handleRequest(int id, RequestData& d)
{
    if (id == Stop) {
        tearDown();
        re_cancel();
        return;
    }
    if (id == Dial) {
        dial(d.call, d.account, d.text);
        return;
    }
    if (id == Keys) {
        auto it = calls.find(d.call);
        if (it == calls.end() || it->second->televPt < 0 || !it->second->tel)
            return;
        Call* c = it->second;
        const std::uint64_t frames =
            static_cast<std::uint64_t>(std::max<int>(1, d.account / static_cast<int>(kFrameMs)));
        std::uint64_t at = c->framesSent;
        for (char digit : d.text) {
            Call::Key k;
            k.code = telev_digit2code(digit);
            if (k.code < 0)
                continue;
            k.startFrame = at;
            k.endFrame = at + frames;
            c->keys.push_back(k);
            at += 2 * frames;
        }
        return;
    }
    auto it = calls.find(d.call);
    if (it == calls.end())
        return;
    Call* c = it->second;
    if (id == Answer && c->incoming && !c->established) {
        mbuf* desc = nullptr;
        if (sdp_encode(&desc, c->sdp, false) == 0) {
            (void)sipsess_answer(c->sess, 200, "OK", desc, nullptr);
            startMedia(c);
        }
        mem_deref(desc);
        return;
    }
    if (id == HangUp) {
        // Freeing the session sends BYE, or CANCEL while unanswered. An INVITE
        // still offered is refused as the lines ask: 603 for a caller the
        // program turns away, 480 for a line that did not come free or open,
        // 486 for one that is busy.
        if (c->incoming && !c->established) {
            const int code = d.account == 480 || d.account == 486 ? d.account : 603;
            (void)sipsess_reject(c->sess, static_cast<std::uint16_t>(code),
                                 code == 480   ? "Temporarily Unavailable"
                                 : code == 486 ? "Busy Here"
                                               : "Decline",
                                 nullptr);
        }
        freeCall(c);
    }
}

// ---- calls ----

SipStack::Loop::Call* SipStack::Loop::newCall(int account, bool incoming, const sa& peer, int id)
{
    auto* c = new Call;
    c->loop = this;
    c->account = account;
    c->incoming = incoming;
    tmr_init(&c->tick);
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
        err = jbuf_alloc(&c->jb, 2, 10);
    if (!err)
        err = telev_alloc(&c->tel, TELEV_PTIME);
    if (!err)
        err = dtmf_dec_alloc(&c->dec, 8000, 1, &Loop::OnKeyInAudio, c);
    if (err) {
        freeCall(c);
        return nullptr;
    }
    calls[c->id] = c;
    return c;
}

void SipStack::Loop::freeCall(Call* c)
{
    calls.erase(c->id);
    tmr_cancel(&c->tick);
    mem_deref(c->sess);
    mem_deref(c->rtp);
    mem_deref(c->jb);
    mem_deref(c->tel);
    mem_deref(c->dec);
    mem_deref(c->sdp);
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.audio.erase(c->id);
    }
    delete c;
}

void SipStack::Loop::dial(int call, int account, const std::string& number)
{
    Account* a = nullptr;
    int index = -1;
    for (std::size_t i = 0; i < accounts.size(); ++i)
        if (accounts[i]->config.index == account) {
            a = accounts[i].get();
            index = static_cast<int>(i);
        }
    SipEvent failed;
    failed.kind = SipEvent::Kind::Failed;
    failed.call = call;
    failed.account = account;
    failed.code = 500;
    if (!a) {
        tell(failed);
        return;
    }
    sa peer{};
    if (sa_set_str(&peer, a->domain.c_str(), 5060) != 0)
        sa_set_str(&peer, "192.0.2.1", 5060); // a route by name: any address to learn ours
    if (a->registrar.empty() == false) {
        // The registrar's host, when it is an address, says which interface to use.
        QString host = a->config.registrar.section(u':', 1).section(u';', 0, 0);
        if (host.contains(u':') && !host.startsWith(u'['))
            host = host.section(u':', 0, 0);
        sa_set_str(&peer, Utf8(host).c_str(), 5060);
    }
    Call* c = newCall(index, false, peer, call);
    if (!c) {
        tell(failed);
        return;
    }
    const std::string to = "sip:" + number + "@" + a->domain;
    std::string route;
    const char* routev[1] = {nullptr};
    std::uint32_t routec = 0;
    if (!a->registrar.empty()) {
        route = "<" + a->registrar + ";lr>";
        routev[0] = route.c_str();
        routec = 1;
    }
    mbuf* offer = nullptr;
    int err = sdp_encode(&offer, c->sdp, true);
    if (!err)
        err = sipsess_connect(&c->sess, sock, to.c_str(), nullptr, a->aor.c_str(), a->user.c_str(),
                              routec ? routev : nullptr, routec, "application/sdp", offer,
                              &Loop::OnAuth, a, false, &Loop::OnOffer, &Loop::OnAnswer,
                              &Loop::OnProgress, &Loop::OnEstablished, &Loop::OnInfo, nullptr,
                              &Loop::OnClose, c, nullptr);
    mem_deref(offer);
    if (err) {
        freeCall(c);
        tell(failed);
    }
}

int SipStack::Loop::OnOffer(mbuf** descp, const sip_msg* msg, void* arg)
{
    auto* c = static_cast<Call*>(arg);
    int err = sdp_decode(c->sdp, msg->mb, true);
    if (!err)
        err = sdp_encode(descp, c->sdp, false);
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
    if (msg->scode != 180 && msg->scode != 183)
        return;
    SipEvent e;
    e.kind = SipEvent::Kind::Ringing;
    e.call = c->id;
    c->loop->tell(std::move(e));
}

void SipStack::Loop::OnEstablished(const sip_msg* msg, void* arg)
{
    (void)msg;
    auto* c = static_cast<Call*>(arg);
    c->established = true;
    c->loop->startMedia(c);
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

// ---- media ----

void SipStack::Loop::startMedia(Call* c)
{
    if (c->mediaRunning)
        return;
    const SipMediaChoice choice = ChooseSipMedia(c->media);
    if (choice.pt >= 0) {
        c->pt = choice.pt;
        c->alaw = choice.alaw;
    }
    c->televPt = choice.televPt;
    c->remote = *sdp_media_raddr(c->media);
    c->mediaRunning = true;
    c->startJiffies = tmr_jiffies();
    c->ts = static_cast<std::uint32_t>(rand_u32());
    tmr_start(&c->tick, kFrameMs, &Loop::OnTick, c);
}

void SipStack::Loop::OnTick(void* arg)
{
    auto* c = static_cast<Call*>(arg);
    c->loop->tickMedia(c);
}

// A frame of a key being sent takes the place of the audio: true when one went.
bool SipStack::Loop::sendKeyEvent(Call* c)
{
    if (c->keys.empty() || !c->tel)
        return false;
    Call::Key& k = c->keys.front();
    if (!k.started && c->framesSent >= k.startFrame) {
        k.started = true;
        (void)telev_send(c->tel, k.code, false);
    }
    if (k.started && !k.ended && c->framesSent >= k.endFrame) {
        k.ended = true;
        (void)telev_send(c->tel, k.code, true);
    }
    mbuf* mb = mbuf_alloc(RTP_HEADER_SIZE + 16);
    if (!mb)
        return false;
    mb->pos = mb->end = RTP_HEADER_SIZE;
    bool marker = false;
    const bool sent = telev_poll(c->tel, &marker, mb) == 0;
    if (sent) {
        // Every packet of one event carries the time it began.
        if (marker)
            c->keyTs = c->ts;
        mb->pos = RTP_HEADER_SIZE;
        if (sa_isset(&c->remote, SA_ALL))
            (void)rtp_send(c->rtp, &c->remote, false, marker, static_cast<std::uint8_t>(c->televPt),
                           c->keyTs, mb);
    } else if (k.ended) {
        c->keys.pop_front(); // its end has been sent
    }
    mem_deref(mb);
    return sent;
}

void SipStack::Loop::tickMedia(Call* c)
{
    // Frames are due by the time since the start, not by the timer's count: a
    // late tick sends what it owes, so the far end hears the greeting at its pace.
    const std::uint64_t due = (tmr_jiffies() - c->startJiffies) / kFrameMs + 1;
    std::vector<std::int16_t> heard;
    while (c->framesSent < due) {
        std::int16_t out[kFrameSamples] = {};
        {
            std::lock_guard<std::mutex> lock(shared.mutex);
            auto it = shared.audio.find(c->id);
            if (it != shared.audio.end()) {
                auto& tx = it->second.tx;
                const std::size_t n = std::min<std::size_t>(tx.size(), kFrameSamples);
                std::copy_n(tx.begin(), n, out);
                tx.erase(tx.begin(), tx.begin() + static_cast<std::ptrdiff_t>(n));
                it->second.played += static_cast<std::int64_t>(n);
            }
        }
        mbuf* mb = sendKeyEvent(c) ? nullptr : mbuf_alloc(RTP_HEADER_SIZE + kFrameSamples);
        if (mb) {
            mb->pos = mb->end = RTP_HEADER_SIZE;
            for (std::int16_t s : out)
                (void)mbuf_write_u8(mb, c->alaw ? g711_pcm2alaw(s) : g711_pcm2ulaw(s));
            mb->pos = RTP_HEADER_SIZE;
            if (sa_isset(&c->remote, SA_ALL))
                (void)rtp_send(c->rtp, &c->remote, false, !c->markerSent,
                               static_cast<std::uint8_t>(c->pt), c->ts, mb);
            c->markerSent = true;
            mem_deref(mb);
        }
        c->ts += kFrameSamples;
        ++c->framesSent;

        // One frame of what the far end said: from the jitter buffer, the last
        // frame once more for a lost one, then silence.
        std::vector<std::int16_t> frame;
        rtp_header hdr{};
        void* mem = nullptr;
        const int got = jbuf_get(c->jb, &hdr, &mem);
        if ((got == 0 || got == EAGAIN) && mem) {
            auto* payload = static_cast<mbuf*>(mem);
            const std::size_t n = mbuf_get_left(payload);
            const std::uint8_t* b = mbuf_buf(payload);
            frame.reserve(n);
            for (std::size_t i = 0; i < n; ++i)
                frame.push_back(c->alaw ? g711_alaw2pcm(b[i]) : g711_ulaw2pcm(b[i]));
            c->lastFrame = frame;
            c->concealed = 0;
        } else if (!c->lastFrame.empty() && c->concealed++ == 0) {
            frame = c->lastFrame;
            for (auto& s : frame)
                s = static_cast<std::int16_t>(s / 2);
        } else {
            frame.assign(kFrameSamples, 0);
        }
        mem_deref(mem);
        if (c->televPt < 0 && c->dec)
            dtmf_dec_probe(c->dec, frame.data(), frame.size());
        heard.insert(heard.end(), frame.begin(), frame.end());
    }
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        auto it = shared.audio.find(c->id);
        if (it != shared.audio.end()) {
            auto& rx = it->second.rx;
            rx.insert(rx.end(), heard.begin(), heard.end());
            if (rx.size() > kRxHold)
                rx.erase(rx.begin(), rx.end() - static_cast<std::ptrdiff_t>(kRxHold));
        }
    }
    const std::uint64_t next = c->startJiffies + c->framesSent * kFrameMs;
    const std::uint64_t now = tmr_jiffies();
    tmr_start(&c->tick, next > now ? next - now : 1, &Loop::OnTick, c);
}

void SipStack::Loop::OnRtp(const sa* src, const rtp_header* hdr, mbuf* mb, void* arg)
{
    auto* c = static_cast<Call*>(arg);
    c->loop->received(c, src, hdr, mb);
}

void SipStack::Loop::received(Call* c, const sa* src, const rtp_header* hdr, mbuf* mb)
{
    if (!c->mediaRunning)
        return;
    // Symmetric RTP: answer where the far end's packets come from, which a NAT
    // may have changed from what its SDP says.
    if (!c->latched) {
        c->remote = *src;
        c->latched = true;
    } else if (!sa_cmp(src, &c->remote, SA_ALL)) {
        return; // not the far end of this call
    }
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        auto it = shared.audio.find(c->id);
        if (it != shared.audio.end())
            ++it->second.packets;
    }
    if (c->televPt >= 0 && hdr->pt == c->televPt) {
        int event = 0;
        bool end = false;
        if (telev_recv(c->tel, mb, &event, &end) != 0)
            return;
        // One key per event: its packets share a timestamp and repeat.
        if (c->anyEvent && hdr->ts == c->lastEventTs)
            return;
        c->anyEvent = true;
        c->lastEventTs = hdr->ts;
        const char key = KeyOfEventCode(event);
        if (!key)
            return;
        SipEvent e;
        e.kind = SipEvent::Kind::Key;
        e.call = c->id;
        e.key = key;
        tell(std::move(e));
        return;
    }
    if (hdr->pt != c->pt || mbuf_get_left(mb) == 0 || mbuf_get_left(mb) > 1600)
        return;
    mbuf* copy = mbuf_alloc(mbuf_get_left(mb));
    if (!copy)
        return;
    (void)mbuf_write_mem(copy, mbuf_buf(mb), mbuf_get_left(mb));
    copy->pos = 0;
    (void)jbuf_put(c->jb, hdr, copy);
    mem_deref(copy);
}

void SipStack::Loop::OnKeyInAudio(char digit, void* arg)
{
    auto* c = static_cast<Call*>(arg);
    SipEvent e;
    e.kind = SipEvent::Kind::Key;
    e.call = c->id;
    e.key = digit;
    c->loop->tell(std::move(e));
}

// ---- the lines' side ----

SipStack::SipStack(SipConfig config) : m_config(std::move(config)) {}

SipStack::~SipStack()
{
    stop();
}

Result SipStack::start(bool registerAccounts)
{
    if (running())
        return {};
    m_loop = std::make_unique<Loop>(m_shared, m_config);
    m_loop->registerAccounts = registerAccounts;
    std::promise<int> ready;
    std::future<int> started = ready.get_future();
    std::uint16_t bound = 0;
    Loop* loop = m_loop.get();
    m_thread = std::thread([loop, &ready, &bound] {
        int err = libre_init();
        // libre's warnings about what the network sends stay off standard
        // error, where a scanner could otherwise write a line per datagram; its
        // errors are counted with the stray datagrams and said with them.
        dbg_init(DBG_ERR, DBG_NONE);
        dbg_handler_set(&Loop::OnLibreSays, loop);
        if (!err)
            err = loop->setUp(bound);
        if (err) {
            loop->tearDown();
            dbg_handler_set(nullptr, nullptr);
            libre_close();
            ready.set_value(err);
            return;
        }
        ready.set_value(0);
        (void)re_main(nullptr);
        dbg_handler_set(nullptr, nullptr);
        libre_close();
    });
    const int err = started.get();
    if (err) {
        m_thread.join();
        m_loop.reset();
        return Result::failure(QStringLiteral("SIP could not listen on %1:%2: %3")
                                   .arg(m_config.listenHost)
                                   .arg(m_config.listenPort)
                                   .arg(QString::fromLocal8Bit(std::strerror(err))));
    }
    m_boundPort = bound;
    return {};
}

void SipStack::stop()
{
    if (!running())
        return;
    request(Stop, 0);
    m_thread.join();
    m_loop.reset();
}

void SipStack::request(int what, int call, int account, const QString& text)
{
    if (!running() || !m_loop->mq)
        return;
    auto* d = new Loop::RequestData;
    d->call = call;
    d->account = account;
    d->text = Utf8(text);
    if (mqueue_push(m_loop->mq, what, d) != 0)
        delete d;
}

SipStack::Strays SipStack::takeStrays()
{
    std::lock_guard<std::mutex> lock(m_shared.mutex);
    return std::exchange(m_shared.strays, {});
}

std::vector<SipEvent> SipStack::takeEvents()
{
    std::lock_guard<std::mutex> lock(m_shared.mutex);
    std::vector<SipEvent> out(m_shared.events.begin(), m_shared.events.end());
    m_shared.events.clear();
    return out;
}

void SipStack::answer(int call)
{
    request(Answer, call);
}

void SipStack::hangUp(int call, int refusal)
{
    // The refusal travels in the request's account field, unused by a hang-up.
    request(HangUp, call, refusal);
}

int SipStack::dial(int account, const QString& number)
{
    int id = 0;
    {
        std::lock_guard<std::mutex> lock(m_shared.mutex);
        id = m_shared.nextCall++;
    }
    request(Dial, id, account, number);
    return id;
}

void SipStack::play(int call, const std::vector<std::int16_t>& pcm)
{
    std::lock_guard<std::mutex> lock(m_shared.mutex);
    auto it = m_shared.audio.find(call);
    if (it != m_shared.audio.end())
        it->second.tx.insert(it->second.tx.end(), pcm.begin(), pcm.end());
}

void SipStack::sendKeys(int call, const QString& digits, int toneMs)
{
    // The tone's length travels in the request's account field.
    request(Keys, call, toneMs, digits);
}

void SipStack::clearPlayback(int call)
{
    std::lock_guard<std::mutex> lock(m_shared.mutex);
    auto it = m_shared.audio.find(call);
    if (it != m_shared.audio.end()) {
        it->second.played += static_cast<std::int64_t>(it->second.tx.size());
        it->second.tx.clear();
    }
}

std::int64_t SipStack::playedSamples(int call)
{
    std::lock_guard<std::mutex> lock(m_shared.mutex);
    auto it = m_shared.audio.find(call);
    return it == m_shared.audio.end() ? -1 : it->second.played;
}

void SipStack::takeHeard(int call, std::vector<std::int16_t>& out)
{
    std::lock_guard<std::mutex> lock(m_shared.mutex);
    auto it = m_shared.audio.find(call);
    if (it == m_shared.audio.end())
        return;
    out.insert(out.end(), it->second.rx.begin(), it->second.rx.end());
    it->second.rx.clear();
}

std::uint64_t SipStack::packetsHeard(int call)
{
    std::lock_guard<std::mutex> lock(m_shared.mutex);
    auto it = m_shared.audio.find(call);
    return it == m_shared.audio.end() ? 0 : it->second.packets;
}
