// The house phones' registrar of an exchange line on 127.0.0.1: phones written
// by hand and baresip register with their passwords, wrong ones and strangers
// are refused without a binding, bindings expire, are removed and survive a
// restart of the program by the phones registering again, and a burst of wrong
// passwords from one address is answered nothing while a good phone registers.
// With a file to keep them in, bindings outlast a restart: the phone is rung
// before it registers again.
#include "base/TelephonyService.h"
#include "telephony/sip/SipDigest.h"
#include "telephony/sip/SipStack.h"
#include "telephony/sip/SipText.h"
#include "tests/support/FreePort.h"
#include "tests/support/HousePhone.h"
#include "tests/support/RawSip.h"
#include "tests/support/SipLineFixture.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

using namespace tapi;

namespace {

// Registration is exercised from both ends: phones send REGISTERs over loopback, and the tests
// compare the SIP answers with the bindings the stack lists. The usual path is a HouseConfig,
// adjusted by the test, then a SipStack, start(), and boundPort() for the port to send to.
// HandPhone answers the digest challenge itself and reads one answer per request, while baresip
// phones work at their own pace and are polled for with WaitUntil. ContactsOf reads the bindings
// from a SipStack or from the lines of a SipLineFixture. The fixture serves where journal entries
// or calls matter too.
SipConfig HouseConfig(std::uint16_t port = 0)
{
    SipConfig c;
    c.listenHost = QStringLiteral("127.0.0.1");
    // With the default 0 a test must ask boundPort() for the real port. The restart test passes
    // the earlier port instead, because its phone goes on registering there.
    c.listenPort = port;
    SipAccount a;
    a.aor = QStringLiteral("sip:100@127.0.0.1");
    a.user = QStringLiteral("100");
    a.domain = QStringLiteral("127.0.0.1");
    // Phones are served on an exchange line; with this false the same REGISTER is answered 501.
    a.exchange = true;
    c.accounts.push_back(a);
    // The two passwords differ, so a test can offer one phone's password for the other and expect
    // a 403.
    c.phones.push_back(
        {0, QStringLiteral("201"), QStringLiteral("secret-201"), 0, QStringLiteral("Hall")});
    c.phones.push_back(
        {1, QStringLiteral("202"), QStringLiteral("secret-202"), 0, QStringLiteral("Desk")});
    // Low enough for the binding of 1 s in the expiry test. With 60 here, that request would be
    // answered 423 instead.
    c.phoneMinExpires = 1;
    c.keepAliveMs = 0;
    return c;
}

// A phone written by hand: REGISTERs with a Contact of its own port.
struct HandPhone {
    RawSip sip;
    // Numbers the requests of this phone and also ends the Via branch, so each REGISTER is a new
    // transaction. The Call-ID stays the same, as is usual for the refreshes of one phone.
    int cseq = 0;

    // Sends one REGISTER and returns what comes back, or an empty array if nothing arrives within
    // 2 s. `extra` stands just before Content-Length, so it must consist of whole header lines,
    // each with its own newline.
    QByteArray send(std::uint16_t to, const QByteArray& toUser, const QByteArray& extra)
    {
        ++cseq;
        const QByteArray n = QByteArray::number(cseq);
        sip.send(to, "REGISTER sip:127.0.0.1 SIP/2.0\n"
                     "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bKreg" +
                         n +
                         "\n"
                         "From: <sip:" +
                         toUser + "@127.0.0.1>;tag=ft\nTo: <sip:" + toUser +
                         "@127.0.0.1>\n"
                         "Call-ID: reg-{lport}\nCSeq: " +
                         n + " REGISTER\nMax-Forwards: 70\n" + extra + "Content-Length: 0\n\n");
        return sip.receive(2000);
    }

    // A REGISTER answered 401 first, then sent again with credentials for
    // `authUser` and `password`: the final answer.
    QByteArray registerAs(std::uint16_t to, const QByteArray& toUser, const QByteArray& authUser,
                          const QByteArray& password, const QByteArray& extra)
    {
        // The first request carries the same headers as the second except for the credentials, so
        // a contact or expiry under test is in both.
        const QByteArray challenge = send(to, toUser, extra);
        // Any other answer is final and goes back to the test as it is: a 501 from a line that
        // serves no phones, or the empty array from a registrar that keeps quiet.
        if (!challenge.startsWith("SIP/2.0 401"))
            return challenge;
        // Takes what stands between the quotes after nonce=. Without a match the nonce is empty
        // and the second request is sent all the same.
        const QRegularExpression nonceRe(QStringLiteral("nonce=\"([^\"]+)\""));
        const QString nonce =
            nonceRe.match(QString::fromLatin1(SipHeader(challenge, "WWW-Authenticate")))
                .captured(1);
        // The nonce ties the response to this challenge, so it is computed anew for each
        // registration.
        return send(to, toUser, extra + credentials(authUser, password, nonce.toLatin1()));
    }

