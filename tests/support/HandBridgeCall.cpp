/*
 * Plays both far ends of one call by hand and measures how long sound takes through the program.
 * connect() registers the phone, places the caller's call, answers it and takes from each side's
 * SDP the port its RTP goes to. talk() then sends frames on a 20 ms beat from one thread, reads
 * both sockets between beats and pairs each loud frame heard with the one sent last in that
 * direction. hangUp() ends the dialog with the To header kept from connect(), so the calls must
 * come in that order.
 */
#include "tests/support/HandBridgeCall.h"
#include "tests/support/FreePort.h"

#include "telephony/sip/SipDigest.h"

#include <QRegularExpression>
#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using SteadyClock = HandBridgeCall::SteadyClock;

// 8000 samples a second at one byte each make 160 in 20 ms, so this is also the step of the RTP
// timestamp.
constexpr int kFrameBytes = 160; // 20 ms of mu-law

double MsSince(SteadyClock::time_point from, SteadyClock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

QByteArray Sdp(std::uint16_t rtpPort)
{
    return "v=0\no=far 1 1 IN IP4 127.0.0.1\ns=-\nc=IN IP4 127.0.0.1\nt=0 0\n"
           "m=audio " +
           QByteArray::number(rtpPort) + " RTP/AVP 0\na=rtpmap:0 PCMU/8000\n";
}

std::uint16_t SdpAudioPort(const QByteArray& message)
{
    // Gives 0 when the message has no audio line, as an empty capture converts to 0; "m=audio
    // 40000 RTP/AVP 0" gives 40000.
    const QRegularExpression re(QStringLiteral("m=audio (\\d+)"));
    return static_cast<std::uint16_t>(re.match(QString::fromLatin1(message)).captured(1).toUInt());
}

// Loud frames sent and not yet heard, by the frame they were sent as.
struct Pending {
    SteadyClock::time_point at{};
    int frame = 0;
    bool waiting = false;

    void arrived(bool loud, SteadyClock::time_point now, HandBridgeCall::Delays& into)
    {
        // Only the first loud frame after a send counts: a burst that comes out spread over two
        // frames gives one delay. A new send overwrites one still waiting, so a lost frame leaves
        // no entry, and a delay longer than the burst spacing would be counted against the next
        // burst.
        if (loud && waiting) {
            into.ms.emplace_back(frame, MsSince(at, now));
            waiting = false;
        }
    }
};

} // namespace

class HandBridgeCall::RtpEnd {
public:
    RtpEnd() { m_fd = BindLoopbackUdp(m_port); }
    ~RtpEnd() { ::close(m_fd); }
    RtpEnd(const RtpEnd&) = delete;
    RtpEnd& operator=(const RtpEnd&) = delete;

    std::uint16_t port() const { return m_port; }
    int fd() const { return m_fd; }
    std::uint16_t to = 0;

