/*
 * Brings up one SipLines on the loopback with the fake clock and opens it through the line calls a
 * program would make. Line events and statuses are only appended to events and statuses; a test
 * sends requests with invite(), lets both kinds of time pass with pumpUntil() and then looks at
 * what was recorded. A failed step of the setup is reported to gtest, but the constructor goes on.
 */
#include "tests/support/SipLineFixture.h"

#include "base/TelephonyService.h"

#include <QElapsedTimer>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace tapi;

// invite() takes telephone events out by the exact texts " 0 101" and the rtpmap line for 101, so
// a change here has to be made there too.
const QByteArray kFarEndSdp = "v=0\n"
                              "o=far 1 1 IN IP4 127.0.0.1\n"
                              "s=-\n"
                              "c=IN IP4 127.0.0.1\n"
                              "t=0 0\n"
                              "m=audio {rtp} RTP/AVP 0 101\n"
                              "a=rtpmap:0 PCMU/8000\n"
                              "a=rtpmap:101 telephone-event/8000\n";

SipLineFixture::SipLineFixture(QByteArray account, bool opened, PhoneDirectory* phones,
                               const std::function<void(SipConfig&)>& adjust)
{
    account.replace("{far}", QByteArray::number(far.port()));
    SipConfig config = SipConfigFromSettings(
        ParseSettingsFile("[Sip]\nListen=127.0.0.1:0\nAccount0=" + account + "\n"));
    if (adjust)
        adjust(config);
    lines = std::make_unique<SipLines>(clock, config);
    lines->setPhoneDirectory(phones);
    // Set before start(), so that a status reported while starting is recorded too.
    lines->onStatus = [this](int text, int, const QString& detail) {
        statuses.emplace_back(text, detail);
    };
    const Result started = lines->start();
    EXPECT_TRUE(started.ok()) << started.error().toStdString();
    std::uint32_t count = 0;
    EXPECT_EQ(lines->lineInitialize(
                  [this](std::uint32_t d, std::uint32_t m, std::uint32_t, std::uint32_t p1,
                         std::uint32_t p2, std::uint32_t p3) {
                      events.push_back({d, m, p1, p2, p3});
                  },
                  "test", app, count),
              0);
    EXPECT_EQ(count, 1u);
    if (opened)
        open();
}

void SipLineFixture::open()
{
    std::uint32_t version = 0;
    EXPECT_EQ(lines->lineNegotiateAPIVersion(app, 0, 0x10003, 0x30000, version), 0);
    EXPECT_EQ(lines->lineOpen(app, 0, hLine, version, 0, LINECALLPRIVILEGE_MONITOR_OWNER,
                              LINEMEDIAMODE_AUTOMATEDVOICE),
              0);
    EXPECT_EQ(lines->lineSetStatusMessages(hLine, LINEDEVSTATE_RINGING, 0), 0);
}

bool SipLineFixture::pumpUntil(const std::function<bool()>& done, int realMs)
{
    // Each round adds 20 ms of test time to at least 5 ms of real time, so the default 3000 ms
    // gives at most 600 rounds, or 12 s on the fake clock. The check after the loop still counts
    // what arrived during the last sleep.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < realMs) {
        clock.advance(20);
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// A p1 of 0 matches any value, so it cannot pick out an event whose p1 is 0. The pointer leads
// into events and may dangle once the vector grows.
const SipLineEvent* SipLineFixture::find(std::uint32_t msg, std::uint32_t p1) const
{
    for (const SipLineEvent& e : events)
        if (e.msg == msg && (p1 == 0 || e.p1 == p1))
            return &e;
    return nullptr;
}

int SipLineFixture::rings() const
{
    int n = 0;
    for (const SipLineEvent& e : events)
        n += e.msg == LINE_LINEDEVSTATE && e.p1 == LINEDEVSTATE_RINGING;
    return n;
}

int SipLineFixture::said(int text) const
{
    int n = 0;
    for (const auto& s : statuses)
        n += s.first == text;
    return n;
}

// Call-ID, branch and From tag all come from callId, so a new call needs a new one. extra goes in
// as whole header lines, each ending in a newline. Here events is the parameter, not the recorded
// list.
void SipLineFixture::invite(const QByteArray& callId, const QByteArray& from,
                            const QByteArray& extra, int rtpPort, bool events, QByteArray sdp,
                            RawSip* sender)
{
    if (sdp.isEmpty())
        sdp = kFarEndSdp;
    sdp.replace("{rtp}", QByteArray::number(rtpPort));
    // With port 40000, "m=audio 40000 RTP/AVP 0 101" becomes "m=audio 40000 RTP/AVP 0".
    if (!events)
        sdp.replace(" 0 101", " 0").replace("a=rtpmap:101 telephone-event/8000\n", "");
    (sender ? *sender : far)
        .send(port(), "INVITE sip:100@127.0.0.1 SIP/2.0\n"
                      "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bK" +
                          callId +
                          "\n"
                          "From: " +
                          from + ";tag=f" + callId +
                          "\n"
                          "To: <sip:100@127.0.0.1>\n"
                          "Call-ID: " +
                          callId +
                          "\n"
                          "CSeq: 1 INVITE\n"
                          "Contact: <sip:far@127.0.0.1:{lport}>\n"
                          "Max-Forwards: 70\n" +
                          extra +
                          "Content-Type: application/sdp\n"
                          "Content-Length: {len}\n\n" +
                          sdp);
}