    // Builds the Authorization line for a given nonce without sending anything. Being static and
    // free of state, it also serves tests that need a made-up nonce such as "abc" or one from an
    // earlier run.
    static QByteArray credentials(const QByteArray& user, const QByteArray& password,
                                  const QByteArray& nonce)
    {
        // The response is a hash over these values, so realm, nonce, uri, cnonce, nc and qop must
        // be the same here and in the header text below. Changing one in a single place makes even
        // the right password fail.
        DigestCredentials c{user, "parlowin", nonce,      "sip:127.0.0.1", {},
                            {},   "c0ffee",   "00000001", "auth",          {}};
        // The method is part of the hash, so these credentials fit a REGISTER and no other
        // request.
        c.response = DigestResponse(c, "REGISTER", password);
        return "Authorization: Digest username=\"" + user + "\", realm=\"parlowin\", nonce=\"" +
               nonce + "\", uri=\"sip:127.0.0.1\", response=\"" + c.response +
               "\", cnonce=\"c0ffee\", nc=00000001, qop=auth, algorithm=MD5\n";
    }

    // The port is that of this phone's own socket, so calls to the binding arrive at `sip`. The
    // parameters follow the closing bracket and thus belong to the contact, not to its URI:
    // contact(";expires=60") ends in ">;expires=60".
    QByteArray contact(const QByteArray& params = {}) const
    {
        return "Contact: <sip:phone@127.0.0.1:" + QByteArray::number(sip.port()) + ">" + params +
               "\n";
    }
};

// The phone `user`'s contacts as the windows are shown them (of a SipStack or
// SipLines).
template <class Registrations> QStringList ContactsOf(Registrations& s, const QString& user)
{
    // A configured phone has a row even while it is not registered, with an empty contact. Such
    // rows are skipped, so an empty list means that the phone has no binding.
    QStringList out;
    for (const PhoneRegistration& r : s.phoneRegistrations())
        if (r.user == user && !r.contact.isEmpty())
            out << r.contact;
    return out;
}

// Polls every 50 ms and asks once more after the time is up, so a condition that came true during
// the last sleep still counts. It runs no event loop between the checks.
bool WaitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

} // namespace

