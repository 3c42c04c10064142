// The SIP lines on the fake clock, with the SIP stack on 127.0.0.1 and a far end
// that writes its requests by hand: rings, caller identity, a cancelled call,
// junk on the port, a far end that falls silent, keys, and refused requests.
#include "telephony/sip/SipLines.h"
#include "audio/DtmfTone.h"
#include "base/TelephonyService.h"
#include "telephony/CombinedLines.h"
#include "telephony/sim/SimLines.h"
#include "telephony/sip/SipLibre.h"
#include "telephony/sip/SipText.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RawSip.h"
#include "tests/support/SipLineFixture.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace tapi;

namespace {

using Event = SipLineEvent;
using Fixture = SipLineFixture;
// The shared template still has its {rtp} mark, so the tests take a copy and put a port in there.
const QByteArray& kSdp = kFarEndSdp;

} // namespace

// Each case gets a line of its own, so ring counts start from nothing. The junk, the identity and
// the timing of the rings are checked on the same call, which shows that the junk left no trace in
// it.
TEST(SipLines, AnInviteRingsAtOnceAndEverySixSecondsWithTheCallersIdentity)
{
    // extra holds whole header lines with their line ends, since it goes into the INVITE as it
    // stands. number and name are what the program should read from the call.
    struct Case {
        const char* from;
        const char* extra;
        const char* number;
        const char* name;
    };
    // The third case is a caller who withholds the number: the word anonymous is not passed on as
    // an identity, the number becomes UNKNOWN and the name stays empty.
    const Case cases[] = {
        {"\"John Doe\" <sip:5551234@127.0.0.1>", "", "5551234", "John Doe"},
        // A trusted proxy's assertion wins over what the caller says it is.
        {"\"Me\" <sip:0000@127.0.0.1>", "P-Asserted-Identity: \"Jane Roe\" <sip:5559876@pbx>\n",
         "5559876", "Jane Roe"},
        {"\"Anonymous\" <sip:anonymous@anonymous.invalid>", "", "UNKNOWN", ""},
    };
    for (const Case& k : cases) {
        Fixture f;
        // Junk on the port first: nothing of it reaches the line, which still
        // takes the call that follows.
        f.far.sendRaw(f.port(), "garbage\r\n\r\n");
        f.far.sendRaw(f.port(), QByteArray(300, '\xff'));
        // This one starts like a real INVITE but has a broken Via and none of From, To, Call-ID or
        // CSeq, so it gets further into the parser than plain noise.
        f.far.sendRaw(f.port(), "INVITE sip:100@127.0.0.1 SIP/2.0\r\nVia: x\r\n\r\n");
        f.invite("c1", k.from, k.extra);
        ASSERT_TRUE(f.pumpUntil([&] { return f.find(LINE_CALLINFO) != nullptr; })) << k.from;
        const Event* offered = f.find(LINE_CALLSTATE, LINECALLSTATE_OFFERING);
        ASSERT_NE(offered, nullptr);
        EXPECT_EQ(f.rings(), 1);
        LineCallInfo info;
        // The event's device field holds the call's handle, and the identity is asked for by that
        // handle.
        ASSERT_EQ(f.lines->lineGetCallInfo(offered->device, info), 0);
        EXPECT_EQ(info.callerId, k.number);
        EXPECT_EQ(info.callerIdName, k.name);
        const QByteArray ringing = f.far.receiveMatching("180", 2000);
        EXPECT_FALSE(ringing.isEmpty());
        // Rings keep time on the clock of the program, 6 s apart.
        f.clock.advance(5900);
        EXPECT_EQ(f.rings(), 1);
        // 5900 and 200 make 6100 ms, just past the second ring at 6000. Another 6000 make 12100,
        // just past the third at 12000.
        f.clock.advance(200);
        EXPECT_EQ(f.rings(), 2);
        f.clock.advance(6000);
        EXPECT_EQ(f.rings(), 3);
    }
}

