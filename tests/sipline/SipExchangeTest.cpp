// An exchange line on the fake clock, its stack on 127.0.0.1: the provider and
// the house's phones are far ends that write their messages by hand. A call
// from the provider rings the phones once the program says so, the first to
// answer takes it, and the others stop ringing.
#include "base/TelephonyService.h"
#include "telephony/sip/PhoneDirectory.h"
#include "telephony/sip/SipLines.h"
#include "telephony/sip/SipText.h"
#include "tests/support/RawSip.h"
#include "tests/support/SipLineFixture.h"

#include <gtest/gtest.h>
#include <memory>

using namespace tapi;

namespace {

using Fixture = SipLineFixture;

// The house's phones of line 0, each a far end of its own, all registered.
class FakePhones final : public PhoneDirectory {
public:
    // Holding the socket by pointer lets the vector move a Phone while it grows, and the RawSip
    // itself stays where it is. The port in entry.contact belongs to this same socket, so an
    // INVITE to the contact arrives here.
    struct Phone {
        std::unique_ptr<RawSip> sip = std::make_unique<RawSip>();
        RegisteredPhone entry;
    };
    std::vector<Phone> phones;

    explicit FakePhones(const std::vector<std::pair<std::string, std::string>>& users)
    {
        for (const auto& [user, name] : users) {
            Phone p;
            // Read before push_back, so the index is the phone's place in the vector: 0 for the
            // first user, 1 for the second.
            p.entry.index = static_cast<int>(phones.size());
            p.entry.user = user;
            p.entry.name = name;
            p.entry.line = 0;
            p.entry.contact = "sip:" + user + "@127.0.0.1:" + std::to_string(p.sip->port());
            phones.push_back(std::move(p));
        }
    }
    RawSip& operator[](std::size_t i) { return *phones[i].sip; }

    std::vector<RegisteredPhone> registeredPhones(int line) const override
    {
        std::vector<RegisteredPhone> out;
        for (const Phone& p : phones)
            if (p.entry.line == line)
                out.push_back(p.entry);
        return out;
    }
    std::optional<RegisteredPhone> phoneByUser(const std::string& user) const override
    {
        for (const Phone& p : phones)
            if (p.entry.user == user)
                return p.entry;
        return std::nullopt;
    }
    // No request is recognised as coming from a phone that wants to dial, which suits these tests:
    // their calls start at the provider, and what the phones send later belongs to a call that
    // already stands.
    std::optional<RegisteredPhone> authorizeRequest(const sip_msg*) override
    {
        return std::nullopt;
    }
};

// A phone's answer to the stack's INVITE `request`.
void Answer(RawSip& phone, std::uint16_t to, const QByteArray& request, int code,
            const QByteArray& reason, bool withSdp)
{
    // The phone's signalling port also stands in as its RTP port, so SIP answers and audio reach
    // one socket and a test has to tell them apart by content. The {lport} and {len} marks stay in
    // the text given to send.
    QByteArray sdp = kFarEndSdp;
    sdp.replace("{rtp}", QByteArray::number(phone.port()));
    // Via, From, Call-ID and CSeq go back as they came, because the stack matches a response to
    // its INVITE by them. The tag added to To is the same for a 180 and a 200, which keeps both in
    // one dialog.
    phone.send(to, "SIP/2.0 " + QByteArray::number(code) + " " + reason +
                       "\n"
                       "Via: " +
                       SipHeader(request, "Via") +
                       "\n"
                       "From: " +
                       SipHeader(request, "From") +
                       "\n"
                       "To: " +
                       SipHeader(request, "To") +
                       ";tag=phone\n"
                       "Call-ID: " +
                       SipHeader(request, "Call-ID") +
                       "\n"
                       "CSeq: " +
                       SipHeader(request, "CSeq") +
                       "\n"
                       "Contact: <sip:phone@127.0.0.1:{lport}>\n" +
                       (withSdp ? QByteArray("Content-Type: application/sdp\n"
                                             "Content-Length: {len}\n\n") +
                                      sdp
                                : QByteArray("Content-Length: 0\n\n")));
}

// The phones are declared before the line because the line is given their address, and members are
// destroyed in reverse order, so the directory outlives the stack that asks it. hCall stays 0
// until ringPhones has run.
struct ExchangeFixture {
    FakePhones phones{{{"kitchen", "Kitchen"}, {"desk", "Front desk"}}};
    Fixture f{"sip:100@127.0.0.1\nExchange0=1", true, &phones};
    std::uint32_t hCall = 0;