TEST(PhoneRegistrar, PasswordsDecideWhoIsBoundAndBindingsExpireOrAreRemoved)
{
    SipStack stack(HouseConfig());
    ASSERT_TRUE(stack.start(false).ok());
    const std::uint16_t port = stack.boundPort();
    HandPhone hall;
    // The contact as the registrar should give it back, without the angle brackets of the header.
    const QByteArray own = "sip:phone@127.0.0.1:" + QByteArray::number(hall.sip.port());

    struct Case {
        const char* what;
        QByteArray toUser, authUser, password;
        const char* answer;
    };
    // The first case offers 202's password for 201, the second a user that is not configured. In
    // the third the credentials of 201 are right, but the To names 202: a phone may bind its own
    // address and no other.
    const Case refused[] = {
        {"wrong password", "201", "201", "secret-202", "SIP/2.0 403"},
        {"unknown user", "299", "299", "secret-201", "SIP/2.0 403"},
        {"another phone's address", "202", "201", "secret-201", "SIP/2.0 403"},
    };
    // Both phones are looked at after each attempt, since a mix-up of To and user name could bind
    // either one.
    for (const Case& k : refused) {
        EXPECT_TRUE(hall.registerAs(port, k.toUser, k.authUser, k.password, hall.contact())
                        .startsWith(k.answer))
            << k.what;
        EXPECT_TRUE(ContactsOf(stack, QStringLiteral("201")).isEmpty()) << k.what;
        EXPECT_TRUE(ContactsOf(stack, QStringLiteral("202")).isEmpty()) << k.what;
    }
    // Without credentials: a challenge, nothing bound.
    const QByteArray challenge = hall.send(port, "201", hall.contact());
    EXPECT_TRUE(challenge.startsWith("SIP/2.0 401")) << challenge.constData();
    // The credentials of HandPhone are computed for qop=auth, so the challenge has to offer it.
    EXPECT_TRUE(SipHeader(challenge, "WWW-Authenticate").contains("qop=\"auth\""));

    // The right password binds, and the answer names the binding and its expiry.
    QByteArray ok = hall.registerAs(port, "201", "201", "secret-201", hall.contact(";expires=60"));
    ASSERT_TRUE(ok.startsWith("SIP/2.0 200")) << ok.constData();
    // The searched text includes the closing bracket, so the expiry is matched as a parameter of
    // this very contact.
    EXPECT_TRUE(SipHeader(ok, "Contact").contains(own + ">;expires=60")) << ok.constData();
    EXPECT_EQ(ContactsOf(stack, QStringLiteral("201")), QStringList{QString::fromLatin1(own)});
    const std::vector<PhoneRegistration> rows = stack.phoneRegistrations();
    // One row for each configured phone, in the order of the configuration, whether bound or not.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "Hall");
    EXPECT_EQ(rows[0].line, 0);
    // The binding runs for 60 s; asking for more than 50 leaves 10 s for a slow machine.
    EXPECT_GT(rows[0].expiresUtc, QDateTime::currentDateTimeUtc().addSecs(50));
    EXPECT_TRUE(rows[1].contact.isEmpty()); // 202 is not registered

    // "Contact: *" with Expires 0 removes it; without Expires 0 it is refused.
    EXPECT_TRUE(hall.registerAs(port, "201", "201", "secret-201", "Contact: *\n")
                    .startsWith("SIP/2.0 400"));
    // The refused request must not have removed anything on its way to the 400.
    EXPECT_FALSE(ContactsOf(stack, QStringLiteral("201")).isEmpty());
    EXPECT_TRUE(hall.registerAs(port, "201", "201", "secret-201", "Contact: *\nExpires: 0\n")
                    .startsWith("SIP/2.0 200"));
    EXPECT_TRUE(ContactsOf(stack, QStringLiteral("201")).isEmpty());

    // A binding of 1 s is gone 1.5 s later (asked with a REGISTER naming no contact).
    ok = hall.registerAs(port, "201", "201", "secret-201", hall.contact() + "Expires: 1\n");
    ASSERT_TRUE(ok.startsWith("SIP/2.0 200")) << ok.constData();
    EXPECT_FALSE(ContactsOf(stack, QStringLiteral("201")).isEmpty());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ok = hall.registerAs(port, "201", "201", "secret-201", {});
    ASSERT_TRUE(ok.startsWith("SIP/2.0 200")) << ok.constData();
    // The answer to a REGISTER lists the bindings that are left, so no Contact header means none.
    EXPECT_TRUE(SipHeader(ok, "Contact").isEmpty()) << ok.constData();
    EXPECT_TRUE(ContactsOf(stack, QStringLiteral("201")).isEmpty());
}

// A phone that asks for 10 s where 60 is the least gets 423 with the limit in Min-Expires, so it
// can ask again with a value that fits. Nothing is bound by the first attempt, although its
// password was right. The OPTIONS that follows carries no credentials and is still answered 200.
TEST(PhoneRegistrar, TooBriefAnExpiryIsAnswered423AndOptionsAreAnswered)
{
    SipConfig c = HouseConfig();
    // Replaces the 1 s of HouseConfig, under which 10 s would be accepted.
    c.phoneMinExpires = 60;
    SipStack stack(c);
    ASSERT_TRUE(stack.start(false).ok());
    HandPhone hall;
    const QByteArray brief =
        hall.registerAs(stack.boundPort(), "201", "201", "secret-201", hall.contact(";expires=10"));
    EXPECT_TRUE(brief.startsWith("SIP/2.0 423")) << brief.constData();
    EXPECT_EQ(SipHeader(brief, "Min-Expires"), "60");
    EXPECT_TRUE(ContactsOf(stack, QStringLiteral("201")).isEmpty());
    hall.sip.send(stack.boundPort(), "OPTIONS sip:127.0.0.1 SIP/2.0\n"
                                     "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bKopt\n"
                                     "From: <sip:201@127.0.0.1>;tag=o\nTo: <sip:127.0.0.1>\n"
                                     "Call-ID: opt\nCSeq: 1 OPTIONS\nContent-Length: 0\n\n");
    EXPECT_FALSE(hall.sip.receiveMatching("200", 2000).isEmpty());
}

