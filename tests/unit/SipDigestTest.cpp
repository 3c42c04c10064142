// The phones' registrar's pure pieces: digest credentials and their check,
// nonces, the Contact and Expires of a REGISTER, bindings, the flood guard and
// which addresses are the house's.
#include "telephony/sip/SipDigest.h"
#include "telephony/sip/FloodGuard.h"
#include "telephony/sip/PhoneBindings.h"
#include "telephony/sip/PhoneCredentials.h"
#include "telephony/sip/RegisterContacts.h"

#include <gtest/gtest.h>

namespace {

// RFC 2617's own example, 3.5.
const QByteArray kRfcExample =
    "Digest username=\"Mufasa\", realm=\"testrealm@host.com\", "
    "nonce=\"dcbdc0a96b4eb3b8587296442b31dbc51e\", uri=\"/dir/index.html\", qop=auth, "
    "nc=00000001, cnonce=\"0a4f113b\", response=\"6629fae49393a05397450978507c4ef1\", "
    "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"";

} // namespace

// The header above brings its own response, so DigestResponse is measured against a value from
// outside this program. Password and method are both hashed: one letter's case or another method
// must end the match.
TEST(SipDigest, CredentialsAreReadAndCheckedAsTheRfcComputesThem)
{
    const auto c = ParseDigestCredentials(kRfcExample);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->username, "Mufasa");
    EXPECT_EQ(c->realm, "testrealm@host.com");
    EXPECT_EQ(c->qop, "auth");
    EXPECT_EQ(c->nc, "00000001");
    EXPECT_EQ(DigestResponse(*c, "GET", "Circle Of Life"), "6629fae49393a05397450978507c4ef1");
    EXPECT_TRUE(DigestMatches(*c, "GET", "Circle Of Life"));
    EXPECT_FALSE(DigestMatches(*c, "GET", "Circle of Life"));
    EXPECT_FALSE(DigestMatches(*c, "REGISTER", "Circle Of Life"));

    struct Case {
        QByteArray value;
        bool parses;
        bool matches; // with "Circle Of Life" and GET
    };
    const QByteArray tail = "nonce=\"n\", uri=\"sip:x\", response=\"";
    // The same user, realm, nonce and uri that the rows below spell out as text. The seventh to
    // ninth fields, cnonce, nc and qop, stay empty, so this is the short response without qop.
    DigestCredentials plain{"u", "r", "n", "sip:x", {}, {}, {}, {}, {}, {}};
    const QByteArray plainResponse = DigestResponse(plain, "GET", "Circle Of Life");
    // Where a response is given with a readable header it is the correct one, so a refusal comes
    // from the rest: SHA-256 is read but not accepted, and qop=auth needs its count and cnonce.
    // The others are of another scheme, lack a response, leave a quote open or have a parameter
    // without name or value.
    const Case cases[] = {
        // RFC 2069's form, without qop, and an algorithm named in capitals.
        {"Digest username=\"u\",realm=\"r\"," + tail + plainResponse + "\"", true, true},
        {"digest username=u, realm=r, algorithm=MD5, " + tail + plainResponse + "\"", true, true},
        {"Digest username=\"u\", realm=\"r\", algorithm=SHA-256, " + tail + plainResponse + "\"",
         true, false},
        // qop=auth without nc and cnonce proves nothing.
        {"Digest username=\"u\", realm=\"r\", qop=auth, " + tail + plainResponse + "\"", true,
         false},
        {"Basic dXNlcjpwYXNz", false, false},
        {"Digest", false, false},
        {"Digest username=\"u\", realm=\"r\", nonce=\"n\", uri=\"sip:x\"", false, false},
        {"Digest username=\"u\", realm=\"r\", nonce=\"n, uri=\"sip:x\", response=\"a\"", false,
         false},
        {"Digest username=\"u\" realm", false, false},
        {"Digest =\"u\"", false, false},
    };
    for (const Case& k : cases) {
        const auto parsed = ParseDigestCredentials(k.value);
        EXPECT_EQ(parsed.has_value(), k.parses) << k.value.constData();
        if (parsed) {
            EXPECT_EQ(DigestMatches(*parsed, "GET", "Circle Of Life"), k.matches)
                << k.value.constData();
        }
    }
}

