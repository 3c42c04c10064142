// A house phone of an exchange line dials out, on the fake clock with the
// stack on 127.0.0.1: the phone and the provider are far ends that write
// their messages by hand, the phones' registrar is the program's own. Its
// INVITE is challenged, and only one with the phone's password reaches the
// provider, placed through the account; the line shows it as a call dialled
// out, with the number dialled.
#include "base/TelephonyService.h"
#include "telephony/sip/SipDigest.h"
#include "telephony/sip/SipLines.h"
#include "telephony/sip/SipText.h"
#include "tests/support/RawSip.h"
#include "tests/support/SipLineFixture.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tapi;

namespace {

using Fixture = SipLineFixture;

const QByteArray kExchange = "sip:100@127.0.0.1\nRegistrar0=sip:127.0.0.1:{far}\nExchange0=1\n"
                             "[SipPhones]\nUser0=201\nPassword0=secret-201\nLine0=0\nName0=Hall";

// The house phone "201", its INVITEs written by hand.
struct DialingPhone {
    RawSip sip;

    void invite(std::uint16_t to, const QByteArray& number, const QByteArray& id,
                const QByteArray& extra = {})
    {
        QByteArray sdp = kFarEndSdp;
        sdp.replace("{rtp}", QByteArray::number(sip.port()));
        sip.send(to, "INVITE sip:" + number +
                         "@127.0.0.1 SIP/2.0\n"
                         "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bK" +
                         id +
                         "\n"
                         "From: <sip:201@127.0.0.1>;tag=p" +
                         id +
                         "\n"
                         "To: <sip:" +
                         number +
                         "@127.0.0.1>\n"
                         "Call-ID: " +
                         id +
                         "\n"
                         "CSeq: 1 INVITE\n"
                         "Contact: <sip:201@127.0.0.1:{lport}>\n"
                         "Max-Forwards: 70\n" +
                         extra +
                         "Content-Type: application/sdp\n"
                         "Content-Length: {len}\n\n" +
                         sdp);
    }

    // The INVITE for `number` as a phone places it: without credentials as
    // `firstId`, and once challenged again as `secondId` with `password`. The
    // challenge it answered; empty when none came (and nothing more is sent).
    QByteArray inviteWithPassword(std::uint16_t to, const QByteArray& number,
                                  const QByteArray& firstId, const QByteArray& secondId,
                                  const QByteArray& password)
    {
        invite(to, number, firstId);
        const QByteArray challenge = sip.receiveMatching("407", 3000);
        if (!challenge.isEmpty())
            invite(to, number, secondId, credentials(challenge, number, password));
        return challenge;
    }

    // Proxy-Authorization for `number` with `password`, after the challenge.
    static QByteArray credentials(const QByteArray& challenge, const QByteArray& number,
                                  const QByteArray& password)
    {
        const QRegularExpression nonceRe(QStringLiteral("nonce=\"([^\"]+)\""));
        const QByteArray nonce =
            nonceRe.match(QString::fromLatin1(SipHeader(challenge, "Proxy-Authenticate")))
                .captured(1)
                .toLatin1();
        const QByteArray uri = "sip:" + number + "@127.0.0.1";
        DigestCredentials c{"201", "parlowin", nonce,      uri,    {},
                            {},    "c0ffee",   "00000001", "auth", {}};
        c.response = DigestResponse(c, "INVITE", password);
        return "Proxy-Authorization: Digest username=\"201\", realm=\"parlowin\", nonce=\"" +
               nonce + "\", uri=\"" + uri + "\", response=\"" + c.response +
               "\", cnonce=\"c0ffee\", nc=00000001, qop=auth, algorithm=MD5\n";
    }