// A call that finds the line closed hears ringing and waits. Opening in time turns it into a
// normal offer, and the end of the wait turns it into a 480.
TEST(SipLines, ACallBeforeTheLineOpensRingsWhenItOpensOrIsRefusedAsUnavailable)
{
    {
        Fixture f("sip:100@127.0.0.1", false);
        f.invite("w1", "<sip:5551234@127.0.0.1>");
        EXPECT_FALSE(f.far.receiveMatching("180 Ringing", 3000).isEmpty());
        f.pumpUntil([] { return false; }, 300);
        // Nothing is reported while the line is closed, not even the offer. The events come once
        // it opens.
        EXPECT_TRUE(f.events.empty());
        f.open();
        ASSERT_TRUE(f.pumpUntil([&] { return f.rings() == 1; }));
        EXPECT_NE(f.find(LINE_CALLSTATE, LINECALLSTATE_OFFERING), nullptr);
        EXPECT_NE(f.find(LINE_CALLINFO), nullptr);
        // Having waited must not count against the caller: the opened line rings and sends no
        // decline.
        EXPECT_TRUE(f.far.receiveMatching("603", 500).isEmpty());
    }
    {
        // Never opened: the caller is told to try elsewhere, not turned away.
        Fixture f("sip:100@127.0.0.1", false);
        f.invite("w2", "<sip:5551234@127.0.0.1>");
        EXPECT_FALSE(f.far.receiveMatching("180 Ringing", 3000).isEmpty());
        // The INVITE needs time to reach the line before the clock jumps, because the jump covers
        // the whole wait at once.
        f.pumpUntil([] { return false; }, 200);
        f.clock.advance(SipLines::kWaitForOpenMs);
        f.pumpUntil([] { return false; }, 200);
        EXPECT_FALSE(f.far.receiveMatching("480 Temporarily Unavailable", 3000).isEmpty());
        EXPECT_EQ(f.said(siptext::kTurnedAwayUnavailable), 1);
        // Opening after the caller was sent away finds nothing to ring for.
        f.open();
        f.pumpUntil([] { return false; }, 300);
        EXPECT_EQ(f.rings(), 0);
    }
}

// The Reason header of the CANCEL decides the journal entry: with cause 200 the call was taken on
// another device, so it is noted as answered elsewhere, though for the program it ends as not
// answered.
TEST(SipLines, ACancelledCallIsJournaledAsAnsweredElsewhereAndEnds)
{
    Fixture f;
    f.invite("c2", "<sip:5551234@127.0.0.1>");
    ASSERT_TRUE(f.pumpUntil([&] { return f.rings() == 1; }));
    // The branch and CSeq number are those of the INVITE, by which the stack finds the call to
    // cancel. The INVITE itself is then answered with 487.
    f.far.send(f.port(), "CANCEL sip:100@127.0.0.1 SIP/2.0\n"
                         "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bKc2\n"
                         "From: <sip:5551234@127.0.0.1>;tag=fc2\n"
                         "To: <sip:100@127.0.0.1>\n"
                         "Call-ID: c2\n"
                         "CSeq: 1 CANCEL\n"
                         "Max-Forwards: 70\n"
                         "Reason: SIP;cause=200;text=\"Call completed elsewhere\"\n"
                         "Content-Length: 0\n\n");
    ASSERT_TRUE(f.pumpUntil([&] { return f.find(LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED); }));
    EXPECT_EQ(f.find(LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED)->p2, LINEDISCONNECTMODE_NOANSWER);
    // One entry and no more: the cancelled call must not be journaled a second time in another
    // way.
    ASSERT_EQ(f.statuses.size(), 1u);
    EXPECT_EQ(f.statuses[0].first, siptext::kAnsweredElsewhere);
    EXPECT_FALSE(f.far.receiveMatching("487", 2000).isEmpty());
    // No more rings for a call that is gone.
    const int rings = f.rings();
    // Twice the ring interval, so a ring timer left running would show.
    f.clock.advance(12000);
    EXPECT_EQ(f.rings(), rings);
}