TEST(SipDigest, NoncesAreFreshForTheirLifetimeThenStaleAndForeignUnderAnotherSecret)
{
    const QByteArray secret = "secret of this run";
    // The nonce carries its own time: CheckNonce gets no list of nonces handed out, just the
    // secret, now and the lifetime.
    const QByteArray nonce = MakeNonce(secret, 1000);
    EXPECT_NE(MakeNonce(secret, 1001), nonce);
    EXPECT_NE(MakeNonce(secret, 1000, 7), nonce); // another in the same second
    EXPECT_EQ(CheckNonce(secret, MakeNonce(secret, 1000, 7), 1000, 300), NonceState::Fresh);
    struct Case {
        QByteArray secret, nonce;
        std::int64_t now;
        NonceState state;
    };
    // With a lifetime of 300 the last good second is 1000 + 300 = 1300. Stale is kept for nonces
    // made with the right secret. The row that cuts the last character puts 1 for a 0 and 0 for
    // anything else, so the altered nonce surely differs.
    const Case cases[] = {
        {secret, nonce, 1000, NonceState::Fresh},
        {secret, nonce, 1300, NonceState::Fresh},
        {secret, nonce, 1301, NonceState::Stale},
        {secret, nonce, 999, NonceState::Foreign}, // made after now: none of ours
        {"the run before", nonce, 1000, NonceState::Foreign},
        {secret, nonce.left(nonce.size() - 1) + (nonce.endsWith('0') ? "1" : "0"), 1000,
         NonceState::Foreign},
        {secret, "", 1000, NonceState::Foreign},
        {secret, "dcbdc0a96b4eb3b8587296442b31dbc51e", 1000, NonceState::Foreign},
    };
    for (const Case& k : cases)
        EXPECT_EQ(CheckNonce(k.secret, k.nonce, k.now, 300), k.state) << k.nonce.constData();
    // The whole string is compared, which fixes order and quoting too. stale=true tells a client
    // to answer the new nonce without asking for the password again.
    EXPECT_EQ(DigestChallenge("parlowin", "abc", true),
              "Digest realm=\"parlowin\", nonce=\"abc\", qop=\"auth\", algorithm=MD5, stale=true");
}