    void ack(std::uint16_t to, const QByteArray& ok, const QByteArray& id)
    {
        sip.send(to, "ACK sip:100@127.0.0.1 SIP/2.0\n"
                     "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bKa" +
                         id + "\nFrom: <sip:201@127.0.0.1>;tag=p" + id +
                         "\nTo: " + SipHeader(ok, "To") + "\nCall-ID: " + id +
                         "\nCSeq: 1 ACK\nMax-Forwards: 70\nContent-Length: 0\n\n");
    }
};

// The provider's answer to the stack's INVITE `request`.
void Reply(RawSip& from, std::uint16_t to, const QByteArray& request, const QByteArray& status,
           bool withSdp)
{
    QByteArray sdp = kFarEndSdp;
    sdp.replace("{rtp}", QByteArray::number(from.port()));
    from.send(to, "SIP/2.0 " + status + "\nVia: " + SipHeader(request, "Via") + "\nFrom: " +
                      SipHeader(request, "From") + "\nTo: " + SipHeader(request, "To") +
                      ";tag=prov\nCall-ID: " + SipHeader(request, "Call-ID") + "\nCSeq: " +
                      SipHeader(request, "CSeq") + "\nContact: <sip:far@127.0.0.1:{lport}>\n" +
                      (withSdp ? QByteArray("Content-Type: application/sdp\n"
                                            "Content-Length: {len}\n\n") +
                                     sdp
                               : QByteArray("Content-Length: 0\n\n")));
}

} // namespace

TEST(SipExchangeDialOut, AnInviteWithoutThePhonesPasswordNeverReachesTheProvider)
{
    Fixture f(kExchange);
    DialingPhone phone;
    struct Case {
        const char* what;
        QByteArray password; // empty: no credentials at all
    };
    const Case cases[] = {{"no credentials", {}}, {"a wrong password", "guess"}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray id = "s" + QByteArray::number(++n);
        phone.invite(f.port(), "5550123", id);
        const QByteArray challenge = phone.sip.receiveMatching("407", 3000);
        ASSERT_FALSE(challenge.isEmpty());
        if (!c.password.isEmpty()) {
            phone.invite(f.port(), "5550123", id + "b",
                         DialingPhone::credentials(challenge, "5550123", c.password));
            const QByteArray refused = phone.sip.receive(3000);
            EXPECT_FALSE(refused.startsWith("SIP/2.0 1") || refused.startsWith("SIP/2.0 2"))
                << refused.constData();
        }
    }
    EXPECT_TRUE(f.far.receiveMatching("INVITE", 1000).isEmpty());
    f.pumpUntil([] { return false; }, 200);
    EXPECT_EQ(f.find(LINE_CALLSTATE, LINECALLSTATE_DIALING), nullptr);
}

TEST(SipExchangeDialOut, APhonesCallIsPlacedThroughTheAccountWithItsRingingAndAnswerRelayed)
{
    Fixture f(kExchange);
    DialingPhone phone;
    const QByteArray challenge =
        phone.inviteWithPassword(f.port(), "5550123", "d1", "d2", "secret-201");
    ASSERT_FALSE(challenge.isEmpty());
    const QByteArray out = f.far.receiveMatching("INVITE", 3000);
    ASSERT_FALSE(out.isEmpty()) << phone.sip.receive(1000).constData();
    // Through the account's registrar, with the account's own identity.
    EXPECT_TRUE(SipHeader(out, "Route").contains("127.0.0.1:" + QByteArray::number(f.far.port())))
        << out.constData();
    EXPECT_TRUE(out.startsWith("INVITE sip:5550123@127.0.0.1")) << out.constData();
    EXPECT_TRUE(SipHeader(out, "From").contains("sip:100@127.0.0.1")) << out.constData();
    // The line shows a call dialled out, with the number, as the program's own.
    ASSERT_TRUE(f.pumpUntil([&] { return f.find(LINE_CALLSTATE, LINECALLSTATE_DIALING); }));
    const std::uint32_t hCall = f.find(LINE_CALLSTATE, LINECALLSTATE_DIALING)->device;
    LineCallInfo info;
    ASSERT_EQ(f.lines->lineGetCallInfo(hCall, info), 0);
    EXPECT_EQ(info.calledId, "5550123");
    ASSERT_TRUE(f.pumpUntil([&] { return f.said(siptext::kDialledOnPhone) == 1; }));
    EXPECT_EQ(f.statuses.back().second, "Hall");

    Reply(f.far, f.port(), out, "180 Ringing", false);
    EXPECT_FALSE(phone.sip.receiveMatching("180", 3000).isEmpty());
    Reply(f.far, f.port(), out, "200 OK", true);
    const QByteArray ok = phone.sip.receiveMatching("200", 3000);
    ASSERT_FALSE(ok.isEmpty());
    EXPECT_TRUE(ok.contains("m=audio")) << ok.constData();
    phone.ack(f.port(), ok, "d2");
    ASSERT_TRUE(f.pumpUntil([&] { return f.find(LINE_CALLSTATE, LINECALLSTATE_CONNECTED); }));

    // The far end hangs up: so does the phone's leg.
    const QByteArray ack = f.far.receiveMatching("ACK", 3000);
    ASSERT_FALSE(ack.isEmpty());
    f.far.send(f.port(), "BYE sip:100@127.0.0.1 SIP/2.0\n"
                         "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bKpbye\n"
                         "From: " +
                             SipHeader(ack, "To") + "\nTo: " + SipHeader(ack, "From") +
                             "\nCall-ID: " + SipHeader(ack, "Call-ID") +
                             "\nCSeq: 2 BYE\nMax-Forwards: 70\nContent-Length: 0\n\n");
    EXPECT_FALSE(phone.sip.receiveMatching("BYE", 3000).isEmpty());
    ASSERT_TRUE(f.pumpUntil([&] { return f.find(LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED); }));
}