// The line then listens on two ports, and which one a REGISTER reaches decides its fate: 501 at
// the port of the line, a normal challenge and binding at the port for phones.
TEST(PhoneRegistrar, WithPhoneListenThePhonesRegisterThereAndNotAtListen)
{
    SipConfig c = HouseConfig();
    c.phoneListenSet = true;
    c.phoneListenHost = QStringLiteral("127.0.0.1");
    // Chosen beforehand because boundPort() gives the port of the line, not this one.
    c.phoneListenPort = FreeUdpPort();
    SipStack stack(c);
    ASSERT_TRUE(stack.start(false).ok());
    HandPhone hall;
    // A single send is enough, for the 501 comes at once in place of a challenge.
    EXPECT_TRUE(hall.send(stack.boundPort(), "201", hall.contact()).startsWith("SIP/2.0 501"));
    const QByteArray ok =
        hall.registerAs(c.phoneListenPort, "201", "201", "secret-201", hall.contact());
    EXPECT_TRUE(ok.startsWith("SIP/2.0 200")) << ok.constData();
    EXPECT_EQ(ContactsOf(stack, QStringLiteral("201")).size(), 1);
}

TEST(PhoneRegistrar, ALineWithoutExchangeServesNoPhones)
{
    SipConfig c = HouseConfig();
    c.accounts[0].exchange = false;
    SipStack stack(c);
    ASSERT_TRUE(stack.start(false).ok());
    HandPhone hall;
    EXPECT_TRUE(hall.send(stack.boundPort(), "201", hall.contact()).startsWith("SIP/2.0 501"));
    // Not even empty rows are listed, unlike an exchange line, where a phone without a binding
    // still has its row.
    EXPECT_TRUE(stack.phoneRegistrations().empty());
}

TEST(PhoneRegistrar, BaresipRegistersWithItsPasswordAndAgainAfterTheProgramRestarts)
{
    // Declared before the phones and so destroyed after them; each phone gets a directory of its
    // own below it.
    QTemporaryDir dir;
    // Held by pointer so that the test can end this run and put another in its place.
    auto stack = std::make_unique<SipStack>(HouseConfig());
    ASSERT_TRUE(stack->start(false).ok());
    const std::uint16_t port = stack->boundPort();

    HousePhone wrong(dir.path() + QStringLiteral("/wrong"), QStringLiteral("202"),
                     QStringLiteral("not-it"), port);
    ASSERT_TRUE(wrong.start()) << wrong.output().constData();
    EXPECT_TRUE(wrong.waitFor("403 Forbidden", 15000)) << wrong.output().constData();
    EXPECT_TRUE(ContactsOf(*stack, QStringLiteral("202")).isEmpty());
    // The password belongs to 201, but no phone 299 is configured, so it must not help.
    HousePhone stranger(dir.path() + QStringLiteral("/stranger"), QStringLiteral("299"),
                        QStringLiteral("secret-201"), port);
    ASSERT_TRUE(stranger.start()) << stranger.output().constData();
    EXPECT_TRUE(stranger.waitFor("403 Forbidden", 15000)) << stranger.output().constData();

    // Registered every 3 s, so that it comes back soon after the restart.
    HousePhone hall(dir.path() + QStringLiteral("/hall"), QStringLiteral("201"),
                    QStringLiteral("secret-201"), port, 3);
    ASSERT_TRUE(hall.start()) << hall.output().constData();
    const QString contactPort = QStringLiteral(":%1").arg(hall.sipPort());
    // Captures the pointer by reference and therefore asks whichever run is current, before and
    // after the restart. It wants exactly one contact, at the phone's own SIP port, so a leftover
    // second binding would fail it.
    auto bound = [&] {
        const QStringList c = ContactsOf(*stack, QStringLiteral("201"));
        return c.size() == 1 && c[0].contains(contactPort);
    };
    EXPECT_TRUE(WaitUntil(bound, 15000)) << hall.output().constData();

    // The program ends and starts again on its port: a new run knows no binding
    // and no nonce of the run before, and the phone is bound again by itself.
    stack.reset();
    // The port of the first run is given again: with 0 the system could choose another, and the
    // phone would register to a port where nobody listens.
    stack = std::make_unique<SipStack>(HouseConfig(port));
    const Result restarted = stack->start(false);
    ASSERT_TRUE(restarted.ok()) << restarted.error().toStdString();
    EXPECT_TRUE(ContactsOf(*stack, QStringLiteral("201")).isEmpty());
    EXPECT_TRUE(WaitUntil(bound, 15000)) << hall.output().constData();

    // A phone that is shut down takes its binding with it.
    hall.stop();
    EXPECT_TRUE(
        WaitUntil([&] { return ContactsOf(*stack, QStringLiteral("201")).isEmpty(); }, 3000));
}