// The verdict names a phone by the first field of PhoneSecret, not by its place in the list: 204
// stands second and is reported as 3. Without the right password it is -1.
TEST(PhoneCredentials, OnlyAPhonesOwnPasswordOnAFreshNoncePassesAndOnlyForItsMethod)
{
    // Phone 205 has no password; a response computed correctly over the empty one must still be
    // refused.
    const std::vector<PhoneSecret> phones = {
        {0, "201", "secret-201"}, {3, "204", "secret-204"}, {5, "205", {}}};
    const QByteArray secret = "run secret";
    // Now is 5000 and a nonce lasts 300, so `fresh` is 100 old and `old` is 1000 old. `otherRun`
    // is the youngest, 10, and fails by its secret alone.
    const NonceRules rules{"parlowin", secret, 5000, 300};
    const QByteArray fresh = MakeNonce(secret, 4900);
    const QByteArray old = MakeNonce(secret, 4000);
    const QByteArray otherRun = MakeNonce("the run before", 4990);
    auto creds = [](const QByteArray& user, const QByteArray& password, const QByteArray& nonce,
                    const QByteArray& method, const QByteArray& realm = "parlowin") {
        DigestCredentials c{user,       realm,  nonce, "sip:5551234@127.0.0.1", {}, {}, "0a4f113b",
                            "00000001", "auth", {}};
        c.response = DigestResponse(c, method, password);
        return "Digest username=\"" + user + "\", realm=\"" + realm + "\", nonce=\"" + nonce +
               "\", uri=\"sip:5551234@127.0.0.1\", response=\"" + c.response +
               "\", cnonce=\"0a4f113b\", nc=00000001, qop=auth";
    };
    struct Case {
        const char* what;
        QList<QByteArray> values;
        QByteArray method;
        CredentialCheck check;
        int phone;
    };
    // A right password on an unusable nonce is Stale, even with a nonce of the run before, so the
    // phone can try again with a new one. A wrong password is Wrong whatever the nonce's age.
    // Credentials for another realm are passed over: alone they count as Missing, and before ours
    // they do not hide them.
    const Case cases[] = {
        {"none", {}, "INVITE", CredentialCheck::Missing, -1},
        {"the phone's own",
         {creds("204", "secret-204", fresh, "INVITE")},
         "INVITE",
         CredentialCheck::Good,
         3},
        {"made for REGISTER, sent with an INVITE",
         {creds("204", "secret-204", fresh, "REGISTER")},
         "INVITE",
         CredentialCheck::Wrong,
         -1},
        {"another phone's password",
         {creds("204", "secret-201", fresh, "INVITE")},
         "INVITE",
         CredentialCheck::Wrong,
         -1},
        {"an unknown user",
         {creds("299", "secret-201", fresh, "INVITE")},
         "INVITE",
         CredentialCheck::Wrong,
         -1},
        {"a phone without a password",
         {creds("205", "", fresh, "INVITE")},
         "INVITE",
         CredentialCheck::Wrong,
         -1},
        {"an old nonce",
         {creds("201", "secret-201", old, "REGISTER")},
         "REGISTER",
         CredentialCheck::Stale,
         0},
        {"a nonce of the run before",
         {creds("201", "secret-201", otherRun, "REGISTER")},
         "REGISTER",
         CredentialCheck::Stale,
         0},
        {"a wrong password on an old nonce",
         {creds("201", "guess", old, "REGISTER")},
         "REGISTER",
         CredentialCheck::Wrong,
         -1},
        {"another realm only",
         {creds("201", "secret-201", fresh, "REGISTER", "provider")},
         "REGISTER",
         CredentialCheck::Missing,
         -1},
        {"another realm's first, then ours",
         {creds("201", "x", fresh, "REGISTER", "provider"),
          creds("201", "secret-201", fresh, "REGISTER")},
         "REGISTER",
         CredentialCheck::Good,
         0},
        {"unreadable", {"Digest username=\"201\""}, "REGISTER", CredentialCheck::Wrong, -1},
    };
    for (const Case& k : cases) {
        // The rows share one nonce and the count 00000001, so with a common record an earlier row
        // could make a later Good one Stale.
        NonceUses uses;
        const CredentialVerdict v = CheckPhoneCredentials(k.values, k.method, phones, rules, uses);
        EXPECT_EQ(v.check, k.check) << k.what;
        EXPECT_EQ(v.phone, k.phone) << k.what;
    }
    // The same credentials again, as someone who saw them would send them: not
    // good a second time; the phone's own next request counts higher.
    NonceUses uses;
    const QList<QByteArray> once = {creds("204", "secret-204", fresh, "INVITE")};
    EXPECT_EQ(CheckPhoneCredentials(once, "INVITE", phones, rules, uses).check,
              CredentialCheck::Good);
    EXPECT_EQ(CheckPhoneCredentials(once, "INVITE", phones, rules, uses).check,
              CredentialCheck::Stale);
    // The response covers the count, so raising nc alone would break it. Parsing the raised header
    // yields the new nc with the old response, whose text is then replaced by the one computed
    // anew.
    QByteArray next = once[0];
    next.replace("nc=00000001", "nc=00000002");
    DigestCredentials c = *ParseDigestCredentials(next);
    next.replace(c.response, DigestResponse(c, "INVITE", "secret-204"));
    EXPECT_EQ(CheckPhoneCredentials({next}, "INVITE", phones, rules, uses).check,
              CredentialCheck::Good);
    // Without qop a nonce serves once.
    const QByteArray another = MakeNonce(secret, 4950);
    DigestCredentials plain{"201", "parlowin", another, "sip:x", {}, {}, {}, {}, {}, {}};
    const QByteArray plainValue = "Digest username=\"201\", realm=\"parlowin\", nonce=\"" +
                                  another + "\", uri=\"sip:x\", response=\"" +
                                  DigestResponse(plain, "REGISTER", "secret-201") + "\"";
    EXPECT_EQ(CheckPhoneCredentials({plainValue}, "REGISTER", phones, rules, uses).check,
              CredentialCheck::Good);
    // With no count sent, a second request looks just like a repeat of the first, so it is Stale
    // though password and age are fine.
    EXPECT_EQ(CheckPhoneCredentials({plainValue}, "REGISTER", phones, rules, uses).check,
              CredentialCheck::Stale);
}