TEST(SipExchangeDialOut, APhonesCallIsRefusedUntilTheProgramHasOpenedTheLine)
{
    // While the program is starting the phones are registered already, but a
    // call out would have no line to follow it: the phone hears it cannot go
    // out now, and the provider never rings the number.
    Fixture f(kExchange, false);
    DialingPhone phone;
    const QByteArray challenge =
        phone.inviteWithPassword(f.port(), "5550123", "w1", "w2", "secret-201");
    ASSERT_FALSE(challenge.isEmpty());
    const QByteArray refused = phone.sip.receiveMatching("480", 3000);
    EXPECT_FALSE(refused.isEmpty());
    EXPECT_TRUE(f.far.receiveMatching("INVITE", 500).isEmpty());

    // Once the line is open the same call goes out.
    f.open();
    phone.invite(f.port(), "5550123", "w3");
    // The first call's challenge is sent again until answered: this call's own.
    QByteArray again;
    for (int i = 0; i < 20 && !again.contains("Call-ID: w3"); ++i)
        again = phone.sip.receiveMatching("407", 3000);
    ASSERT_TRUE(again.contains("Call-ID: w3"));
    phone.invite(f.port(), "5550123", "w4",
                 DialingPhone::credentials(again, "5550123", "secret-201"));
    EXPECT_FALSE(f.far.receiveMatching("INVITE", 3000).isEmpty());
}

