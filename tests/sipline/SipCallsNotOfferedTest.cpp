// The calls a SIP line cannot offer at once, and what is no call: the next
// caller just after a BYE waits for the line and is answered, a line that does
// not come free turns the caller away as unavailable, INVITEs that are no call
// are dropped or refused, and junk on the port is counted, not printed.
#include "base/TelephonyService.h"
#include "telephony/sip/SipLines.h"
#include "telephony/sip/SipText.h"
#include "tests/support/SipLineFixture.h"
#include "tests/support/StderrCapture.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>

using namespace tapi;

namespace {

// Callers written by hand meet a SipLineFixture, and three records are compared: the SIP answers
// each caller got, the line events in f.events and the journal entries in f.statuses. Two kinds of
// time are in play: pumpUntil and the receive calls wait in real time, while f.clock is moved by
// hand past the long limits. Traffic therefore has to be handled before the clock is advanced.
// Pumping with a condition that is never true gives unwanted events time to appear.
// NextCallerJustAfterABye sets up the state two tests start from: one call hung up but not yet put
// down, and the next caller already there.
std::vector<std::uint32_t> Offered(const SipLineFixture& f)
{
    std::vector<std::uint32_t> calls;
    // For a call state event `device` holds the handle of the call and p1 its new state. The
    // handles come out in the order of the offers, so at(0) is the first caller and at(1) the
    // next.
    for (const SipLineEvent& e : f.events)
        if (e.msg == LINE_CALLSTATE && e.p1 == LINECALLSTATE_OFFERING)
            calls.push_back(e.device);
    return calls;
}

// The first lines of what `far` received within `ms`.
QByteArrayList Answers(RawSip& far, int ms)
{
    QByteArrayList lines;
    QElapsedTimer t;
    t.start();
    // Uses up the whole time even after an answer has come, so that callers of this function can
    // also conclude what was not sent.
    while (t.elapsed() < ms)
        if (const QByteArray m = far.receive(20); !m.isEmpty())
            lines.push_back(m.left(m.indexOf('\r')));
    return lines;
}

// A caller that was answered hangs up, and 0.3 s later, while the program is
// still putting that call down, the next caller (`next`, number 5559876) calls.
// The handle of the first call.
std::uint32_t NextCallerJustAfterABye(SipLineFixture& f, RawSip& next)
{
    f.invite("b1", "<sip:5551234@127.0.0.1>");
    EXPECT_TRUE(f.pumpUntil([&] { return f.rings() == 1; }));
    // The checks in this function do not end it, as it returns a value; if no call was offered,
    // at(0) throws instead of going on with a wrong handle.
    const std::uint32_t first = Offered(f).at(0);
    EXPECT_EQ(f.lines->lineAnswer(first), 0);
    const QByteArray ok = f.far.receiveMatching("200", 3000);
    // ACK and BYE must belong to the dialog of the call, so To is copied from the 200 with the tag
    // the line put there. The text ends with the blank line that closes a message and so has to
    // come last.
    const QByteArray dialog = "From: <sip:5551234@127.0.0.1>;tag=fb1\nTo: " + SipHeader(ok, "To") +
                              "\nCall-ID: b1\nMax-Forwards: 70\nContent-Length: 0\n\n";
    // The ACK of a 200 is a transaction of its own and gets its own branch, but it keeps the CSeq
    // number 1 of the INVITE. The BYE is a new request in the dialog and counts on to 2.
    f.far.send(f.port(), "ACK sip:100@127.0.0.1 SIP/2.0\n"
                         "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bKb1ack\n"
                         "CSeq: 1 ACK\n" +
                             dialog);
    EXPECT_TRUE(f.pumpUntil([&] { return f.find(LINE_CALLSTATE, LINECALLSTATE_CONNECTED); }));
    f.far.send(f.port(), "BYE sip:100@127.0.0.1 SIP/2.0\n"
                         "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bKb1bye\n"
                         "CSeq: 2 BYE\n" +
                             dialog);
    // The far end has hung up, but neither lineDrop nor lineDeallocateCall has been called, so the
    // line is still taken.
    EXPECT_TRUE(f.pumpUntil([&] { return f.find(LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED); }));
    f.pumpUntil([] { return false; }, 300);
    // Sent from the socket of `next`, so the answers to the two callers cannot be mixed up.
    f.invite("b2", "<sip:5559876@127.0.0.1>", {}, 40002, true, {}, &next);
    return first;
}

} // namespace