TEST(RegisterContacts, ContactsExpiresAndTheStar)
{
    // -1 means that no expiry was given, for a contact as for the header; 0 is a real value, the
    // wish to be removed.
    struct Case {
        QList<QByteArray> contacts;
        QByteArray expires;
        bool valid, star;
        QList<QByteArray> uris;
        QList<int> expiresOf;
        int headerExpires;
    };
    // Semicolons inside the angle brackets belong to the address, those after it or after a bare
    // address to the header; a quoted comma does not split contacts. A contact's missing expiry is
    // not filled in from the header: the second row keeps -1 beside 600. An unreadable contact
    // leaves the list empty, while a bad Expires still reports the contacts. A number too big is
    // cut to 0x7fffffff and stays valid.
    const Case cases[] = {
        {{"<sip:100@192.168.1.5:5062;transport=udp>;expires=120"},
         "",
         true,
         false,
         {"sip:100@192.168.1.5:5062;transport=udp"},
         {120},
         -1},
        {{"\"Desk, hall\" <sip:100@10.0.0.2>", "sip:100@10.0.0.3;expires=0"},
         "600",
         true,
         false,
         {"sip:100@10.0.0.2", "sip:100@10.0.0.3"},
         {-1, 0},
         600},
        {{"<sip:a@h>;q=0.5, <sip:b@h>;expires=30"},
         "",
         true,
         false,
         {"sip:a@h", "sip:b@h"},
         {-1, 30},
         -1},
        {{"*"}, "0", true, true, {}, {}, 0},
        {{}, "", true, false, {}, {}, -1},
        {{"*", "<sip:a@h>"}, "0", false, true, {"sip:a@h"}, {-1}, 0},
        {{"<sip:a@h>"}, "soon", false, false, {"sip:a@h"}, {-1}, -1},
        {{"<sip:a@h>;expires=-5"}, "", false, false, {}, {}, -1},
        {{"<sip:a@h"}, "", false, false, {}, {}, -1},
        {{"<http://evil>"}, "", false, false, {}, {}, -1},
        {{"<sip:a@h>;expires=99999999999999"}, "", true, false, {"sip:a@h"}, {0x7fffffff}, -1},
    };
    for (const Case& k : cases) {
        const RegisterContacts r = ParseRegisterContacts(k.contacts, k.expires);
        const QByteArray what = k.contacts.join(" | ");
        EXPECT_EQ(r.valid, k.valid) << what.constData();
        EXPECT_EQ(r.star, k.star) << what.constData();
        EXPECT_EQ(r.expires, k.headerExpires) << what.constData();
        QList<QByteArray> uris;
        QList<int> expiresOf;
        for (const RegisterContact& c : r.contacts) {
            uris << c.uri;
            expiresOf << c.expires;
        }
        EXPECT_EQ(uris, k.uris) << what.constData();
        EXPECT_EQ(expiresOf, k.expiresOf) << what.constData();
    }
}