// A phone's call out that the provider answers with early audio (183 with a
// description) is connected for the program from then on, so its recording
// holds the announcement; the answer after it changes nothing, and a refusal
// after it ends the call as a hang-up, never as busy. A call that only rang
// is refused as busy, as before, and then ends: the phone has hung up.
TEST(SipExchangeDialOut, EarlyAudioConnectsTheCallForTheProgramUntilItsEnd)
{
    struct Case {
        const char* what;
        QByteArray progress; // the provider's provisional answer
        bool withSdp;
        QByteArray final; // the provider's final answer; "CANCEL": the phone gives up
        bool connected;   // the program sees the call connected
        bool busy;        // the program hears busy
    };
    const Case cases[] = {
        {"an announcement, then the answer", "183 Session Progress", true, "200 OK", true, false},
        {"an announcement, then unavailable", "183 Session Progress", true,
         "480 Temporarily Unavailable", true, false},
        {"an announcement, then busy", "183 Session Progress", true, "486 Busy Here", true, false},
        {"an announcement, then the phone hangs up", "183 Session Progress", true, "CANCEL", true,
         false},
        {"ringing only, then busy", "180 Ringing", false, "486 Busy Here", false, true},
        {"progress without audio, then busy", "183 Session Progress", false, "486 Busy Here", false,
         true},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Fixture f(kExchange);
        DialingPhone phone;
        const QByteArray id = "e" + QByteArray::number(++n);
        const QByteArray challenge =
            phone.inviteWithPassword(f.port(), "5550123", id, id + "b", "secret-201");
        ASSERT_FALSE(challenge.isEmpty());
        const QByteArray out = f.far.receiveMatching("INVITE", 3000);
        ASSERT_FALSE(out.isEmpty());
        ASSERT_TRUE(f.pumpUntil([&] { return f.find(LINE_CALLSTATE, LINECALLSTATE_DIALING); }));

        // The stack's own 183, saying the call is under way, comes first.
        ASSERT_FALSE(phone.sip.receiveMatching("183", 3000).isEmpty());
        Reply(f.far, f.port(), out, k.progress, k.withSdp);
        const QByteArray relayed = phone.sip.receiveMatching(k.progress.left(3), 3000);
        ASSERT_FALSE(relayed.isEmpty());
        EXPECT_EQ(relayed.contains("m=audio"), k.withSdp) << relayed.constData();
        f.pumpUntil([&] { return f.find(LINE_CALLSTATE, LINECALLSTATE_CONNECTED); }, 1000);
        EXPECT_EQ(f.find(LINE_CALLSTATE, LINECALLSTATE_CONNECTED) != nullptr, k.connected);
        // The announcement has ended, the called party's phone rings on for
        // longer than an answered far end may be silent: the call goes on.
        for (int i = 0; i < 40; ++i)
            f.clock.advance(1000);
        f.pumpUntil([] { return false; }, 100);
        EXPECT_EQ(f.said(siptext::kFarEndSilent), 0);
        EXPECT_EQ(f.find(LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED), nullptr);

        if (k.final == "CANCEL") {
            phone.sip.send(f.port(), "CANCEL sip:5550123@127.0.0.1 SIP/2.0\n"
                                     "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bK" +
                                         id + "b\nFrom: <sip:201@127.0.0.1>;tag=p" + id +
                                         "b\nTo: <sip:5550123@127.0.0.1>\nCall-ID: " + id +
                                         "b\nCSeq: 1 CANCEL\nMax-Forwards: 70\n"
                                         "Content-Length: 0\n\n");
            EXPECT_FALSE(f.far.receiveMatching("CANCEL", 3000).isEmpty());
        } else {
            Reply(f.far, f.port(), out, k.final, k.final.startsWith("200"));
            const QByteArray toPhone = phone.sip.receiveMatching(k.final.left(3), 3000);
            ASSERT_FALSE(toPhone.isEmpty());
            if (k.final.startsWith("200")) {
                phone.ack(f.port(), toPhone, id + "b");
                f.pumpUntil([] { return false; }, 300);
                EXPECT_EQ(f.find(LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED), nullptr);
                const QByteArray ack = f.far.receiveMatching("ACK", 3000);
                ASSERT_FALSE(ack.isEmpty());
                f.far.send(f.port(), "BYE sip:100@127.0.0.1 SIP/2.0\n"
                                     "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bKpbye\n"
                                     "From: " +
                                         SipHeader(ack, "To") + "\nTo: " + SipHeader(ack, "From") +
                                         "\nCall-ID: " + SipHeader(ack, "Call-ID") +
                                         "\nCSeq: 2 BYE\nMax-Forwards: 70\nContent-Length: 0\n\n");
            }
        }
        ASSERT_TRUE(f.pumpUntil([&] { return f.find(LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED); }))
            << phone.sip.receive(500).constData();
        // Connected once: the answer after the early audio is no news to the program.
        int connected = 0;
        int busy = 0;
        for (const SipLineEvent& e : f.events) {
            connected += e.msg == LINE_CALLSTATE && e.p1 == LINECALLSTATE_CONNECTED;
            busy += e.msg == LINE_CALLSTATE && e.p1 == LINECALLSTATE_BUSY;
        }
        EXPECT_EQ(connected, k.connected ? 1 : 0);
        EXPECT_EQ(busy, k.busy ? 1 : 0);
    }
}