TEST(SipCallsNotOffered, TheNextCallerJustAfterAByeWaitsForTheLineAndIsAnswered)
{
    SipLineFixture f;
    RawSip next;
    const std::uint32_t first = NextCallerJustAfterABye(f, next);
    EXPECT_FALSE(next.receiveMatching("180 Ringing", 2000).isEmpty());
    // The caller already hears ringing while the program must not yet know of the call; the
    // pumping gives an early offer time to show.
    f.pumpUntil([] { return false; }, 300);
    EXPECT_EQ(Offered(f).size(), 1u) << "offered before the line is free";

    // The program puts the last call down: the next caller is offered at once.
    ASSERT_EQ(f.lines->lineDrop(first), 0);
    // Dropping alone is not the end of a call: the test gives back the handle too before it
    // expects the next offer.
    ASSERT_EQ(f.lines->lineDeallocateCall(first), 0);
    ASSERT_TRUE(f.pumpUntil([&] { return Offered(f).size() == 2; }));
    const std::uint32_t second = Offered(f).at(1);
    EXPECT_EQ(f.rings(), 2);
    LineCallInfo info;
    ASSERT_EQ(f.lines->lineGetCallInfo(second, info), 0);
    // The number shows that the second offer is the caller who waited, not the first call over
    // again.
    EXPECT_EQ(info.callerId, "5559876");
    ASSERT_EQ(f.lines->lineAnswer(second), 0);
    QByteArrayList answers;
    QByteArray ok;
    QElapsedTimer t;
    t.start();
    // Every answer on the way to the 200 is kept, because the test also has to show that no 603
    // was among them.
    while (ok.isEmpty() && t.elapsed() < 3000)
        if (const QByteArray m = next.receive(20); !m.isEmpty()) {
            answers.push_back(m.left(m.indexOf('\r')));
            if (m.startsWith("SIP/2.0 200 "))
                ok = m;
        }
    ASSERT_FALSE(ok.isEmpty()) << answers.join(", ").constData();
    EXPECT_FALSE(answers.join(' ').contains("603")) << answers.join(", ").constData();
    next.send(f.port(), "ACK sip:100@127.0.0.1 SIP/2.0\n"
                        "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bKb2ack\n"
                        "From: <sip:5559876@127.0.0.1>;tag=fb2\nTo: " +
                            SipHeader(ok, "To") +
                            "\nCall-ID: b2\nCSeq: 1 ACK\nMax-Forwards: 70\n"
                            "Content-Length: 0\n\n");
    // f.events still holds the connected state of the first call, so the second one brings the
    // count to 2.
    EXPECT_TRUE(f.pumpUntil([&] {
        int connected = 0;
        for (const SipLineEvent& e : f.events)
            connected += e.msg == LINE_CALLSTATE && e.p1 == LINECALLSTATE_CONNECTED;
        return connected == 2;
    }));
    // A caller who waited and was answered must leave no entry about being turned away.
    EXPECT_EQ(f.said(siptext::kTurnedAwayBusy) + f.said(siptext::kTurnedAwayUnavailable), 0);
}

TEST(SipCallsNotOffered, ACallerTheLineDoesNotComeFreeForIsTurnedAwayAsUnavailableAndJournaled)
{
    SipLineFixture f;
    // The handle is not needed: this test leaves the first call as it is, so the line does not
    // come free.
    RawSip next;
    (void)NextCallerJustAfterABye(f, next);
    EXPECT_FALSE(next.receiveMatching("180 Ringing", 2000).isEmpty());
    // A third caller meanwhile is busy.
    RawSip third;
    // One caller may wait for the line. With `next` already waiting, a further one gets 486 at
    // once.
    f.invite("b3", "<sip:5550000@127.0.0.1>", {}, 40004, true, {}, &third);
    EXPECT_FALSE(third.receiveMatching("486 Busy Here", 2000).isEmpty());
    f.pumpUntil([] { return false; }, 200);
    // Moves the clock by the whole waiting time in one step, which turns `next` away with 480. The
    // pumping before it lets the entry for the third caller be made first.
    f.clock.advance(SipLines::kWaitForOpenMs);
    EXPECT_FALSE(next.receiveMatching("480 Temporarily Unavailable", 3000).isEmpty());
    f.pumpUntil([] { return false; }, 200);
    EXPECT_EQ(Offered(f).size(), 1u);
    // The whole list is compared, so the order counts and any further entry would fail: first the
    // third caller, who was busy at once, then the one whose wait ran out.
    const std::vector<std::pair<int, QString>> expected = {
        {siptext::kTurnedAwayBusy, "5550000"}, {siptext::kTurnedAwayUnavailable, "5559876"}};
    EXPECT_EQ(f.statuses, expected);
}