TEST(PhoneBindings, ExpiryRefreshRemovalAndLimits)
{
    // Least time 60 s, most 3600 s, 3600 s too when none is named, and two contacts a phone. Times
    // asked for are in seconds, `now` and the stored ends in milliseconds.
    PhoneBindings b(BindingLimits{60, 3600, 3600, 2});
    auto reg = [&](int phone, QList<QByteArray> contacts, QByteArray expires, std::int64_t now) {
        return b.apply(phone, ParseRegisterContacts(contacts, expires), "10.0.0.2:5060", now);
    };
    // Too brief: 423 with the least allowed, and nothing bound.
    PhoneBindings::Outcome o = reg(1, {"<sip:a@h>"}, "30", 0);
    EXPECT_EQ(o.code, 423);
    EXPECT_EQ(o.minExpires, 60);
    EXPECT_TRUE(b.live(1, 0).empty());
    // Bound; too long is cut to the most allowed.
    EXPECT_EQ(reg(1, {"<sip:a@h>"}, "7200", 0).code, 200);
    ASSERT_EQ(b.live(1, 0).size(), 1u);
    EXPECT_EQ(b.live(1, 0)[0].expiresAtMs, 3600 * 1000);
    EXPECT_TRUE(b.live(1, 3600 * 1000).empty());
    // A refresh moves the expiry on, the same contact bound once.
    EXPECT_EQ(reg(1, {"<sip:a@h>;expires=120"}, "", 1000).code, 200);
    ASSERT_EQ(b.live(1, 1000).size(), 1u);
    // 1000 ms + 120 s = 121000, counted from the refresh; the new end may come before the old one,
    // which was 3600000.
    EXPECT_EQ(b.live(1, 1000)[0].expiresAtMs, 121000);
    // Several contacts, and a phone's own do not touch another's.
    EXPECT_EQ(reg(2, {"<sip:b@h>"}, "", 1000).code, 200);
    EXPECT_EQ(reg(1, {"<sip:c@h>"}, "", 2000).code, 200);
    EXPECT_EQ(b.live(1, 2000).size(), 2u);
    EXPECT_EQ(b.live(-1, 2000).size(), 3u);
    // Past the most contacts a phone may have, the oldest goes.
    EXPECT_EQ(reg(1, {"<sip:d@h>"}, "", 3000).code, 200);
    ASSERT_EQ(b.live(1, 3000).size(), 2u);
    // sip:a@h was last refreshed at 1000 and sip:c@h bound at 2000, so the former makes room for
    // sip:d@h; what stays is listed oldest first.
    EXPECT_EQ(b.live(1, 3000)[0].contact, "sip:c@h");
    // Expires 0 removes one; "*" without Expires 0 is refused, with it removes all.
    EXPECT_EQ(reg(1, {"<sip:c@h>;expires=0"}, "", 4000).code, 200);
    EXPECT_EQ(b.live(1, 4000).size(), 1u);
    EXPECT_EQ(reg(1, {"*"}, "", 4000).code, 400);
    EXPECT_EQ(reg(1, {"*"}, "60", 4000).code, 400);
    EXPECT_EQ(b.live(1, 4000).size(), 1u);
    EXPECT_EQ(reg(1, {"*"}, "0", 4000).code, 200);
    EXPECT_TRUE(b.live(1, 4000).empty());
    EXPECT_EQ(b.live(2, 4000).size(), 1u);
    // What cannot be read changes nothing.
    EXPECT_EQ(reg(2, {"<sip:b@h"}, "", 5000).code, 400);
    EXPECT_EQ(b.live(2, 5000).size(), 1u);
    // Phone 2's binding was made at 1000 with the default hour, so it ends exactly here and
    // expire() reports a change. Asking live() for time 0, before that end, shows that the binding
    // was dropped and not merely filtered out by time.
    EXPECT_TRUE(b.expire(1000 + 3600 * 1000));
    EXPECT_TRUE(b.live(-1, 0).empty());
}

