// The delay a bridged call of an exchange line adds between its two legs, and
// how soon the provider's INVITE reaches the house's phone. Both far ends are
// written by hand on 127.0.0.1 (a provider's caller and a phone of the house,
// each a SIP socket and an RTP socket of its own), so nothing but the program
// stands between them: each sends a frame every 20 ms, silence but for a loud
// frame every 500 ms, and the other end notes when that frame comes out of the
// program. What is measured is the whole of the program's part, its jitter
// buffers and 20 ms clocks included; a direct call on loopback adds nothing.
//   caller_to_phone_ms         mean delay of the caller's loud frames to the
//                              phone, one way, from 1 s to 6.2 s of the call
//                              (11 frames); goal under 60
//   caller_to_phone_worst_ms   the longest of them
//   caller_to_phone_after_stall_ms  the mean from 11 s on, after the caller's
//                              packets stopped for 100 ms and came all at once
//                              at 6.3 s: back to the figure before once the
//                              jitter buffer has let go of what that left in it
//   phone_to_caller_ms, phone_to_caller_worst_ms   the other way, 1 s to 14 s
//   invite_to_phone_invite_ms  the provider's INVITE sent to the phone's INVITE
//                              received (screening, the journal, the fork); goal
//                              under 20
// The far ends start sending at the answer, as the program's 20 ms clock of
// the call starts, so their packets arrive just after its ticks and wait
// nearly a whole tick: the least favourable phase. At another phase a frame
// comes out up to 20 ms sooner.
#include "telephony/sip/SipDigest.h"
#include "tests/support/FreePort.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/RawSip.h"
#include "tests/support/TempHome.h"

#include <QRegularExpression>
#include <algorithm>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kFrameBytes = 160;  // 20 ms of mu-law
constexpr int kBurstEvery = 25;   // frames: a loud frame each 500 ms
constexpr int kSettleFrames = 50; // the first second: the jitter buffers fill
// The caller's packets stop for 100 ms at 6.2 s and then come all at once, as
// a network's spell of jitter would bring them; its later loud frames, from
// 11 s on, tell whether the delay came back (the jitter buffer lets go of
// what it held unused through a whole window of 2 s: by 10 s here).
constexpr int kStallFrame = 310;
constexpr int kStallFrames = 5;
constexpr int kAfterStallFrame = 550;
constexpr int kCallFrames = 50 * 14;