// The Via says where the answers to a request go, so an INVITE without one cannot be answered
// properly. It must leave no trace: no ring, no event, and no line held for a call that nobody can
// finish.
TEST(SipCallsNotOffered, AnInviteWithoutAViaNeitherRingsNorHoldsTheLine)
{
    SipLineFixture f;
    QByteArray sdp = kFarEndSdp;
    // The message is sent by hand to leave out the Via, so the port in the session description has
    // to be filled in here.
    sdp.replace("{rtp}", "40000");
    f.far.send(f.port(), "INVITE sip:100@127.0.0.1 SIP/2.0\n"
                         "From: <sip:5556666@127.0.0.1>;tag=nv\n"
                         "To: <sip:100@127.0.0.1>\n"
                         "Call-ID: nv\n"
                         "CSeq: 1 INVITE\n"
                         "Contact: <sip:far@127.0.0.1:{lport}>\n"
                         "Max-Forwards: 70\n"
                         "Content-Type: application/sdp\n"
                         "Content-Length: {len}\n\n" +
                             sdp);
    f.pumpUntil([] { return false; }, 500);
    EXPECT_EQ(f.rings(), 0);
    EXPECT_TRUE(f.events.empty());
    // The next real caller finds the line free.
    RawSip caller;
    f.invite("v1", "<sip:5551234@127.0.0.1>", {}, 40002, true, {}, &caller);
    const QByteArrayList answers = Answers(caller, 1000);
    EXPECT_TRUE(answers.contains("SIP/2.0 180 Ringing")) << answers.join(", ").constData();
    // A 486 would mean that the INVITE before still holds the line.
    EXPECT_FALSE(answers.join(' ').contains("486")) << answers.join(", ").constData();
    EXPECT_TRUE(f.pumpUntil([&] { return f.rings() == 1; }));
}