// One call from answer to silence. It needs the ACK before it counts as connected here, then
// monitoring of digits, then a key, and at last a long stretch with no RTP from the far end.
TEST(SipLines, AnAnsweredCallHearsKeysAndEndsWhenTheFarEndFallsSilent)
{
    Fixture f;
    f.invite("c3", "<sip:5551234@127.0.0.1>");
    ASSERT_TRUE(f.pumpUntil([&] { return f.rings() == 1; }));
    const std::uint32_t hCall = f.find(LINE_CALLSTATE, LINECALLSTATE_OFFERING)->device;
    ASSERT_EQ(f.lines->lineAnswer(hCall), 0);
    // The first answer already changes the call's state, so a second is refused even before the
    // far end has sent its ACK.
    EXPECT_EQ(f.lines->lineAnswer(hCall), LINEERR_INVALCALLSTATE);
    // Needed for its To header, whose tag ties the ACK and the INFO to this call.
    const QByteArray ok = f.far.receiveMatching("200", 3000);
    ASSERT_FALSE(ok.isEmpty());
    EXPECT_TRUE(ok.contains("m=audio")) << ok.constData();
    f.far.send(f.port(), "ACK sip:100@127.0.0.1 SIP/2.0\n"
                         "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bKc3ack\n"
                         "From: <sip:5551234@127.0.0.1>;tag=fc3\n"
                         "To: " +
                             SipHeader(ok, "To") +
                             "\n"
                             "Call-ID: c3\n"
                             "CSeq: 1 ACK\n"
                             "Max-Forwards: 70\n"
                             "Content-Length: 0\n\n");
    ASSERT_TRUE(f.pumpUntil([&] { return f.find(LINE_CALLSTATE, LINECALLSTATE_CONNECTED); }));
    ASSERT_EQ(f.lines->lineMonitorDigits(hCall, LINEDIGITMODE_DTMF), 0);
    // A key by SIP INFO.
    f.far.send(f.port(), "INFO sip:100@127.0.0.1 SIP/2.0\n"
                         "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bKc3info\n"
                         "From: <sip:5551234@127.0.0.1>;tag=fc3\n"
                         "To: " +
                             SipHeader(ok, "To") +
                             "\n"
                             "Call-ID: c3\n"
                             "CSeq: 2 INFO\n"
                             "Max-Forwards: 70\n"
                             "Content-Type: application/dtmf-relay\n"
                             "Content-Length: {len}\n\n"
                             "Signal=1\nDuration=160\n");
    ASSERT_TRUE(f.pumpUntil([&] { return f.find(LINE_MONITORDIGITS) != nullptr; }));
    // p1 carries the character of the key and not its value, so the key 1 arrives as the code of
    // '1'.
    EXPECT_EQ(f.find(LINE_MONITORDIGITS)->p1, static_cast<std::uint32_t>('1'));
    // No RTP comes at all: 30 s later the call is over and the far end gets a BYE.
    f.clock.advance(SipLines::kSilentFarEndMs - 1000);
    // One second short of the limit the call still stands. The wait that follows moves the clock
    // on by itself and so crosses the limit.
    EXPECT_EQ(f.find(LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED), nullptr);
    ASSERT_TRUE(f.pumpUntil([&] { return f.find(LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED); }));
    EXPECT_FALSE(f.far.receiveMatching("BYE", 3000).isEmpty());
    ASSERT_FALSE(f.statuses.empty());
    EXPECT_EQ(f.statuses.back().first, siptext::kFarEndSilent);
}

// The same key is sent to two far ends that differ in one line of their offer. Where telephone
// events were offered, packets of type 101 must arrive; where they were not, none may.
TEST(SipLines, TheStarToneIsATelephoneEventForAFarEndThatOfferedThemElseInTheAudio)
{
    for (const bool offered : {true, false}) {
        SCOPED_TRACE(offered ? "telephone events offered" : "no telephone events");
        Fixture f;
        // A socket apart from the signalling one, so what arrives here is the call's media and
        // needs no sorting from SIP messages.
        RawSip media;
        const QByteArray id = offered ? "t1" : "t2";
        f.invite(id, "<sip:5551234@127.0.0.1>", {}, media.port(), offered);
        ASSERT_TRUE(f.pumpUntil([&] { return f.rings() == 1; }));
        const std::uint32_t hCall = f.find(LINE_CALLSTATE, LINECALLSTATE_OFFERING)->device;
        ASSERT_EQ(f.lines->lineAnswer(hCall), 0);
        const QByteArray ok = f.far.receiveMatching("200", 3000);
        ASSERT_FALSE(ok.isEmpty());
        f.far.send(f.port(), "ACK sip:100@127.0.0.1 SIP/2.0\n"
                             "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bK" +
                                 id + "ack\nFrom: <sip:5551234@127.0.0.1>;tag=f" + id +
                                 "\nTo: " + SipHeader(ok, "To") + "\nCall-ID: " + id +
                                 "\nCSeq: 1 ACK\nMax-Forwards: 70\nContent-Length: 0\n\n");
        ASSERT_TRUE(f.pumpUntil([&] { return f.find(LINE_CALLSTATE, LINECALLSTATE_CONNECTED); }));
        ASSERT_EQ(f.lines->lineGenerateDigits(hCall, LINEDIGITMODE_DTMF, "*", 0), 0);
        // What reaches the far end while the tone lasts, and a little after.
        std::vector<QByteArray> events;
        int audio = 0;
        QElapsedTimer t;
        t.start();
        // Two clocks run side by side: the line's moves 20 ms a turn, while the packets need real
        // time to cross the sockets. The inner loop empties the socket, so that no packets pile up
        // between turns.
        while (t.elapsed() < 1200) {
            f.clock.advance(20);
            for (QByteArray p = media.receive(5); !p.isEmpty(); p = media.receive(1)) {
                // An event packet is the 12-byte header and 4 bytes of payload. Anything else with
                // a payload counts as audio.
                if (p.size() >= 16 && (p[1] & 0x7f) == 101)
                    events.push_back(p);
                else if (p.size() > 12)
                    ++audio;
            }
        }
        EXPECT_TRUE(f.pumpUntil([&] { return f.find(LINE_GENERATE) != nullptr; }));
        EXPECT_EQ(f.find(LINE_GENERATE)->p1, LINEGENERATETERM_DONE);
        // Audio packets must be seen in both cases, so sending events doesn't silence the stream
        // altogether.
        EXPECT_GT(audio, 10);
        if (!offered) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        // The first and the last packet are compared below, so a single one would prove nothing.
        ASSERT_GE(events.size(), 4u);
        // Byte 12 is the first after the RTP header and holds the event code: digits have their
        // own value, the star is 10 and the hash 11.
        for (const QByteArray& e : events)
            EXPECT_EQ(int(e[12]), 10) << "the event of *";
        // The top bit of byte 1 is RTP's marker, and the top bit of byte 13 is the event's end
        // bit. Bytes 4 to 7 are the timestamp, which stays put while the duration grows.
        EXPECT_TRUE(events.front()[1] & 0x80) << "the first packet is marked";
        EXPECT_TRUE(events.back()[13] & 0x80) << "the last one ends the event";
        EXPECT_FALSE(events.front()[13] & 0x80);
        // All packets of the event carry the time it began.
        EXPECT_EQ(events.front().mid(4, 4), events.back().mid(4, 4));
    }
}