    // A call from the provider, offered and let through: every phone rings.
    void ringPhones(std::vector<QByteArray>& invites)
    {
        // The caller calls himself J Doe here, while the phones are rung with another name further
        // down, so a test can see which of the two a phone displays.
        f.invite("x1", "\"J Doe\" <sip:5551234@127.0.0.1>");
        ASSERT_TRUE(f.pumpUntil([&] { return f.rings() == 1; }));
        hCall = f.find(LINE_CALLSTATE, LINECALLSTATE_OFFERING)->device;
        ASSERT_EQ(f.lines->lineRingExtensions(hCall, "5551234", "Green Thumb"), 0);
        // The invites are gathered in the order of the phones, so invites[i] is what phones[i] has
        // to answer. They leave through a reference because an ASSERT needs a function that
        // returns void.
        for (std::size_t i = 0; i < phones.phones.size(); ++i) {
            invites.push_back(phones[i].receiveMatching("INVITE", 3000));
            ASSERT_FALSE(invites.back().isEmpty()) << i;
            // A phone's CANCEL can only follow its ringing.
            Answer(phones[i], f.port(), invites.back(), 180, "Ringing", false);
        }
    }
};

} // namespace

// Follows one call through its whole life: held back, rung out, taken by the kitchen, a key passed
// on, and hung up by the phone. Later requests are built from headers of earlier ones, so the
// steps can't change places.
TEST(SipExchange, ThePhonesRingOnlyWhenAskedShowingTheCallerAndTheFirstToAnswerTakesTheCall)
{
    ExchangeFixture x;
    Fixture& f = x.f;
    // Before the program let the caller through, no phone rings.
    f.invite("x0", "<sip:5550000@127.0.0.1>");
    ASSERT_TRUE(f.pumpUntil([&] { return f.rings() == 1; }));
    // Half a second without an INVITE on the first phone, although the line already rings, shows
    // that the offer alone doesn't start the phones.
    EXPECT_TRUE(x.phones[0].receiveMatching("INVITE", 500).isEmpty());
    const std::uint32_t first = f.find(LINE_CALLSTATE, LINECALLSTATE_OFFERING)->device;
    ASSERT_EQ(f.lines->lineDrop(first), 0);
    // ringPhones waits for a first ring and takes the handle of the first offer it finds. Events
    // left from x0 would satisfy both and hand it the call that was just dropped.
    f.events.clear();

    std::vector<QByteArray> invites;
    x.ringPhones(invites);
    for (const QByteArray& invite : invites) {
        // Number and name have different sources: the number is the caller's own, the name is the
        // one passed to lineRingExtensions, so Green Thumb has replaced J Doe.
        EXPECT_TRUE(SipHeader(invite, "From").contains("sip:5551234@")) << invite.constData();
        EXPECT_TRUE(SipHeader(invite, "From").contains("Green Thumb")) << invite.constData();
        // Only G.711 and telephone events are offered to a phone.
        EXPECT_TRUE(invite.contains("PCMU/8000")) << invite.constData();
        EXPECT_FALSE(invite.contains("opus")) << invite.constData();
    }
    Answer(x.phones[0], f.port(), invites[0], 200, "OK", true);
    // The provider gets the answer, the other phone its CANCEL, and the line is
    // connected without the program's answer, as a pickup on an extension.
    const QByteArray ok = f.far.receiveMatching("200", 3000);
    // The To header of this answer carries the tag the stack chose. The ACK and the INFO below
    // have to repeat it, or they would not belong to the call.
    ASSERT_FALSE(ok.isEmpty());
    // The ACK of a 200 is a transaction of its own, hence a new branch, but it keeps the INVITE's
    // CSeq number 1.
    f.far.send(f.port(), "ACK sip:100@127.0.0.1 SIP/2.0\n"
                         "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bKx1ack\n"
                         "From: \"J Doe\" <sip:5551234@127.0.0.1>;tag=fx1\n"
                         "To: " +
                             SipHeader(ok, "To") +
                             "\n"
                             "Call-ID: x1\n"
                             "CSeq: 1 ACK\n"
                             "Max-Forwards: 70\n"
                             "Content-Length: 0\n\n");
    EXPECT_FALSE(x.phones[1].receiveMatching("CANCEL", 3000).isEmpty());
    ASSERT_TRUE(f.pumpUntil([&] { return f.find(LINE_CALLSTATE, LINECALLSTATE_CONNECTED); }));
    EXPECT_EQ(f.said(siptext::kPickedUpOnPhone), 1);
    // The status carries the name of the phone that took the call as its text, so the journal can
    // say who answered.
    EXPECT_EQ(f.statuses.back().second, "Kitchen");
    // With the call taken on a phone, the program's own answer comes too late and is turned down
    // as a wrong call state.
    EXPECT_EQ(f.lines->lineAnswer(x.hCall), LINEERR_INVALCALLSTATE);
    // Kept for the hang-up below. Skipping the four characters of "ACK " and reading to the next
    // blank gives the address for the BYE, and From and To change places because the phone is now
    // the one that asks.
    const QByteArray ack = x.phones[0].receiveMatching("ACK", 3000);
    ASSERT_FALSE(ack.isEmpty());
    // A key the caller presses is the phone's to hear, as a telephone event,
    // and never the program's: the keypad sees nothing.
    ASSERT_EQ(f.lines->lineMonitorDigits(x.hCall, LINEDIGITMODE_DTMF), 0);
    // A new request within the dialog needs a higher CSeq than the INVITE's 1, so this one has 2.
    f.far.send(f.port(), "INFO sip:100@127.0.0.1 SIP/2.0\n"
                         "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bKx1info\n"
                         "From: \"J Doe\" <sip:5551234@127.0.0.1>;tag=fx1\n"
                         "To: " +
                             SipHeader(ok, "To") +
                             "\n"
                             "Call-ID: x1\n"
                             "CSeq: 2 INFO\n"
                             "Max-Forwards: 70\n"
                             "Content-Type: application/dtmf-relay\n"
                             "Content-Length: {len}\n\n"
                             "Signal=#\nDuration=160\n");
    EXPECT_FALSE(f.far.receiveMatching("200 OK", 3000).isEmpty());
    bool event = false;
    // Audio and SIP messages reach the same socket and are passed over. An event packet has a
    // 12-byte RTP header and 4 bytes of payload, so 16 at least. Version 2 shows as 0x80 under the
    // mask 0xc0, the mask 0x7f takes the marker off the payload type, and byte 12 is the event
    // code.
    for (int i = 0; i < 200 && !event; ++i) {
        const QByteArray packet = x.phones[0].receive(100);
        // RTP of payload type 101, event 11 ("#").
        event = packet.size() >= 16 && (packet[0] & 0xc0) == 0x80 && (packet[1] & 0x7f) == 101 &&
                packet[12] == 11;
    }
    EXPECT_TRUE(event);
    // The digit would be reported through the line's events, so they get 200 ms to arrive before
    // their absence counts.
    f.pumpUntil([] { return false; }, 200);
    EXPECT_EQ(f.find(LINE_MONITORDIGITS), nullptr);
    // The phone hangs up: the provider's leg ends with it.
    x.phones[0].send(f.port(), "BYE " + ack.mid(4, ack.indexOf(' ', 4) - 4) +
                                   " SIP/2.0\n"
                                   "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bKbye1\n"
                                   "From: " +
                                   SipHeader(ack, "To") +
                                   "\n"
                                   "To: " +
                                   SipHeader(ack, "From") +
                                   "\n"
                                   "Call-ID: " +
                                   SipHeader(ack, "Call-ID") +
                                   "\n"
                                   "CSeq: 2 BYE\n"
                                   "Max-Forwards: 70\n"
                                   "Content-Length: 0\n\n");
    EXPECT_FALSE(f.far.receiveMatching("BYE", 3000).isEmpty());
    ASSERT_TRUE(f.pumpUntil([&] { return f.find(LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED); }));
}