// Up to 40 wrong passwords are sent from one socket, and the loop stops at the first one left
// unanswered. Attempts 0 to 9 get a 403 and attempt 10 gets nothing, so the count ends at 10.
TEST(PhoneRegistrar, ABurstOfWrongPasswordsIsAnsweredNothingWhileAGoodPhoneRegisters)
{
    SipStack stack(HouseConfig());
    ASSERT_TRUE(stack.start(false).ok());
    const std::uint16_t port = stack.boundPort();
    HandPhone guesser;
    int answered = 0;
    for (int i = 0; i < 40; ++i) {
        // The nonce "abc" was never issued, yet a 403 is expected and not a fresh challenge: a
        // wrong password is refused as such whatever its nonce.
        const QByteArray a =
            guesser.send(port, "201",
                         guesser.contact() + HandPhone::credentials(
                                                 "201", "guess-" + QByteArray::number(i), "abc"));
        if (a.startsWith("SIP/2.0 403"))
            ++answered;
        if (a.isEmpty())
            break; // the quiet time has begun: the rest would wait 2 s each
    }
    EXPECT_EQ(answered, 10);
    // A REGISTER without credentials would normally be challenged; during the quiet time it gets
    // no answer either.
    EXPECT_TRUE(guesser.send(port, "201", guesser.contact()).isEmpty());
    // Not even the right password is answered from there now.
    EXPECT_TRUE(guesser.registerAs(port, "201", "201", "secret-201", guesser.contact()).isEmpty());

    // This phone and the baresip one below share the guesser's host but not its port. They must
    // still be served, even as user 201, whose password was being guessed.
    HandPhone desk;
    EXPECT_TRUE(desk.registerAs(port, "202", "202", "secret-202", desk.contact())
                    .startsWith("SIP/2.0 200"));
    EXPECT_EQ(ContactsOf(stack, QStringLiteral("202")).size(), 1);
    QTemporaryDir dir;
    HousePhone hall(dir.path(), QStringLiteral("201"), QStringLiteral("secret-201"), port);
    ASSERT_TRUE(hall.start()) << hall.output().constData();
    EXPECT_TRUE(
        WaitUntil([&] { return ContactsOf(stack, QStringLiteral("201")).size() == 1; }, 5000))
        << hall.output().constData();

    // Said once, naming the address.
    int said = 0;
    // Several requests went unanswered by now, and together they may leave one event. Its detail
    // is the bare address, without a port.
    for (const SipEvent& e : stack.takeEvents())
        if (e.kind == SipEvent::Kind::PhonesQuiet) {
            ++said;
            EXPECT_EQ(e.detail, "127.0.0.1");
        }
    EXPECT_EQ(said, 1);
}

TEST(PhoneRegistrar, TheJournalSaysOnceOnTheExchangeLineThatAGuessersAddressIsKeptQuiet)
{
    SipLineFixture f("sip:100@127.0.0.1\nExchange0=1\n"
                     "[SipPhones]\nUser0=201\nPassword0=secret-201\nLine0=0");
    HandPhone guesser;
    // Two attempts more than the ten that are answered, so the quiet time surely begins.
    for (int i = 0; i < 12; ++i)
        (void)guesser.send(f.port(), "201",
                           guesser.contact() + HandPhone::credentials(
                                                   "201", "guess-" + QByteArray::number(i), "abc"));
    ASSERT_TRUE(f.pumpUntil([&] { return f.said(siptext::kPhonesQuiet) > 0; }));
    // The condition is never true, so this pumps for the full 300 ms and gives a second entry time
    // to show up before the count.
    f.pumpUntil([] { return false; }, 300);
    EXPECT_EQ(f.said(siptext::kPhonesQuiet), 1);
    for (const auto& [text, detail] : f.statuses)
        if (text == siptext::kPhonesQuiet) {
            EXPECT_EQ(detail, "127.0.0.1");
        }
}