// Built without the fixture because the line needs a registrar and a shorter keep-alive. The fake
// clock is not moved here at all, so the keep-alives have to come in real time.
TEST(SipLines, ALineRegisteredOverUdpKeepsItsWayInOpenBetweenRegistrations)
{
    FakeClock clock;
    RawSip registrar;
    // Port 0 lets the system choose a free one, which is why the answer below is sent to
    // boundPort().
    SipConfig config = SipConfigFromSettings(ParseSettingsFile(
        "[Sip]\nListen=127.0.0.1:0\nAccount0=sip:100@127.0.0.1\nRegistrar0=sip:127.0.0.1:" +
        QByteArray::number(registrar.port()) + "\n"));
    // Set before the lines are made from the configuration. At 200 ms the silent check of 400 ms
    // spans two intervals, and three keep-alives fit well into the 2 seconds allowed.
    config.keepAliveMs = 200;
    SipLines lines(clock, config);
    ASSERT_TRUE(lines.start().ok());
    const QByteArray reg = registrar.receiveMatching("REGISTER", 3000);
    ASSERT_FALSE(reg.isEmpty());
    // No keep-alive before the registrar has answered.
    EXPECT_TRUE(registrar.receive(400).isEmpty());
    // Repeats the headers of the REGISTER so that the stack knows its own request. The hour given
    // as expiry keeps a renewal out of the short time the test listens.
    registrar.send(
        lines.boundPort(),
        "SIP/2.0 200 OK\nVia: " + SipHeader(reg, "Via") + "\nFrom: " + SipHeader(reg, "From") +
            "\nTo: " + SipHeader(reg, "To") + ";tag=r1\nCall-ID: " + SipHeader(reg, "Call-ID") +
            "\nCSeq: " + SipHeader(reg, "CSeq") + "\nContact: " + SipHeader(reg, "Contact") +
            ";expires=3600\nContent-Length: 0\n\n");
    int blank = 0;
    QElapsedTimer t;
    t.start();
    // A keep-alive is two bare line ends and nothing else. Other packets are passed over, and the
    // loop stops early at the third.
    while (t.elapsed() < 2000 && blank < 3)
        if (registrar.receive(100) == "\r\n\r\n")
            ++blank;
    EXPECT_GE(blank, 3);
}

// The line has room for one call. The second caller hears busy, the first goes on ringing, and the
// journal keeps the number of the one turned away.
TEST(SipLines, ASecondCallWhileTheLineIsBusyIsRefused)
{
    Fixture f;
    f.invite("c4", "<sip:5551234@127.0.0.1>");
    ASSERT_TRUE(f.pumpUntil([&] { return f.rings() == 1; }));
    // A socket of its own for the second caller, so the 486 can't be mistaken for an answer to the
    // first.
    RawSip other;
    QByteArray sdp = kSdp;
    sdp.replace("{rtp}", "40010");
    // Branch, tag and Call-ID all differ from the first call's, otherwise the stack could take
    // this for a repeat of it.
    other.send(f.port(), "INVITE sip:100@127.0.0.1 SIP/2.0\n"
                         "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bKc5\n"
                         "From: <sip:5550000@127.0.0.1>;tag=fc5\n"
                         "To: <sip:100@127.0.0.1>\n"
                         "Call-ID: c5\n"
                         "CSeq: 1 INVITE\n"
                         "Contact: <sip:other@127.0.0.1:{lport}>\n"
                         "Max-Forwards: 70\n"
                         "Content-Type: application/sdp\n"
                         "Content-Length: {len}\n\n" +
                             sdp);
    EXPECT_FALSE(other.receiveMatching("486", 3000).isEmpty());
    EXPECT_EQ(f.rings(), 1);
    // Journaled with the caller's number.
    ASSERT_TRUE(f.pumpUntil([&] { return !f.statuses.empty(); }));
    // Compares the whole list, so a second entry for the same refusal would fail as well.
    EXPECT_EQ(f.statuses,
              (std::vector<std::pair<int, QString>>{{siptext::kTurnedAwayBusy, "5550000"}}));
}

