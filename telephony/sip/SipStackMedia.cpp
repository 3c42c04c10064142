// A call's media on the SIP stack's thread: RTP in through the jitter
// buffer, out each 20 ms from what the lines queued, keys as telephone events
// or heard in the audio.

#include "telephony/sip/SipCallerId.h"
#include "telephony/sip/SipSdp.h"
#include "telephony/sip/SipStackLoop.h"

#include <algorithm>

namespace {

constexpr int kFrameSamples = SipCall::kFrameSamples;
constexpr std::uint64_t kFrameMs = SipCall::kFrameMs;
// Audio held for the lines when they fetch none (a stalled window): 2 s.
constexpr std::size_t kRxHold = 16000;
// What one leg of a bridge holds of the other's audio before the oldest goes:
// the two legs' clocks drift, and the delay between them stays under 60 ms.
constexpr std::size_t kBridgeHold = 3 * kFrameSamples;

std::int16_t Mixed(std::int16_t a, std::int16_t b)
{
    return static_cast<std::int16_t>(std::clamp(a + b, -32768, 32767));
}

} // namespace

void SipStack::Loop::queueKeys(Call* c, const std::string& digits, int toneMs)
{
    if (c->televPt < 0 || !c->tel)
        return;
    const std::uint64_t frames =
        static_cast<std::uint64_t>(std::max<int>(1, toneMs / static_cast<int>(kFrameMs)));
    std::uint64_t at = c->framesSent;
    for (char digit : digits) {
        Call::Key k;
        k.code = telev_digit2code(digit);
        if (k.code < 0)
            continue;
        k.startFrame = at;
        k.endFrame = at + frames;
        c->keys.push_back(k);
        at += 2 * frames;
    }
}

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

void SipStack::Loop::mediaChanged(Call* c)
{
    const SipMediaChoice choice = ChooseSipMedia(c->media);
    if (choice.pt >= 0) {
        c->pt = choice.pt;
        c->alaw = choice.alaw;
    }
    c->televPt = choice.televPt;
    // A held leg's address is none (0.0.0.0): nothing is sent to it until it
    // is resumed; its packets are latched again wherever they come from.
    c->remote = *sdp_media_raddr(c->media);
    c->latched = false;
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

// One frame of what the far end said: from the jitter buffer, the last frame
// once more for a lost one, then silence. A bridged leg hands it to the other
// leg, whose next frame out carries it.
std::vector<std::int16_t> SipStack::Loop::takeHeard(Call* c, Call* other)
{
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
    keepJitterShort(c, got == 0 && mem);
    if (other) {
        auto& to = other->fromBridge;
        to.insert(to.end(), frame.begin(), frame.end());
        if (to.size() > kBridgeHold)
            to.erase(to.begin(), to.end() - static_cast<std::ptrdiff_t>(kBridgeHold));
    } else if (c->televPt < 0 && c->dec) {
        dtmf_dec_probe(c->dec, frame.data(), frame.size());
    }
    return frame;
}

// What a spell of late packets left in the jitter buffer beyond its need
// goes unplayed (JitterDepth.h), so the call's delay comes back.
void SipStack::Loop::keepJitterShort(Call* c, bool got)
{
    for (int shed = c->jitter.tick(got); shed > 0; --shed) {
        rtp_header hdr{};
        void* mem = nullptr;
        const int err = jbuf_get(c->jb, &hdr, &mem);
        mem_deref(mem);
        if (err != 0)
            return;
        c->jitter.dropped();
    }
}

// The next frame out: what the lines queued, what the bridged leg heard over
// it, or a key being sent in its place.
std::vector<std::int16_t> SipStack::Loop::sendFrame(Call* c, bool bridged)
{
    std::vector<std::int16_t> out(kFrameSamples, 0);
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        auto it = shared.audio.find(c->id);
        if (it != shared.audio.end()) {
            auto& tx = it->second.tx;
            const std::size_t n = std::min<std::size_t>(tx.size(), kFrameSamples);
            std::copy_n(tx.begin(), n, out.begin());
            tx.erase(tx.begin(), tx.begin() + static_cast<std::ptrdiff_t>(n));
            it->second.played += static_cast<std::int64_t>(n);
        }
    }
    if (bridged) {
        const std::size_t n = std::min<std::size_t>(c->fromBridge.size(), kFrameSamples);
        for (std::size_t i = 0; i < n; ++i)
            out[i] = Mixed(out[i], c->fromBridge[i]);
        c->fromBridge.erase(c->fromBridge.begin(),
                            c->fromBridge.begin() + static_cast<std::ptrdiff_t>(n));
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
    return out;
}

void SipStack::Loop::keepHeard(Call* c, std::vector<std::int16_t>& frame,
                               const std::vector<std::int16_t>& out, bool bridged,
                               std::vector<std::int16_t>& heard)
{
    if (c->houseLeg)
        return;  // a phone's leg: the provider's leg records both
    if (bridged) // both parties in the recording
        for (std::size_t i = 0; i < frame.size() && i < kFrameSamples; ++i)
            frame[i] = Mixed(frame[i], out[i]);
    heard.insert(heard.end(), frame.begin(), frame.end());
}

void SipStack::Loop::handHeard(Call* c, const std::vector<std::int16_t>& heard)
{
    if (heard.empty())
        return;
    std::lock_guard<std::mutex> lock(shared.mutex);
    auto it = shared.audio.find(c->id);
    if (it != shared.audio.end()) {
        auto& rx = it->second.rx;
        rx.insert(rx.end(), heard.begin(), heard.end());
        if (rx.size() > kRxHold)
            rx.erase(rx.begin(), rx.end() - static_cast<std::ptrdiff_t>(kRxHold));
    }
}

void SipStack::Loop::tickMedia(Call* c)
{
    Call* other = c->bridge != 0 ? callOf(c->bridge) : nullptr;
    // Both legs of a bridge go by the clock of the one made first: each frame
    // out on either leg then carries what the other leg's far end said in the
    // same tick, not one tick later.
    const bool together = other && other->mediaRunning;
    if (together && other->id < c->id) {
        // Due with the other leg's next tick, so both take one wake-up.
        const std::uint64_t now = tmr_jiffies();
        c->startJiffies = now - c->framesSent * kFrameMs;
        std::uint64_t next = other->startJiffies + other->framesSent * kFrameMs;
        while (next <= now)
            next += kFrameMs;
        tmr_start(&c->tick, next - now, &Loop::OnTick, c);
        return;
    }
    // Frames are due by the time since the start, not by the timer's count: a
    // late tick sends what it owes, so the far end hears the greeting at its pace.
    const std::uint64_t due = (tmr_jiffies() - c->startJiffies) / kFrameMs + 1;
    std::vector<std::int16_t> heard, otherHeard;
    while (c->framesSent < due) {
        std::vector<std::int16_t> frame = takeHeard(c, other);
        if (together) {
            std::vector<std::int16_t> otherFrame = takeHeard(other, c);
            const std::vector<std::int16_t> out = sendFrame(c, true);
            const std::vector<std::int16_t> otherOut = sendFrame(other, true);
            keepHeard(c, frame, out, true, heard);
            keepHeard(other, otherFrame, otherOut, true, otherHeard);
        } else {
            const std::vector<std::int16_t> out = sendFrame(c, other != nullptr);
            keepHeard(c, frame, out, other != nullptr, heard);
        }
    }
    handHeard(c, heard);
    if (together)
        handHeard(other, otherHeard);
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
        if (c->bridge != 0) {
            relayKey(c, key);
            return;
        }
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
    if (jbuf_put(c->jb, hdr, copy) == 0)
        c->jitter.put();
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