    // A frame of silence, or of a loud 1 kHz square wave.
    void send(bool loud)
    {
        // RTP version 2 with payload type 0, the PCMU that Sdp() offers. Sequence number,
        // timestamp and source id follow in network byte order; the port in the source id keeps
        // the two ends apart.
        unsigned char packet[12 + kFrameBytes] = {0x80, 0x00};
        packet[2] = static_cast<unsigned char>(m_seq >> 8);
        packet[3] = static_cast<unsigned char>(m_seq);
        for (int i = 0; i < 4; ++i) {
            packet[4 + i] = static_cast<unsigned char>(m_ts >> (24 - 8 * i));
            packet[8 + i] = static_cast<unsigned char>((0x5EED0000u + m_port) >> (24 - 8 * i));
        }
        // Four samples of each sign make a period of 8, which is 1 kHz at 8000 a second. 0x80 and
        // 0x00 are mu-law's positive and negative peaks, 0xFF is its zero.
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

    // Whether the next datagram waiting holds a loud frame (most of its
    // samples in mu-law's top two segments); -1 when none waits.
    int receive()
    {
        unsigned char buf[2048];
        const ssize_t n = ::recv(m_fd, buf, sizeof(buf), MSG_DONTWAIT);
        // Covers recv's own -1 as well as a datagram with nothing after the 12-byte RTP header;
        // either ends the caller's reading loop.
        if (n <= 12)
            return -1;
        int loud = 0;
        for (ssize_t i = 12; i < n; ++i)
            loud += ((~buf[i]) & 0x70) >= 0x60;
        return loud > (n - 12) / 2 ? 1 : 0;
    }

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
    std::uint16_t m_seq = 1;
    std::uint32_t m_ts = 0;
};

HandBridgeCall::HandBridgeCall()
    : m_phoneRtp(std::make_unique<RtpEnd>()), m_callerRtp(std::make_unique<RtpEnd>())
{
}

// Defined here, where RtpEnd is a complete type, because the unique_ptr members must be able to
// delete it.
HandBridgeCall::~HandBridgeCall() = default;

QString HandBridgeCall::connect(std::uint16_t port, const QByteArray& user,
                                const QByteArray& password)
{
    m_port = port;
    const auto registerOnce = [&](int cseq, const QByteArray& extra) {
        const QByteArray n = QByteArray::number(cseq);
        m_phoneSip.send(
            port, "REGISTER sip:127.0.0.1 SIP/2.0\n"
                  "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bKreg" +
                      n + "\nFrom: <sip:" + user + "@127.0.0.1>;tag=ft\nTo: <sip:" + user +
                      "@127.0.0.1>\nCall-ID: reg-{lport}\nCSeq: " + n +
                      " REGISTER\nMax-Forwards: 70\nContact: <sip:" + user +
                      "@127.0.0.1:{lport}>\nExpires: 600\n" + extra + "Content-Length: 0\n\n");
        return m_phoneSip.receive(2000);
    };
    // The first try goes without credentials, only to fetch a nonce. Its reply is not checked: the
    // second reply's status alone decides whether the phone registered.
    const QByteArray challenge = registerOnce(1, {});
    const QRegularExpression nonceRe(QStringLiteral("nonce=\"([^\"]+)\""));
    const QByteArray nonce =
        nonceRe.match(QString::fromLatin1(SipHeader(challenge, "WWW-Authenticate")))
            .captured(1)
            .toLatin1();
    // The realm is written out here and in the header below, not read from the challenge, so both
    // must match the one the program uses.
    DigestCredentials c{user, "parlowin", nonce,      "sip:127.0.0.1", {},
                        {},   "c0ffee",   "00000001", "auth",          {}};
    c.response = DigestResponse(c, "REGISTER", password);
    const QByteArray bound = registerOnce(
        2, "Authorization: Digest username=\"" + user + "\", realm=\"parlowin\", nonce=\"" + nonce +
               "\", uri=\"sip:127.0.0.1\", response=\"" + c.response +
               "\", cnonce=\"c0ffee\", nc=00000001, qop=auth, algorithm=MD5\n");
    if (!bound.startsWith("SIP/2.0 200"))
        return QStringLiteral("the phone did not register: ") + QString::fromLatin1(bound);

    const auto dialled = SteadyClock::now();
    m_callerSip.send(port, "INVITE sip:alice@127.0.0.1 SIP/2.0\n"
                           "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bKinv\n"
                           "From: <sip:5551234@127.0.0.1>;tag=caller\nTo: <sip:alice@127.0.0.1>\n"
                           "Call-ID: bridge-call\nCSeq: 1 INVITE\n"
                           "Contact: <sip:5551234@127.0.0.1:{lport}>\nMax-Forwards: 70\n"
                           "Content-Type: application/sdp\nContent-Length: {len}\n\n" +
                               Sdp(m_callerRtp->port()));
    const QByteArray invite = m_phoneSip.receiveMatching("INVITE", 5000);
    // Set before the check, so after a failure it holds the time spent waiting.
    m_inviteToPhoneMs = MsSince(dialled, SteadyClock::now());
    if (invite.isEmpty())
        return QStringLiteral("the phone was not rung");
    m_phoneRtp->to = SdpAudioPort(invite);
    QByteArray reply = "SIP/2.0 200 OK\n";
    // A SIP answer must repeat these headers for the program to match it to its INVITE; the tag
    // added to To completes the dialog.
    for (const char* name : {"Via", "From", "Call-ID", "CSeq"})
        reply += QByteArray(name) + ": " + SipHeader(invite, name) + "\n";
    reply += "To: " + SipHeader(invite, "To") + ";tag=phone\nContact: <sip:" + user +
             "@127.0.0.1:{lport}>\nContent-Type: application/sdp\nContent-Length: {len}\n\n" +
             Sdp(m_phoneRtp->port());
    m_phoneSip.send(port, reply);
    m_ok = m_callerSip.receiveMatching("200 OK", 5000);
    // The CSeq tells the answer to the INVITE from a 200 to some other request.
    if (m_ok.isEmpty() || !SipHeader(m_ok, "CSeq").contains("INVITE"))
        return QStringLiteral("the caller's call was not answered");
    m_callerSip.send(port, "ACK sip:alice@127.0.0.1 SIP/2.0\n"
                           "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bKack\n"
                           "From: <sip:5551234@127.0.0.1>;tag=caller\nTo: " +
                               SipHeader(m_ok, "To") +
                               "\nCall-ID: bridge-call\nCSeq: 1 ACK\nMax-Forwards: 70\n"
                               "Content-Length: 0\n\n");
    m_callerRtp->to = SdpAudioPort(m_ok);
    return {};
}

void HandBridgeCall::talk(const Plan& plan)
{
    Pending toPhone, toCaller;
    const auto start = SteadyClock::now();
    for (int frame = 0; frame < plan.frames; ++frame) {
        // Counted from the start and not from the last frame, so a late beat does not push back
        // those after it; frame 50 is due at 1000 ms.
        const auto due = start + std::chrono::milliseconds(20 * frame);
        for (auto now = SteadyClock::now(); now < due; now = SteadyClock::now()) {
            pollfd p[2] = {{m_callerRtp->fd(), POLLIN, 0}, {m_phoneRtp->fd(), POLLIN, 0}};
            // Rounded up, since a remainder under a millisecond would otherwise become 0 and make
            // poll spin until the beat.
            const int wait =
                static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(due - now).count());
            if (::poll(p, 2, wait) <= 0)
                continue;
            const auto at = SteadyClock::now();
            for (int loud = m_phoneRtp->receive(); loud >= 0; loud = m_phoneRtp->receive())
                toPhone.arrived(loud == 1, at, m_toPhone);
            for (int loud = m_callerRtp->receive(); loud >= 0; loud = m_callerRtp->receive())
                toCaller.arrived(loud == 1, at, m_toCaller);
        }
        // With the default plan the caller is loud at frames 50, 75, 100 and the phone at 62, 87,
        // 112. The last loud frames are 675 and 687 of 700, which leaves the latter 240 ms to be
        // heard, as nothing is read after the last beat.
        const bool measured = frame >= plan.settleFrames;
        const bool callerLoud = measured && frame % plan.burstEvery == 0;
        const bool phoneLoud = measured && frame % plan.burstEvery == plan.burstEvery / 2;
        const bool stalled =
            plan.stallAt >= 0 && frame >= plan.stallAt && frame < plan.stallAt + plan.stallFrames;
        const auto at = SteadyClock::now();
        if (!stalled) {
            // With stallAt 100 and stallFrames 10, frames 100 to 109 send nothing and frame 110
            // sends eleven packets. Sequence numbers move on only in send(), so the receiver sees
            // late packets, not lost ones. The held frames go out silent, and a loud frame due
            // within the stall is not measured.
            if (plan.stallAt >= 0 && frame == plan.stallAt + plan.stallFrames)
                for (int i = 0; i < plan.stallFrames; ++i)
                    m_callerRtp->send(false);
            m_callerRtp->send(callerLoud);
        }
        m_phoneRtp->send(phoneLoud);
        if (callerLoud && !stalled)
            toPhone = {at, frame, true};
        if (phoneLoud)
            toCaller = {at, frame, true};
    }
}

void HandBridgeCall::hangUp()
{
    // Needs a connect() that succeeded: the To header of the kept answer carries the tag that
    // names the dialog. The reply is not awaited.
    m_callerSip.send(m_port, "BYE sip:alice@127.0.0.1 SIP/2.0\n"
                             "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bKbye\n"
                             "From: <sip:5551234@127.0.0.1>;tag=caller\nTo: " +
                                 SipHeader(m_ok, "To") +
                                 "\nCall-ID: bridge-call\nCSeq: 2 BYE\nMax-Forwards: 70\n"
                                 "Content-Length: 0\n\n");
}

std::vector<double> HandBridgeCall::Delays::between(int from, int to) const
{
    std::vector<double> out;
    for (const auto& [frame, d] : ms)
        if (frame >= from && frame < to)
            out.push_back(d);
    return out;
}

double HandBridgeCall::Mean(const std::vector<double>& ms)
{
    double sum = 0;
    for (double d : ms)
        sum += d;
    // 0 also stands for no delays at all, so a test should check that there were some.
    return ms.empty() ? 0 : sum / double(ms.size());
}

double HandBridgeCall::Worst(const std::vector<double>& ms)
{
    return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
}