TEST(SipLines, ACallDroppedWhileOfferedIsDeclinedBeforeItsFirstRing)
{
    Fixture f;
    f.invite("c6", "<sip:19005551234@127.0.0.1>");
    // Waits for the identity and not for a ring, since this is the moment at which the program can
    // decide to turn a caller away.
    ASSERT_TRUE(f.pumpUntil([&] { return f.find(LINE_CALLINFO) != nullptr; }));
    const Event* offered = f.find(LINE_CALLSTATE, LINECALLSTATE_OFFERING);
    ASSERT_NE(offered, nullptr);
    // The identity comes first, so a blocked caller never costs the line a ring.
    const auto info = std::find_if(f.events.begin(), f.events.end(),
                                   [](const Event& e) { return e.msg == LINE_CALLINFO; });
    const auto ring = std::find_if(f.events.begin(), f.events.end(),
                                   [](const Event& e) { return e.msg == LINE_LINEDEVSTATE; });
    // Either no ring has come yet or it came after the identity. Both leave the program a chance
    // to drop the call before it is heard.
    EXPECT_TRUE(ring == f.events.end() || info < ring);
    ASSERT_EQ(f.lines->lineDrop(offered->device), 0);
    EXPECT_FALSE(f.far.receiveMatching("603 Decline", 3000).isEmpty());
    const int rings = f.rings();
    // Two ring intervals, enough to show that the drop also ended the ringing.
    f.clock.advance(12000);
    EXPECT_EQ(f.rings(), rings) << "no rings for a declined call";
}

// The line states its own ring interval, so the program needn't measure it. It also says that
// dropping an offered call declines it, and its key is the account's address.
TEST(SipLines, NeedsNoRingCalibration)
{
    Fixture f;
    LineDevCaps caps;
    ASSERT_EQ(f.lines->lineGetDevCaps(0x51E0, 0, 0x30000, caps), 0);
    EXPECT_EQ(caps.ringCadenceMs, SipLines::kRingEveryMs);
    EXPECT_TRUE(caps.declinesOfferedCalls);
    EXPECT_EQ(caps.deviceKey, "sip:100@127.0.0.1");
}

namespace {

// Builds a bare RTP packet: version 2 without padding, extension or further sources, then type,
// sequence number and timestamp with the high byte first. A timestamp of 1000 is written as 00 00
// 03 E8.
QByteArray RtpPacket(std::uint8_t pt, bool marker, std::uint16_t seq, std::uint32_t ts,
                     const QByteArray& payload)
{
    QByteArray p(12, '\0');
    p[0] = static_cast<char>(0x80);
    p[1] = static_cast<char>((marker ? 0x80 : 0) | pt);
    p[2] = static_cast<char>(seq >> 8);
    p[3] = static_cast<char>(seq);
    for (int i = 0; i < 4; ++i)
        p[4 + i] = static_cast<char>(ts >> (24 - 8 * i));
    // A fixed source number, so that all packets built here belong to one stream.
    p[8] = 0x12;
    p[9] = 0x34;
    p[10] = 0x56;
    p[11] = 0x78;
    return p + payload;
}

// Answers the offered call and acknowledges the 200 OK; the port our RTP goes to.
std::uint16_t AnswerAndAck(Fixture& f, const QByteArray& callId)
{
    // Expects the offer to be among the events already, so the caller has to wait for a ring
    // first. The checks are EXPECTs because an ASSERT can't be used in a function that returns a
    // value.
    const std::uint32_t hCall = f.find(LINE_CALLSTATE, LINECALLSTATE_OFFERING)->device;
    EXPECT_EQ(f.lines->lineAnswer(hCall), 0);
    const QByteArray ok = f.far.receiveMatching("200", 3000);
    f.far.send(f.port(), "ACK sip:100@127.0.0.1 SIP/2.0\n"
                         "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bKack" +
                             callId +
                             "\n"
                             "From: <sip:5551234@127.0.0.1>;tag=f" +
                             callId + "\nTo: " + SipHeader(ok, "To") + "\nCall-ID: " + callId +
                             "\nCSeq: 1 ACK\nMax-Forwards: 70\nContent-Length: 0\n\n");
    EXPECT_TRUE(f.pumpUntil([&] { return f.find(LINE_CALLSTATE, LINECALLSTATE_CONNECTED); }));
    EXPECT_EQ(f.lines->lineMonitorDigits(hCall, LINEDIGITMODE_DTMF), 0);
    // "m=audio " is eight characters long, so the port starts at at + 8. Six characters hold five
    // digits and the blank after them: "40000 " splits into "40000". With no answer at all the
    // text is empty and the result 0, which the caller checks.
    const int at = static_cast<int>(ok.indexOf("m=audio "));
    return static_cast<std::uint16_t>(ok.mid(at + 8, 6).split(' ').front().toUInt());
}

// Lists the keys in the order they were reported, repeats included, so a key heard twice would
// show.
std::vector<char> Keys(const Fixture& f)
{
    std::vector<char> keys;
    for (const Event& e : f.events)
        if (e.msg == LINE_MONITORDIGITS)
            keys.push_back(static_cast<char>(e.p1));
    return keys;
}

} // namespace