double MsSince(SteadyClock::time_point from, SteadyClock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// An RTP socket of one far end, sending to where the program's SDP says.
class RtpEnd {
public:
    RtpEnd()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        (void)::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        socklen_t len = sizeof(a);
        (void)::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
    }
    ~RtpEnd() { ::close(m_fd); }
    RtpEnd(const RtpEnd&) = delete;
    RtpEnd& operator=(const RtpEnd&) = delete;

    std::uint16_t port() const { return m_port; }
    int fd() const { return m_fd; }
    std::uint16_t to = 0;

    // A frame of silence, or of a loud 1 kHz square wave.
    void send(bool loud)
    {
        unsigned char packet[12 + kFrameBytes] = {0x80, 0x00};
        packet[2] = static_cast<unsigned char>(m_seq >> 8);
        packet[3] = static_cast<unsigned char>(m_seq);
        for (int i = 0; i < 4; ++i) {
            packet[4 + i] = static_cast<unsigned char>(m_ts >> (24 - 8 * i));
            packet[8 + i] = static_cast<unsigned char>((0x5EED0000u + m_port) >> (24 - 8 * i));
        }
        for (int i = 0; i < kFrameBytes; ++i)
            packet[12 + i] = !loud ? 0xFF : (i / 4) % 2 ? 0x00 : 0x80;
        ++m_seq;
        m_ts += kFrameBytes;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(to);
        (void)::sendto(m_fd, packet, sizeof(packet), 0, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    }

    // Whether the next datagram waiting holds the loud frame (most of its
    // samples in mu-law's top two segments); nullopt when none waits.
    std::optional<bool> receive()
    {
        unsigned char buf[2048];
        const ssize_t n = ::recv(m_fd, buf, sizeof(buf), MSG_DONTWAIT);
        if (n <= 12)
            return std::nullopt;
        int loud = 0;
        for (ssize_t i = 12; i < n; ++i)
            loud += ((~buf[i]) & 0x70) >= 0x60;
        return loud > (n - 12) / 2;
    }

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
    std::uint16_t m_seq = 1;
    std::uint32_t m_ts = 0;
};

QByteArray Sdp(std::uint16_t rtpPort)
{
    return "v=0\no=far 1 1 IN IP4 127.0.0.1\ns=-\nc=IN IP4 127.0.0.1\nt=0 0\n"
           "m=audio " +
           QByteArray::number(rtpPort) + " RTP/AVP 0\na=rtpmap:0 PCMU/8000\n";
}

std::uint16_t SdpAudioPort(const QByteArray& message)
{
    const QRegularExpression re(QStringLiteral("m=audio (\\d+)"));
    return static_cast<std::uint16_t>(re.match(QString::fromLatin1(message)).captured(1).toUInt());
}

// The phone of the house: registers with its password, answers at once.
struct HandPhone {
    RawSip sip;
    RtpEnd rtp;

    QByteArray registerOnce(std::uint16_t to, int cseq, const QByteArray& extra)
    {
        const QByteArray n = QByteArray::number(cseq);
        sip.send(to, "REGISTER sip:127.0.0.1 SIP/2.0\n"
                     "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bKreg" +
                         n +
                         "\nFrom: <sip:201@127.0.0.1>;tag=ft\nTo: <sip:201@127.0.0.1>\n"
                         "Call-ID: reg-{lport}\nCSeq: " +
                         n +
                         " REGISTER\nMax-Forwards: 70\n"
                         "Contact: <sip:201@127.0.0.1:{lport}>\nExpires: 600\n" +
                         extra + "Content-Length: 0\n\n");
        return sip.receive(2000);
    }

    bool registerAt(std::uint16_t to, const QByteArray& password)
    {
        const QByteArray challenge = registerOnce(to, 1, {});
        const QRegularExpression nonceRe(QStringLiteral("nonce=\"([^\"]+)\""));
        const QByteArray nonce =
            nonceRe.match(QString::fromLatin1(SipHeader(challenge, "WWW-Authenticate")))
                .captured(1)
                .toLatin1();
        DigestCredentials c{"201", "parlowin", nonce,      "sip:127.0.0.1", {},
                            {},    "c0ffee",   "00000001", "auth",          {}};
        c.response = DigestResponse(c, "REGISTER", password);
        return registerOnce(to, 2,
                            "Authorization: Digest username=\"201\", realm=\"parlowin\", "
                            "nonce=\"" +
                                nonce + "\", uri=\"sip:127.0.0.1\", response=\"" + c.response +
                                "\", cnonce=\"c0ffee\", nc=00000001, qop=auth, algorithm=MD5\n")
            .startsWith("SIP/2.0 200");
    }

    // The 200 to the program's INVITE, its headers echoed.
    void answer(std::uint16_t to, const QByteArray& invite)
    {
        QByteArray reply = "SIP/2.0 200 OK\n";
        for (const QByteArray& name :
             {QByteArray("Via"), QByteArray("From"), QByteArray("Call-ID"), QByteArray("CSeq")})
            reply += name + ": " + SipHeader(invite, name) + "\n";
        reply += "To: " + SipHeader(invite, "To") +
                 ";tag=phone\nContact: <sip:201@127.0.0.1:{lport}>\n"
                 "Content-Type: application/sdp\nContent-Length: {len}\n\n" +
                 Sdp(rtp.port());
        sip.send(to, reply);
    }
};

// The provider's side of the call: an INVITE to the line's account, then the ACK.
struct HandCaller {
    RawSip sip;
    RtpEnd rtp;

    void invite(std::uint16_t to)
    {
        sip.send(to, "INVITE sip:alice@127.0.0.1 SIP/2.0\n"
                     "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bKinv\n"
                     "From: <sip:5551234@127.0.0.1>;tag=caller\nTo: <sip:alice@127.0.0.1>\n"
                     "Call-ID: delay-call\nCSeq: 1 INVITE\n"
                     "Contact: <sip:5551234@127.0.0.1:{lport}>\nMax-Forwards: 70\n"
                     "Content-Type: application/sdp\nContent-Length: {len}\n\n" +
                         Sdp(rtp.port()));
    }

    void ack(std::uint16_t to, const QByteArray& ok)
    {
        sip.send(to, "ACK sip:alice@127.0.0.1 SIP/2.0\n"
                     "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bKack\n"
                     "From: <sip:5551234@127.0.0.1>;tag=caller\nTo: " +
                         SipHeader(ok, "To") +
                         "\nCall-ID: delay-call\nCSeq: 1 ACK\nMax-Forwards: 70\n"
                         "Content-Length: 0\n\n");
    }

    void bye(std::uint16_t to, const QByteArray& ok)
    {
        sip.send(to, "BYE sip:alice@127.0.0.1 SIP/2.0\n"
                     "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bKbye\n"
                     "From: <sip:5551234@127.0.0.1>;tag=caller\nTo: " +
                         SipHeader(ok, "To") +
                         "\nCall-ID: delay-call\nCSeq: 2 BYE\nMax-Forwards: 70\n"
                         "Content-Length: 0\n\n");
    }
};

// The delays of one direction: from each loud frame sent to its arrival, by
// the frame it was sent as.
struct Delays {
    std::vector<std::pair<int, double>> ms;
    SteadyClock::time_point sentAt{};
    int sentFrame = 0;
    bool pending = false;

    void sent(int frame, SteadyClock::time_point at)
    {
        sentFrame = frame;
        sentAt = at;
        pending = true;
    }
    void arrived(bool loud, SteadyClock::time_point at)
    {
        if (loud && pending) {
            ms.emplace_back(sentFrame, MsSince(sentAt, at));
            pending = false;
        }
    }
    // Of the frames sent from `from` up to `to`.
    std::vector<double> between(int from, int to) const
    {
        std::vector<double> out;
        for (const auto& [frame, d] : ms)
            if (frame >= from && frame < to)
                out.push_back(d);
        return out;
    }
};

double Mean(const std::vector<double>& ms)
{
    double sum = 0;
    for (double d : ms)
        sum += d;
    return ms.empty() ? 0 : sum / double(ms.size());
}

double Worst(const std::vector<double>& ms)
{
    return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
}

void BM_ExchangeBridgeDelay(benchmark::State& state)
{
    TestApplication app;
    for (auto _ : state) {
        TempHome home;
        const std::uint16_t listen = FreeUdpPort();
        ProgramRun run(home, QStringLiteral(PARLOWIN_EXE));
        run.writeSettings("[Config]\nLanguage=0\nLine=1\nLine0=1\nTime=195\nRings=9\nSaveFile=" +
                          home.data().toUtf8() +
                          "/waveFiles/\n[Sip]\nListen=127.0.0.1:" + QByteArray::number(listen) +
                          "\nAccount0=sip:alice@127.0.0.1\nExchange0=1\n"
                          "[SipPhones]\nUser0=201\nPassword0=pw-201\nLine0=0\nName0=Kitchen\n");
        if (!run.start({})) {
            state.SkipWithError("parlowin did not start");
            return;
        }
        if (!run.waitFor([&] { return run.journal().join(u'\n').contains("is ready"); }, 20000)) {
            state.SkipWithError("the line did not open");
            return;
        }
        HandPhone phone;
        HandCaller caller;
        if (!phone.registerAt(listen, "pw-201")) {
            state.SkipWithError("the phone did not register");
            return;
        }
        const auto dialled = SteadyClock::now();
        caller.invite(listen);
        const QByteArray invite = phone.sip.receiveMatching("INVITE", 5000);
        const auto rung = SteadyClock::now();
        if (invite.isEmpty()) {
            state.SkipWithError("the phone was not rung");
            return;
        }
        phone.rtp.to = SdpAudioPort(invite);
        phone.answer(listen, invite);
        const QByteArray ok = caller.sip.receiveMatching("200 OK", 5000);
        if (ok.isEmpty() || !SipHeader(ok, "CSeq").contains("INVITE")) {
            state.SkipWithError("the caller's call was not answered");
            return;
        }
        caller.ack(listen, ok);
        caller.rtp.to = SdpAudioPort(ok);

        // The caller's loud frames fall half way between the phone's.
        Delays toPhone, toCaller;
        const auto start = SteadyClock::now();
        for (int frame = 0; frame < kCallFrames; ++frame) {
            const auto due = start + std::chrono::milliseconds(20 * frame);
            for (auto now = SteadyClock::now(); now < due; now = SteadyClock::now()) {
                pollfd p[2] = {{caller.rtp.fd(), POLLIN, 0}, {phone.rtp.fd(), POLLIN, 0}};
                const int wait = static_cast<int>(
                    std::chrono::ceil<std::chrono::milliseconds>(due - now).count());
                if (::poll(p, 2, wait) <= 0)
                    continue;
                const auto at = SteadyClock::now();
                while (const auto loud = phone.rtp.receive())
                    toPhone.arrived(*loud, at);
                while (const auto loud = caller.rtp.receive())
                    toCaller.arrived(*loud, at);
            }
            const bool measured = frame >= kSettleFrames;
            const bool callerLoud = measured && frame % kBurstEvery == 0;
            const bool phoneLoud = measured && frame % kBurstEvery == kBurstEvery / 2;
            const auto at = SteadyClock::now();
            if (frame < kStallFrame || frame >= kStallFrame + kStallFrames) {
                const int owed = frame == kStallFrame + kStallFrames ? kStallFrames : 0;
                for (int i = 0; i < owed; ++i)
                    caller.rtp.send(false);
                caller.rtp.send(callerLoud);
            }
            phone.rtp.send(phoneLoud);
            if (callerLoud)
                toPhone.sent(frame, at);
            if (phoneLoud)
                toCaller.sent(frame, at);
        }
        caller.bye(listen, ok);
        const std::size_t bursts = (kCallFrames - kSettleFrames) / kBurstEvery;
        if (toPhone.ms.size() + 1 < bursts || toCaller.ms.size() + 1 < bursts) {
            state.SkipWithError("loud frames were lost in the bridge");
            return;
        }
        state.counters["invite_to_phone_invite_ms"] = MsSince(dialled, rung);
        const std::vector<double> before = toPhone.between(0, kStallFrame);
        const std::vector<double> after = toPhone.between(kAfterStallFrame, kCallFrames);
        const std::vector<double> back = toCaller.between(0, kCallFrames);
        state.counters["caller_to_phone_ms"] = Mean(before);
        state.counters["caller_to_phone_worst_ms"] = Worst(before);
        state.counters["caller_to_phone_after_stall_ms"] = Mean(after);
        state.counters["phone_to_caller_ms"] = Mean(back);
        state.counters["phone_to_caller_worst_ms"] = Worst(back);
        run.terminate();
        (void)run.waitForExit(10000);
    }
}

} // namespace

BENCHMARK(BM_ExchangeBridgeDelay)->Iterations(1)->Unit(benchmark::kSecond);