// The two ways a ringing ends without a phone taking it. Both must send a CANCEL to each phone and
// leave no pickup in the journal.
TEST(SipExchange, TheProgramsAnswerOrTheCallersHangUpStopsEveryPhoneRinging)
{
    for (const bool programAnswers : {true, false}) {
        SCOPED_TRACE(programAnswers ? "the program answers" : "the caller hangs up");
        ExchangeFixture x;
        Fixture& f = x.f;
        std::vector<QByteArray> invites;
        x.ringPhones(invites);
        if (programAnswers) {
            ASSERT_EQ(f.lines->lineAnswer(x.hCall), 0);
            EXPECT_FALSE(f.far.receiveMatching("200", 3000).isEmpty());
        } else {
            // A CANCEL names the INVITE it stops by the same branch, z9hG4bKx1, and the same CSeq
            // number, 1. Its To has no tag, as in the INVITE.
            f.far.send(f.port(), "CANCEL sip:100@127.0.0.1 SIP/2.0\n"
                                 "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bKx1\n"
                                 "From: \"J Doe\" <sip:5551234@127.0.0.1>;tag=fx1\n"
                                 "To: <sip:100@127.0.0.1>\n"
                                 "Call-ID: x1\n"
                                 "CSeq: 1 CANCEL\n"
                                 "Max-Forwards: 70\n"
                                 "Content-Length: 0\n\n");
            ASSERT_TRUE(
                f.pumpUntil([&] { return f.find(LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED); }));
        }
        for (std::size_t i = 0; i < x.phones.phones.size(); ++i)
            EXPECT_FALSE(x.phones[i].receiveMatching("CANCEL", 3000).isEmpty()) << i;
        EXPECT_EQ(f.said(siptext::kPickedUpOnPhone), 0);
    }
}