// The keys 1 and # are sent in both forms a far end may use, and must be reported once each and in
// order. The second form is used when the INVITE offered no telephone events.
TEST(SipLines, KeysAsTelephoneEventsOrInTheAudio)
{
    for (const bool events : {true, false}) {
        Fixture f;
        f.invite("k1", "<sip:5551234@127.0.0.1>", {}, 40000, events);
        ASSERT_TRUE(f.pumpUntil([&] { return f.rings() == 1; }));
        const std::uint16_t rtp = AnswerAndAck(f, "k1");
        ASSERT_NE(rtp, 0);
        RawSip media;
        // Sequence number and timestamp run on from the first key to the second, as in one
        // unbroken stream.
        std::uint16_t seq = 1;
        std::uint32_t ts = 1000;
        for (const char key : {'1', '#'}) {
            if (events) {
                // An RFC 4733 event: its packets repeat and share a timestamp; the
                // last three carry the end bit.
                const std::uint8_t code = key == '#' ? 11 : static_cast<std::uint8_t>(key - '0');
                // Six packets for one key press: the first starts the event with the marker, and
                // those with i of 3 and more carry the end bit. Reporting each packet or each end
                // would give the same key several times.
                for (int i = 0; i < 6; ++i) {
                    QByteArray ev(4, '\0');
                    ev[0] = static_cast<char>(code);
                    ev[1] = static_cast<char>((i >= 3 ? 0x80 : 0) | 10);
                    // The length so far in samples, 160 for each 20 ms at 8000 Hz. It grows from
                    // 160 to 960, and 960 is sent as the bytes 03 C0.
                    const std::uint16_t duration = static_cast<std::uint16_t>(160 * (i + 1));
                    ev[2] = static_cast<char>(duration >> 8);
                    ev[3] = static_cast<char>(duration);
                    media.sendRaw(rtp, RtpPacket(101, i == 0, seq++, ts, ev));
                    f.pumpUntil([] { return false; }, 20);
                }
                // The next key must begin at another time, because packets with the same timestamp
                // are parts of one event. 2000 is well past the 960 samples the last one took.
                ts += 2000;
            } else {
                // The key as tone in the call's audio, 100 ms, then silence.
                std::vector<std::int16_t> pcm;
                AppendDtmfTone(QChar(key), 100, pcm);
                // At 8000 Hz these are 200 ms of silence, which part this key from the next.
                pcm.insert(pcm.end(), 1600, 0);
                for (std::size_t at = 0; at + 160 <= pcm.size(); at += 160) {
                    // One byte of G.711 for each sample, so a frame is 160 bytes or 20 ms, and the
                    // timestamp moves by the same 160. A rest shorter than a frame is left out,
                    // and it could only be silence.
                    QByteArray frame;
                    for (std::size_t i = 0; i < 160; ++i)
                        frame += static_cast<char>(g711_pcm2ulaw(pcm[at + i]));
                    media.sendRaw(rtp, RtpPacket(0, at == 0, seq++, ts, frame));
                    ts += 160;
                    f.pumpUntil([] { return false; }, 20);
                }
            }
        }
        ASSERT_TRUE(f.pumpUntil([&] { return Keys(f).size() >= 2; })) << events;
        EXPECT_EQ(Keys(f), (std::vector<char>{'1', '#'})) << events;
    }
}