TEST(PhoneRegistrar, APhoneBoundBeforeARestartIsRungWithoutRegisteringAgain)
{
    QTemporaryDir dir;
    const QString kept = dir.path() + QStringLiteral("/PhoneBindings.txt");
    // Applied to the configuration of both runs, so the second reads the file that the first
    // wrote.
    const auto keep = [&](SipConfig& c) { c.phoneBindingsFile = kept; };
    const QByteArray account = "sip:100@127.0.0.1:{far}\nExchange0=1\n[SipPhones]\n"
                               "User0=201\nPassword0=secret-201\nLine0=0\nName0=Hall";
    // Lives outside both runs, so its socket and port stay the same and the kept contact still
    // leads to it.
    HandPhone hall;
    QByteArray credentials; // with the nonce of the run before
    {
        SipLineFixture before(account, true, nullptr, keep);
        // The two steps of registerAs are done by hand here, because the credentials are needed
        // again after the restart.
        const QByteArray challenge = hall.send(before.port(), "201", hall.contact());
        const QRegularExpression nonceRe(QStringLiteral("nonce=\"([^\"]+)\""));
        credentials = HandPhone::credentials(
            "201", "secret-201",
            nonceRe.match(QString::fromLatin1(SipHeader(challenge, "WWW-Authenticate")))
                .captured(1)
                .toLatin1());
        const QByteArray ok = hall.send(before.port(), "201", hall.contact() + credentials);
        ASSERT_TRUE(ok.startsWith("SIP/2.0 200")) << ok.constData();
    }
    // Where the house's phones are is the owner's to read alone.
    EXPECT_EQ(QFileInfo(kept).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);

    // The first fixture was destroyed at the end of its block, so what this one knows of the phone
    // can come from the file alone.
    SipLineFixture after(account, true, nullptr, keep);
    EXPECT_EQ(ContactsOf(*after.lines, QStringLiteral("201")).size(), 1);
    // A refresh with the nonce of the run before is stale: the phone retries
    // at once with a fresh one, and nothing it had is lost meanwhile.
    const QByteArray stale = hall.send(after.port(), "201", hall.contact() + credentials);
    // A wrong password would be a 403. Here the password is right and just the nonce is unknown,
    // and stale=true tells the phone to try again without asking its user.
    EXPECT_TRUE(stale.startsWith("SIP/2.0 401")) << stale.constData();
    EXPECT_TRUE(SipHeader(stale, "WWW-Authenticate").contains("stale=true")) << stale.constData();

    after.invite("after-restart", "<sip:5551234@127.0.0.1>");
    // The call from outside has to be offered first, since its handle is what the extensions are
    // rung for.
    ASSERT_TRUE(after.pumpUntil([&] { return after.rings() == 1; }, 3000));
    const std::uint32_t hCall = after.find(LINE_CALLSTATE, LINECALLSTATE_OFFERING)->device;
    ASSERT_EQ(after.lines->lineRingExtensions(hCall, "5551234", {}), 0);
    // The phone has not completed a registration with this run, so an INVITE at its socket shows
    // that the kept contact was used. The request line must name that contact with its port.
    const QByteArray invite = hall.sip.receiveMatching("INVITE", 3000);
    EXPECT_TRUE(
        invite.startsWith("INVITE sip:phone@127.0.0.1:" + QByteArray::number(hall.sip.port())))
        << invite.constData();
}

TEST(PhoneRegistrar, ABindingIsMadeAndAnsweredEvenWhenItCannotBeKept)
{
    QTemporaryDir dir;
    SipConfig c = HouseConfig();
    // The directory "gone" is not created, so the file cannot be written. The phone must not
    // suffer for it: it gets its 200 and is bound for this run.
    c.phoneBindingsFile = dir.path() + QStringLiteral("/gone/PhoneBindings.txt");
    SipStack stack(c);
    ASSERT_TRUE(stack.start(false).ok());
    HandPhone hall;
    const QByteArray ok =
        hall.registerAs(stack.boundPort(), "201", "201", "secret-201", hall.contact());
    EXPECT_TRUE(ok.startsWith("SIP/2.0 200")) << ok.constData();
    EXPECT_EQ(ContactsOf(stack, QStringLiteral("201")).size(), 1);
    // Makes sure that the case was really met and the file was not written after all.
    EXPECT_FALSE(QFileInfo::exists(c.phoneBindingsFile));
}