TEST(SipCallsNotOffered, AnOfferWhoseAudioCannotComeHereIsRefusedAndJournaled)
{
    // Each case changes one piece of an otherwise good offer: a media port of 0 declines the
    // stream, IP6 gives an address of the other family, RTP/SAVP asks for secure audio, and the
    // last takes payload type 0, PCMU, off the list.
    const struct {
        const char* what;
        const char* from;
        const char* to;
    } cases[] = {
        {"audio turned down", "m=audio {rtp} ", "m=audio 0 "},
        {"audio on IPv6 only", "IN IP4 127.0.0.1", "IN IP6 ::1"},
        {"secure audio only", "RTP/AVP", "RTP/SAVP"},
        {"no G.711", "RTP/AVP 0 101\n", "RTP/AVP 9 101\n"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // A new line for each case, so the count of journal entries starts at zero.
        SipLineFixture f;
        QByteArray sdp = kFarEndSdp;
        sdp.replace(k.from, k.to);
        f.invite("a1", "<sip:5551234@127.0.0.1>", {}, 40000, true, sdp);
        // The refusal, repeated until an ACK comes, and nothing else.
        QByteArrayList answers = Answers(f.far, 800);
        // Joins equal neighbours, so any number of repeated 488s becomes one. Another answer,
        // before or after them, would remain in the list and fail the comparison.
        answers.erase(std::unique(answers.begin(), answers.end()), answers.end());
        EXPECT_EQ(answers, QByteArrayList{"SIP/2.0 488 Not Acceptable Here"});
        f.pumpUntil([] { return false; }, 100);
        EXPECT_EQ(f.rings(), 0);
        EXPECT_EQ(f.said(siptext::kTurnedAwayAudio), 1);
    }
}

TEST(SipCallsNotOffered, JunkOnThePortIsCountedAndSaidAtMostOnceAMinute)
{
    // Set up before the line, so that what the line prints from its start is captured as well.
    StderrCapture err;
    SipLineFixture f;
    // Six kinds: plain text, bytes that are no text, an INVITE with a broken Via, a response to
    // nothing that was asked, an unknown method and an INVITE without a Via. In 100 rounds that
    // makes 600 datagrams per burst and 1200 in all.
    const QByteArray junk[] = {
        "garbage\r\n\r\n",
        QByteArray(300, '\xff'),
        "INVITE sip:100@127.0.0.1 SIP/2.0\r\nVia: x\r\n\r\n",
        "SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP 127.0.0.1:9;branch=z9hG4bKj\r\n"
        "From: <sip:a@127.0.0.1>;tag=1\r\nTo: <sip:b@127.0.0.1>;tag=2\r\nCall-ID: j\r\n"
        "CSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n",
        "FOO sip:100@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:9;branch=z9hG4bKf\r\n"
        "From: <sip:a@127.0.0.1>;tag=1\r\nTo: <sip:100@127.0.0.1>\r\nCall-ID: f\r\n"
        "CSeq: 1 FOO\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n",
        "INVITE sip:100@127.0.0.1 SIP/2.0\r\nFrom: <sip:a@127.0.0.1>;tag=1\r\n"
        "To: <sip:100@127.0.0.1>\r\nCall-ID: nv\r\nCSeq: 1 INVITE\r\nContent-Length: 0\r\n\r\n",
    };
    constexpr int kRounds = 100;
    int sent = 0;
    RawSip scanner;
    // Bursts, each followed by a question whose answer says it has been read:
    // a registrar's OPTIONS, which the line answers.
    const auto burst = [&](const QByteArray& id) {
        for (int round = 0; round < kRounds; ++round) {
            for (const QByteArray& datagram : junk) {
                scanner.sendRaw(f.port(), datagram);
                ++sent;
            }
            // Asks in rounds 9, 19 and so on up to 99, so at most 60 junk datagrams are on their
            // way before each question.
            if (round % 10 != 9)
                continue;
            // Read before more is sent, so none is lost in the socket's buffer.
            const QByteArray q = id + QByteArray::number(round);
            // The id goes into branch, tag and Call-ID, so each question is a new request: "o1" in
            // round 9 gives o19, in round 19 o119, and "o2" starts with o29.
            scanner.send(f.port(), "OPTIONS sip:100@127.0.0.1 SIP/2.0\n"
                                   "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bK" +
                                       q + "\nFrom: <sip:pbx@127.0.0.1>;tag=" + q +
                                       "\nTo: <sip:100@127.0.0.1>\nCall-ID: " + q +
                                       "\nCSeq: 1 OPTIONS\nMax-Forwards: 70\n"
                                       "Content-Length: 0\n\n");
            ASSERT_FALSE(scanner.receiveMatching("200 OK", 3000).isEmpty());
        }
        f.pumpUntil([] { return false; }, 100);
    };
    const auto said = [&] {
        // Splitting leaves an empty piece after the last newline; without its removal the count
        // would be one too high.
        QByteArrayList all = err.text().split('\n');
        all.removeAll(QByteArray());
        return all;
    };
    burst("o1");
    EXPECT_EQ(said().size(), 1) << err.text().left(2000).constData();
    burst("o2");
    f.clock.advance(30000);
    EXPECT_EQ(said().size(), 1) << err.text().left(2000).constData();
    // 30 s and 31 s make 61 s, just past the minute, so the datagrams counted since the first line
    // are now said in a second one.
    f.clock.advance(31000);
    const QByteArrayList out = said();
    ASSERT_EQ(out.size(), 2) << err.text().left(2000).constData();
    // Every datagram is in the count, none twice.
    int counted = 0;
    for (const QByteArray& line : out) {
        const QRegularExpressionMatch m =
            QRegularExpression("^Parlowin: SIP: (\\d+) datagram").match(QString::fromUtf8(line));
        ASSERT_TRUE(m.hasMatch()) << line.constData();
        // Adds up the numbers of both lines; the sum must equal `sent`, which does not include the
        // OPTIONS.
        counted += m.captured(1).toInt();
    }
    EXPECT_EQ(counted, sent);
    EXPECT_EQ(f.rings(), 0);
}

// The first call is left ringing and holds the line, so every later caller gets 486. Up to the
// limit each is journaled by number, and the 3 beyond it appear as one count when the window ends.
TEST(SipCallsNotOffered, AFloodOfCallersTurnedAwayIsJournaledAsACountPastTenAMinute)
{
    SipLineFixture f;
    f.invite("h1", "<sip:5551234@127.0.0.1>");
    ASSERT_TRUE(f.pumpUntil([&] { return f.rings() == 1; }));
    RawSip flood;
    for (int i = 0; i < SipLines::kTurnedAwayNamedPerMinute + 3; ++i) {
        // The numbers count up from 5551000 for i = 0, which is the first one expected in the
        // journal.
        f.invite("h" + QByteArray::number(100 + i),
                 "<sip:555" + QByteArray::number(1000 + i) + "@x>", {}, 40002, true, {}, &flood);
        // Waiting for each answer before the next call keeps the callers in order.
        ASSERT_FALSE(flood.receiveMatching("486 Busy Here", 2000).isEmpty()) << i;
    }
    ASSERT_TRUE(f.pumpUntil(
        [&] { return f.said(siptext::kTurnedAwayBusy) == SipLines::kTurnedAwayNamedPerMinute; }));
    EXPECT_EQ(f.statuses.front().second, "5551000");
    EXPECT_EQ(f.said(siptext::kTurnedAwayUncounted), 0);
    // The count is not yet known while the window is open, so its entry must be absent before this
    // step and present right after it.
    f.clock.advance(SipLines::kTurnedAwayWindowMs);
    ASSERT_EQ(f.said(siptext::kTurnedAwayUncounted), 1);
    EXPECT_EQ(f.statuses.back().second, "3");
    EXPECT_EQ(f.said(siptext::kTurnedAwayBusy), SipLines::kTurnedAwayNamedPerMinute);
}