// The far end's final answer decides how the call ends for the program: 200 connects it, 486 and
// 600 are a busy station, 480 and 408 a call nobody answered.
TEST(SipLines, OutgoingCallsAnsweredBusyOrUnansweredAndDropped)
{
    // final is the SIP status sent back, state the call state it must lead to, and mode the detail
    // expected in p2 of that event.
    struct Case {
        int final;
        std::uint32_t state;
        std::uint32_t mode;
    };
    const Case cases[] = {
        {200, LINECALLSTATE_CONNECTED, 0},
        {486, LINECALLSTATE_BUSY, LINEBUSYMODE_STATION},
        {600, LINECALLSTATE_BUSY, LINEBUSYMODE_STATION},
        {480, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NOANSWER},
        {408, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NOANSWER},
    };
    for (const Case& k : cases) {
        // {far} makes the account's address point at the test's own far end, so the outgoing
        // INVITE arrives there.
        Fixture f("sip:100@127.0.0.1:{far}");
        std::uint32_t hCall = 0;
        // A semicolon would begin a parameter in a SIP address, so the number is refused before
        // anything is sent. The blank in the next number is merely dropped: "555 0101" is dialled
        // as 5550101.
        EXPECT_EQ(f.lines->lineMakeCall(f.hLine, hCall, "55;5", 0), LINEERR_INVALPARAM);
        ASSERT_GT(f.lines->lineMakeCall(f.hLine, hCall, "555 0101", 0), 0);
        const QByteArray invite = f.far.receiveMatching("INVITE", 3000);
        ASSERT_TRUE(invite.startsWith("INVITE sip:5550101@127.0.0.1:")) << invite.constData();
        EXPECT_TRUE(invite.contains("m=audio")) << invite.constData();
        const QByteArray via = SipHeader(invite, "Via"), from = SipHeader(invite, "From"),
                         to = SipHeader(invite, "To"), callId = SipHeader(invite, "Call-ID");
        // The same tag in each reply puts the 180 and the final answer in one dialog. A content
        // type is written only when there is a body.
        const auto reply = [&](int code, const char* reason, const QByteArray& body) {
            f.far.send(f.port(),
                       "SIP/2.0 " + QByteArray::number(code) + " " + reason + "\nVia: " + via +
                           "\nFrom: " + from + "\nTo: " + to + ";tag=far\nCall-ID: " + callId +
                           "\nCSeq: 1 INVITE\nContact: <sip:far@127.0.0.1:{lport}>\n" +
                           (body.isEmpty() ? QByteArray() : "Content-Type: application/sdp\n") +
                           "Content-Length: {len}\n\n" + body);
        };
        // Ringing comes first in each case, so the final answer meets a call that is already under
        // way.
        reply(180, "Ringing", {});
        QByteArray sdp = kSdp;
        sdp.replace("{rtp}", "40020");
        reply(k.final, "Final", k.final == 200 ? sdp : QByteArray());
        ASSERT_TRUE(f.pumpUntil([&] { return f.find(LINE_CALLSTATE, k.state) != nullptr; }))
            << k.final;
        EXPECT_EQ(f.find(LINE_CALLSTATE, k.state)->p2, k.mode) << k.final;
        // Dropping succeeds whatever became of the call, also when it is busy or already over. A
        // BYE is expected for the 200 alone, since the other answers set up no dialog to end.
        EXPECT_EQ(f.lines->lineDrop(hCall), 0);
        if (k.final == 200) {
            EXPECT_FALSE(f.far.receiveMatching("BYE", 3000).isEmpty());
        }
    }
}