// Both phones send their 200 before the test waits for anything. The second call can't be
// cancelled once answered, so it has to be ended with a BYE, while the kitchen keeps the caller.
TEST(SipExchange, APhoneThatAnswersInTheSameInstantAsAnotherGetsItsBye)
{
    ExchangeFixture x;
    Fixture& f = x.f;
    std::vector<QByteArray> invites;
    x.ringPhones(invites);
    Answer(x.phones[0], f.port(), invites[0], 200, "OK", true);
    Answer(x.phones[1], f.port(), invites[1], 200, "OK", true);
    EXPECT_FALSE(x.phones[1].receiveMatching("BYE", 3000).isEmpty());
    ASSERT_TRUE(f.pumpUntil([&] { return f.find(LINE_CALLSTATE, LINECALLSTATE_CONNECTED); }));
    EXPECT_EQ(f.said(siptext::kPickedUpOnPhone), 1);
    EXPECT_EQ(f.statuses.back().second, "Kitchen");
    // The loser's BYE must not spill over to the winner: half a second passes without one on the
    // kitchen's leg.
    EXPECT_TRUE(x.phones[0].receiveMatching("BYE", 500).isEmpty());
}

// Require is a demand and Supported a mere offer, so "Supported: timer" is no ground for refusal,
// but an option under Require that the stack lacks is answered with 420.
TEST(SipExchange, AnInviteThatRequiresAnExtensionTheStackLacksIsRefusedWithUnsupported)
{
    for (const char* required : {"100rel", "timer", "timer, 100rel"}) {
        SCOPED_TRACE(required);
        Fixture f;
        f.invite("r1", "<sip:5551234@127.0.0.1>",
                 QByteArray("Require: ") + required + "\nSupported: timer\n");
        const QByteArray refused = f.far.receiveMatching("420", 3000);
        ASSERT_FALSE(refused.isEmpty());
        // Five characters are enough to find the first option named: "100rel" is looked for as
        // "100re", and "timer, 100rel" as "timer".
        EXPECT_TRUE(SipHeader(refused, "Unsupported").contains(QByteArray(required).left(5)))
            << refused.constData();
        f.pumpUntil([] { return false; }, 200);
        EXPECT_EQ(f.rings(), 0);
    }
}