// The announcement comes from one place, the called party's voice from
// another (the answer's description moves the audio): the phone hears the
// called party, not the silence of the announcement's address.
TEST(SipExchangeDialOut, TheAnswerAfterEarlyAudioMayMoveTheAudio)
{
    Fixture f(kExchange);
    DialingPhone phone;
    const QByteArray challenge =
        phone.inviteWithPassword(f.port(), "5550123", "m1", "m2", "secret-201");
    ASSERT_FALSE(challenge.isEmpty());
    const QByteArray out = f.far.receiveMatching("INVITE", 3000);
    ASSERT_FALSE(out.isEmpty());
    const QRegularExpression portRe(QStringLiteral("m=audio (\\d+)"));
    const auto stackRtp =
        static_cast<std::uint16_t>(portRe.match(QString::fromLatin1(out)).captured(1).toUInt());
    ASSERT_NE(stackRtp, 0);
    RawSip announcer; // its address is the 183's
    RawSip called;    // its address is the 200's
    std::uint16_t seq = 0;
    const auto sendRtp = [&](RawSip& from, char payload) {
        QByteArray packet(12, '\0');
        packet[0] = char(0x80);
        packet[2] = char(seq >> 8);
        packet[3] = char(seq & 0xFF);
        const std::uint32_t ts = seq * 160u;
        for (int i = 0; i < 4; ++i)
            packet[4 + i] = char((ts >> (24 - 8 * i)) & 0xFF);
        packet[8] = 0x12;
        ++seq;
        from.sendRaw(stackRtp, packet + QByteArray(160, payload));
    };
    // What the phone is sent that is not silence (mu-law 0xFF and 0x7F are 0).
    const auto phoneHearsSound = [&] {
        for (QByteArray d = phone.sip.receive(0); !d.isEmpty(); d = phone.sip.receive(0))
            if (d.size() == 172 && static_cast<unsigned char>(d[0]) == 0x80)
                for (int i = 12; i < d.size(); ++i)
                    if (d[i] != char(0xFF) && d[i] != char(0x7F))
                        return true;
        return false;
    };

    QByteArray early = kFarEndSdp;
    early.replace("{rtp}", QByteArray::number(announcer.port()));
    QByteArray reply = "SIP/2.0 183 Session Progress\nVia: " + SipHeader(out, "Via") +
                       "\nFrom: " + SipHeader(out, "From") + "\nTo: " + SipHeader(out, "To") +
                       ";tag=prov\nCall-ID: " + SipHeader(out, "Call-ID") +
                       "\nCSeq: " + SipHeader(out, "CSeq") +
                       "\nContact: <sip:far@127.0.0.1:{lport}>\n"
                       "Content-Type: application/sdp\nContent-Length: {len}\n\n" +
                       early;
    f.far.send(f.port(), reply);
    ASSERT_TRUE(f.pumpUntil([&] { return f.find(LINE_CALLSTATE, LINECALLSTATE_CONNECTED); }));
    // The announcement's address sends silence for a while, then stops.
    int sent = 0;
    f.pumpUntil([&] { return (sendRtp(announcer, char(0xFF)), ++sent) >= 40; });
    EXPECT_FALSE(phoneHearsSound());

    QByteArray answer = kFarEndSdp;
    answer.replace("{rtp}", QByteArray::number(called.port()));
    reply.replace("183 Session Progress", "200 OK").replace(early, answer);
    f.far.send(f.port(), reply);
    const QByteArray ok = phone.sip.receiveMatching("200", 3000);
    ASSERT_FALSE(ok.isEmpty());
    phone.ack(f.port(), ok, "m2");
    EXPECT_TRUE(f.pumpUntil([&] {
        sendRtp(called, char(0x00));
        return phoneHearsSound();
    }));
}