TEST(FloodGuard, FailuresFromOneSourceEarnItAQuietTimeOthersAreStillAnswered)
{
    // Three failures for one address and port, or five for one address over its ports, within 10 s
    // bring 60 s of quiet. The last number is the room in the table.
    FloodGuard g(FloodLimits{3, 5, 10000, 60000, 8});
    EXPECT_FALSE(g.failed("10.0.0.9", 5060, 0));
    EXPECT_FALSE(g.failed("10.0.0.9", 5060, 100));
    EXPECT_FALSE(g.quiet("10.0.0.9", 5060, 100));
    // The third within the window begins the quiet time: said once.
    EXPECT_TRUE(g.failed("10.0.0.9", 5060, 200));
    EXPECT_TRUE(g.quiet("10.0.0.9", 5060, 200));
    // A failure during the quiet time neither announces it again nor lengthens it: it began at 200
    // and is over at 200 + 60000 = 60200, in spite of this one at 300.
    EXPECT_FALSE(g.failed("10.0.0.9", 5060, 300));
    EXPECT_FALSE(g.quiet("10.0.0.9", 5062, 300)); // a phone beside it
    EXPECT_FALSE(g.quiet("10.0.0.8", 5060, 300));
    EXPECT_FALSE(g.quiet("10.0.0.9", 5060, 60200));
    // Failures spread wider than the window never add up.
    FloodGuard slow(FloodLimits{3, 5, 10000, 60000, 8});
    // At 6 s apart, at most two failures lie within 10 s, one short of the three needed.
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(slow.failed("10.0.0.7", 5060, i * 6000));
    // A guesser changing ports meets the address's own limit.
    FloodGuard ports(FloodLimits{3, 5, 10000, 60000, 64});
    bool began = false;
    // Each port fails once, below its own three; the fifth makes the address's five. failed()
    // stands before `|| began`, so that it still runs after it has once returned true.
    for (std::uint16_t p = 1; p <= 5; ++p)
        began = ports.failed("10.0.0.6", p, p) || began;
    EXPECT_TRUE(began);
    EXPECT_TRUE(ports.quiet("10.0.0.6", 999, 10));
    // A full table takes no new source rather than growing.
    FloodGuard full(FloodLimits{3, 100, 10000, 60000, 2});
    EXPECT_FALSE(full.failed("10.0.0.1", 1, 0));
    EXPECT_FALSE(full.failed("10.0.0.1", 2, 0));
    EXPECT_FALSE(full.failed("10.0.0.1", 3, 0));
}

TEST(FloodGuard, TheHousesOwnNetworks)
{
    struct Case {
        const char* address;
        bool local;
    };
    // The rows stand on the edges of the ranges: 172.16 to 172.31 are private, 172.15 and 172.32
    // are not. IPv6 may come in brackets or with an interface after %, and an IPv4 address mapped
    // into IPv6 is judged by its IPv4 part.
    const Case cases[] = {
        {"127.0.0.1", true},
        {"127.8.9.10", true},
        {"10.1.2.3", true},
        {"172.16.0.1", true},
        {"172.31.255.255", true},
        {"172.32.0.1", false},
        {"172.15.0.1", false},
        {"192.168.178.20", true},
        {"192.169.0.1", false},
        {"169.254.7.7", true},
        {"8.8.8.8", false},
        {"100.64.0.1", false},
        {"::1", true},
        {"[::1]", true},
        {"fe80::1%eth0", true},
        {"fd12:3456::1", true},
        {"fc00::1", true},
        {"2001:db8::1", false},
        {"::ffff:192.168.1.2", true},
        {"::ffff:8.8.8.8", false},
        {"", false},
        {"not an address", false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(IsLocalNetworkAddress(k.address), k.local) << k.address;
}