// The kitchen sends three new INVITEs within its standing call. Each must be answered with a
// description of the audio, the audio must follow the phone to its new port, and the provider's
// call must survive.
TEST(SipExchange, APhoneHoldsResumesAndRefreshesItsLegWhileTheProvidersGoesOn)
{
    ExchangeFixture x;
    Fixture& f = x.f;
    std::vector<QByteArray> invites;
    x.ringPhones(invites);
    Answer(x.phones[0], f.port(), invites[0], 200, "OK", true);
    ASSERT_FALSE(f.far.receiveMatching("200", 3000).isEmpty());
    ASSERT_TRUE(f.pumpUntil([&] { return f.find(LINE_CALLSTATE, LINECALLSTATE_CONNECTED); }));
    const QByteArray ack = x.phones[0].receiveMatching("ACK", 3000);
    ASSERT_FALSE(ack.isEmpty());
    const QByteArray contact = SipHeader(invites[0], "Contact");
    // Cuts the address out of the angle brackets: in "<sip:a@h>" they stand at 0 and 8, so 7
    // characters from position 1 give "sip:a@h". Requests within the call go to this contact.
    const QByteArray target =
        contact.mid(contact.indexOf('<') + 1, contact.indexOf('>') - contact.indexOf('<') - 1);
    struct Case {
        const char* what;
        QByteArray sdp; // empty: an INVITE without an offer
    };
    QByteArray held = kFarEndSdp, resumed = kFarEndSdp;
    held.replace("c=IN IP4 127.0.0.1", "c=IN IP4 0.0.0.0").append("a=sendonly\n");
    held.replace("{rtp}", QByteArray::number(x.phones[0].port()));
    // Resumed from another port: the phone's audio goes there from now on.
    RawSip moved;
    resumed.replace("{rtp}", QByteArray::number(moved.port()));
    // The refresh comes last and brings no offer, so the stack has to put its own into the 200. It
    // must not undo the move to the new port that the resume made.
    const Case cases[] = {{"hold", held}, {"resume", resumed}, {"refresh", {}}};
    // Raised before use, so the three requests have 2, 3 and 4. The number also ends the branch,
    // which makes each a new transaction and not a repeat.
    int cseq = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++cseq;
        x.phones[0].send(
            f.port(),
            "INVITE " + target +
                " SIP/2.0\n"
                "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bKre" +
                QByteArray::number(cseq) + "\nFrom: " + SipHeader(ack, "To") +
                "\nTo: " + SipHeader(ack, "From") + "\nCall-ID: " + SipHeader(ack, "Call-ID") +
                "\nCSeq: " + QByteArray::number(cseq) +
                " INVITE\nContact: <sip:phone@127.0.0.1:{lport}>\nMax-Forwards: 70\n" +
                (c.sdp.isEmpty()
                     ? QByteArray("Content-Length: 0\n\n")
                     : "Content-Type: application/sdp\nContent-Length: {len}\n\n" + c.sdp));
        const QByteArray ok = x.phones[0].receiveMatching("200 OK", 3000);
        ASSERT_FALSE(ok.isEmpty());
        EXPECT_TRUE(ok.contains("m=audio")) << ok.constData();
    }
    bool audio = false;
    // Waits at most 50 times 100 ms. No SIP is sent to this socket, so a packet longer than the
    // 12-byte header with payload type 0, which is PCMU, is the call's audio at its new place.
    for (int i = 0; i < 50 && !audio; ++i) {
        const QByteArray packet = moved.receive(100);
        audio = packet.size() > 12 && (packet[1] & 0x7f) == 0;
    }
    EXPECT_TRUE(audio);
    // The provider's leg heard nothing of it, and the line's call goes on.
    EXPECT_TRUE(f.far.receiveMatching("BYE", 500).isEmpty());
    f.pumpUntil([] { return false; }, 200);
    EXPECT_EQ(f.find(LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED), nullptr);
}