TEST(SipLines, TheKeypadsStarAndHashAreDialledAsTheUserOfTheAddress)
{
    struct Case {
        const char* number;
        const char* requestLine;
    };
    // The star and the plus may stand in the user part as they are. The hash may not and goes out
    // as %23, so "*72#" becomes "*72%23".
    const Case cases[] = {
        {"*72", "INVITE sip:*72@127.0.0.1:"},
        {"*72#", "INVITE sip:*72%23@127.0.0.1:"},
        {"+15559876", "INVITE sip:+15559876@127.0.0.1:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        Fixture f("sip:100@127.0.0.1:{far}");
        std::uint32_t hCall = 0;
        ASSERT_GT(f.lines->lineMakeCall(f.hLine, hCall, c.number, 0), 0);
        const QByteArray invite = f.far.receiveMatching("INVITE", 3000);
        EXPECT_TRUE(invite.startsWith(c.requestLine)) << invite.constData();
        EXPECT_EQ(f.lines->lineDrop(hCall), 0);
    }
}

// One simulated line and two SIP accounts are shown to the program as devices 0, 1 and 2. A call
// to the second account must lead back to device 2 by its handle, its line handle and its wave
// device.
TEST(SipLines, FollowOtherLinesAsOneServiceAndTheirCallsFindTheirDevice)
{
    FakeClock clock;
    SimLines sim(clock);
    RawSip far;
    SipLines sip(clock, SipConfigFromSettings(ParseSettingsFile(
                            "[Sip]\nListen=127.0.0.1:0\nAccount0=sip:100@127.0.0.1\n"
                            "Account1=sip:101@127.0.0.1\n")));
    ASSERT_TRUE(sip.start().ok());
    CombinedLines lines({{&sim, &sim}, {&sip, &sip}});
    EXPECT_EQ(lines.backendName(), "sim+sip");
    std::vector<Event> events;
    std::uint32_t app = 0, count = 0;
    // The callback's fourth argument is left out of the stored event. The rest keep their order:
    // handle, message and three parameters.
    ASSERT_EQ(lines.lineInitialize(
                  [&](std::uint32_t d, std::uint32_t m, std::uint32_t, std::uint32_t p1,
                      std::uint32_t p2, std::uint32_t p3) {
                      events.push_back({d, m, p1, p2, p3});
                  },
                  "test", app, count),
              0);
    ASSERT_EQ(count, 3u);
    LineDevCaps caps;
    ASSERT_EQ(lines.lineGetDevCaps(app, 2, 0x30000, caps), 0);
    EXPECT_EQ(caps.lineName, "SIP line (sip:101@127.0.0.1)");
    EXPECT_EQ(lines.lineGetDevCaps(app, 3, 0x30000, caps), LINEERR_BADDEVICEID);
    std::uint32_t hLines[3] = {};
    for (std::uint32_t d = 0; d < 3; ++d) {
        ASSERT_EQ(lines.lineOpen(app, d, hLines[d], 0x30000, d, LINECALLPRIVILEGE_MONITOR_OWNER,
                                 LINEMEDIAMODE_AUTOMATEDVOICE),
                  0)
            << d;
        ASSERT_EQ(lines.lineSetStatusMessages(hLines[d], LINEDEVSTATE_RINGING, 0), 0);
    }
    QByteArray sdp = kSdp;
    sdp.replace("{rtp}", "40030");
    // Addressed to user 101, the second account, so that a number counted within the SIP lines, 1,
    // would differ from the expected 2.
    far.send(sip.boundPort(), "INVITE sip:101@127.0.0.1 SIP/2.0\n"
                              "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bKm1\n"
                              "From: <sip:5551234@127.0.0.1>;tag=fm1\n"
                              "To: <sip:101@127.0.0.1>\nCall-ID: m1\nCSeq: 1 INVITE\n"
                              "Contact: <sip:far@127.0.0.1:{lport}>\nMax-Forwards: 70\n"
                              "Content-Type: application/sdp\nContent-Length: {len}\n\n" +
                                  sdp);
    // The pointer leads into the vector and holds only until another event is added, so the handle
    // is copied out of it at once.
    const auto offered = [&]() -> const Event* {
        for (const Event& e : events)
            if (e.msg == LINE_CALLSTATE && e.p1 == LINECALLSTATE_OFFERING)
                return &e;
        return nullptr;
    };
    QElapsedTimer t;
    t.start();
    // Does by hand what the fixture's wait does elsewhere: moves the fake clock for the line and
    // sleeps a little for the network, for 3 real seconds at most.
    while (!offered() && t.elapsed() < 3000) {
        clock.advance(20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(offered(), nullptr);
    const std::uint32_t hCall = offered()->device;
    std::int32_t device = -1;
    ASSERT_EQ(lines.lineGetID(0, hCall, LINECALLSELECT_CALL, "wave/in", device), 0);
    EXPECT_EQ(device, 2);
    LineCallInfo info;
    ASSERT_EQ(lines.lineGetCallInfo(hCall, info), 0);
    // The call reports the handle that lineOpen gave for device 2, so the program can match it
    // with its own line.
    EXPECT_EQ(info.hLine, hLines[2]);
    // Wave devices of the SIP line carry their part in their handles.
    std::uint32_t waveIn = 0;
    ASSERT_EQ(lines.waveInOpen(waveIn, 2, WaveFormat{}, nullptr), 0);
    EXPECT_NE(waveIn >> 24, 1u);
    EXPECT_EQ(lines.waveInClose(waveIn), 0);
    EXPECT_EQ(lines.lineDrop(hCall), 0);
    EXPECT_EQ(lines.lineShutdown(app), 0);
}
