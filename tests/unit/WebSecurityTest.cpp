/*
 * Checks the pieces behind the web pages by calling them directly: password hashes, settings,
 * sessions, the login limit, paths, recording ids, byte ranges, response headers and the phones
 * page. Time in the session and limiter tests comes from a FakeClock moved by hand, so their ends
 * are tested to the millisecond. Settings and recording lists come from a CoreFixture made anew in
 * each test that needs one. Many tests run a table of cases; where the cases share a store, as in
 * the setup page's test, their order matters.
 */
#include "base/TextTable.h"
#include "records/RecordLists.h"
#include "tests/support/CoreFixture.h"
#include "tests/support/FakeClock.h"
#include "web/ByteRange.h"
#include "web/HttpResponse.h"
#include "web/LoginLimiter.h"
#include "web/RecordingIds.h"
#include "web/WebPages.h"
#include "web/WebPassword.h"
#include "web/WebSessions.h"
#include "web/WebSettings.h"
#include "web/WebTarget.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Few rounds: the tests check the form, not the cost.
constexpr int kTestIterations = 1000;

TEST(WebPassword, KnownVectorOfPbkdf2HmacSha256)
{
    // PBKDF2-HMAC-SHA256("password", "salt", 1 round, 32 bytes), as published
    // beside RFC 6070's SHA-1 vectors.
    const QString stored = HashWebPassword(QStringLiteral("password"), "salt", 1);
    // The stored text has four fields joined by $: the scheme, the rounds, the salt in base64 and
    // the derived key in base64. With salt and rounds passed in, the result is fixed and can be
    // compared whole.
    EXPECT_EQ(stored, QStringLiteral("pbkdf2-sha256$1$c2FsdA==$") +
                          QString::fromLatin1(
                              QByteArray::fromHex("120fb6cffcf8b32c43e7225256c4f837a86548c92ccc3548"
                                                  "0805987cb70be17b")
                                  .toBase64()));
    // Neither salt nor rounds are passed here; Verify has to take both from the stored text, so
    // hashes made with different round counts can live side by side.
    EXPECT_TRUE(VerifyWebPassword(QStringLiteral("password"), stored));
}

TEST(WebPassword, TheRightPasswordVerifiesAndOthersDoNot)
{
    // This overload takes no salt and makes its own, so the result differs from run to run and
    // only Verify can check it.
    const QString stored = HashWebPassword(QStringLiteral("Kästchen 42"), kTestIterations);
    EXPECT_FALSE(stored.contains(QStringLiteral("Kästchen")));
    EXPECT_TRUE(VerifyWebPassword(QStringLiteral("Kästchen 42"), stored));
    // The near misses are one character short, of another case or with a space added, so Verify
    // must neither trim nor fold case.
    for (const QString& wrong : {QString(), QStringLiteral("Kästchen 4"),
                                 QStringLiteral("kästchen 42"), QStringLiteral("Kästchen 42 ")})
        EXPECT_FALSE(VerifyWebPassword(wrong, stored)) << wrong.toStdString();
    // A fresh salt each time: equal passwords never hash alike.
    EXPECT_NE(stored, HashWebPassword(QStringLiteral("Kästchen 42"), kTestIterations));
}

TEST(WebPassword, StoredFormsThatCannotBeReadNeverVerify)
{
    // A fixed salt and 10 rounds give a valid form to take apart: parts[2] is the salt and
    // parts[3] the key.
    const QString good = HashWebPassword(QStringLiteral("pw"), "0123456789abcdef", 10);
    const QStringList parts = good.split(u'$');
    // Most rows spoil one field and keep the others valid, so that field alone must cause the
    // refusal. The count 999999999 is a proper number but must be turned down as too high; running
    // that many rounds would hold up the test for minutes.
    const QStringList damaged{
        QString(),
        QStringLiteral("pw"),
        QStringLiteral("sha1$10$") + parts[2] + u'$' + parts[3],
        QStringLiteral("pbkdf2-sha256$0$") + parts[2] + u'$' + parts[3],
        QStringLiteral("pbkdf2-sha256$-5$") + parts[2] + u'$' + parts[3],
        QStringLiteral("pbkdf2-sha256$999999999$") + parts[2] + u'$' + parts[3],
        QStringLiteral("pbkdf2-sha256$ten$") + parts[2] + u'$' + parts[3],
        QStringLiteral("pbkdf2-sha256$10$$") + parts[3],
        QStringLiteral("pbkdf2-sha256$10$!!$") + parts[3],
        QStringLiteral("pbkdf2-sha256$10$") + parts[2] + QStringLiteral("$AAAA"),
        good + QStringLiteral("$extra"),
    };
    // The undamaged form must verify, or the refusals below would prove nothing.
    EXPECT_TRUE(VerifyWebPassword(QStringLiteral("pw"), good));
    for (const QString& stored : damaged)
        EXPECT_FALSE(VerifyWebPassword(QStringLiteral("pw"), stored)) << stored.toStdString();
}

TEST(WebSettings, DefaultsAndThePasswordKeptAsAHashInAPrivateFile)
{
    CoreFixture f;
    WebSettings web = ReadWebSettings(f.settings);
    EXPECT_FALSE(web.enabled);
    EXPECT_EQ(web.port, 8493);
    EXPECT_TRUE(web.passwordHash.isEmpty());

    // An empty password is refused and not stored as the hash of an empty text.
    EXPECT_FALSE(StoreWebPassword(f.settings, QString()).ok());
    ASSERT_TRUE(StoreWebPassword(f.settings, QStringLiteral("open sesame")).ok());
    ASSERT_TRUE(WriteWebSettings(f.settings, true, 9443).ok());
    // 70000 is above the highest port, 65535. The refused write must leave the earlier values
    // alone, which the 9443 read back below shows.
    EXPECT_FALSE(WriteWebSettings(f.settings, true, 70000).ok());
    web = ReadWebSettings(f.settings);
    EXPECT_TRUE(web.enabled);
    EXPECT_EQ(web.port, 9443);
    EXPECT_TRUE(VerifyWebPassword(QStringLiteral("open sesame"), web.passwordHash));

    QFile file(f.settings.settingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_FALSE(content.contains("open sesame"));
    // The stored password takes 600000 rounds, not kTestIterations, so storing and verifying cost
    // far more here than in the tests above.
    EXPECT_TRUE(content.contains("PasswordHash=pbkdf2-sha256$600000$"));
    // The mask keeps only the group and other bits, so the check says nothing about the owner's
    // own rights.
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                    QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
}

TEST(WebSettings, SetupsPageStoresOrSaysWhyNot)
{
    CoreFixture f;
    struct Case {
        bool enabled;
        QString port, password, again;
        int refused; // text id, 0 when stored
    };
    // All rows write to the same settings, in this order. The refused rows must store no password,
    // and the last row passes with empty password fields only because the row before it stored
    // one.
    const Case cases[] = {
        {true, QStringLiteral("8493"), QString(), QString(), 1440}, // on without any password
        {true, QStringLiteral("0"), QStringLiteral("a"), QStringLiteral("a"), 1439},
        {true, QStringLiteral("65536"), QStringLiteral("a"), QStringLiteral("a"), 1439},
        {true, QStringLiteral("web"), QStringLiteral("a"), QStringLiteral("a"), 1439},
        {true, QStringLiteral("8493"), QStringLiteral("abc"), QStringLiteral("abd"), 1431},
        {false, QStringLiteral("8493"), QString(), QString(), 0}, // off needs none
        {true, QStringLiteral("9000"), QStringLiteral("first"), QStringLiteral("first"), 0},
        {true, QStringLiteral(" 9001 "), QString(), QString(), 0}, // the stored one kept
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaveWebAccess(f.settings, c.enabled, c.port, c.password, c.again), c.refused)
            << c.port.toStdString() << " " << c.password.toStdString();
    // What is left comes from two rows: the port from the last, trimmed from " 9001 ", and the
    // password from the one before.
    const WebSettings web = ReadWebSettings(f.settings);
    EXPECT_TRUE(web.enabled);
    EXPECT_EQ(web.port, 9001);
    EXPECT_TRUE(VerifyWebPassword(QStringLiteral("first"), web.passwordHash));
}

TEST(WebSessions, ATokenLivesWhileUsedAndEndsIdleOrAtItsLifetime)
{
    FakeClock clock;
    WebSessions sessions(clock);
    const WebSessions::Opened a = sessions.open();
    ASSERT_EQ(a.token.size(), WebSessions::kTokenChars);
    ASSERT_EQ(a.csrf.size(), WebSessions::kTokenChars);
    EXPECT_NE(a.token, a.csrf);
    // Looking up the CSRF token is also what counts as use: it starts the idle time afresh, which
    // the loop below relies on.
    EXPECT_EQ(sessions.csrfFor(a.token), a.csrf);

    // Used every 20 minutes it stays, up to its lifetime.
    for (std::int64_t t = 20 * 60 * 1000; t < WebSessions::kLifetimeMs; t += 20 * 60 * 1000) {
        clock.advance(20 * 60 * 1000);
        ASSERT_EQ(sessions.csrfFor(a.token), a.csrf) << t;
    }
    // Moves the clock to exactly kLifetimeMs. The last use was at most 20 minutes ago, so it is
    // the lifetime and not idleness that ends the session here.
    clock.advance(WebSessions::kLifetimeMs - clock.nowMs());
    EXPECT_TRUE(sessions.csrfFor(a.token).isEmpty());

    // Idle for the idle time, it ends; a millisecond before, it does not.
    const WebSessions::Opened b = sessions.open();
    clock.advance(WebSessions::kIdleMs - 1);
    EXPECT_EQ(sessions.csrfFor(b.token), b.csrf);
    // The lookup just above renewed the session, so a full kIdleMs must pass again; one more
    // millisecond would not end it.
    clock.advance(WebSessions::kIdleMs);
    EXPECT_TRUE(sessions.csrfFor(b.token).isEmpty());
}

TEST(WebSessions, AChangeNeedsTheSessionsOwnCsrfToken)
{
    FakeClock clock;
    WebSessions sessions(clock);
    const WebSessions::Opened a = sessions.open();
    // A second session supplies a CSRF token that is genuine but belongs to someone else.
    const WebSessions::Opened b = sessions.open();
    EXPECT_TRUE(sessions.checkChange(a.token, a.csrf));
    struct Case {
        QByteArray token, csrf;
        const char* what;
    };
    // Each row must fail although at least one of its two values is genuine. The tokens are 64
    // characters long, so left(63) is one short and adding "0" makes one too many; a comparison of
    // prefixes would let one of them through.
    const Case refused[] = {
        {a.token, QByteArray(), "no CSRF token"},
        {a.token, b.csrf, "another session's CSRF token"},
        {a.token, a.token, "the session token as CSRF token"},
        {a.token, a.csrf.left(63), "a CSRF token cut short"},
        {a.token, a.csrf + "0", "a CSRF token made longer"},
        {QByteArray(), a.csrf, "no session"},
        {QByteArray(64, '0'), a.csrf, "a made-up session"},
        {a.csrf, a.csrf, "the CSRF token as session token"},
    };
    for (const Case& c : refused)
        EXPECT_FALSE(sessions.checkChange(c.token, c.csrf)) << c.what;
    // Closing ends just this session: its own pair stops working while that of b goes on.
    sessions.close(a.token);
    EXPECT_FALSE(sessions.checkChange(a.token, a.csrf));
    EXPECT_TRUE(sessions.checkChange(b.token, b.csrf));
}

TEST(WebSessions, TooManyLoginsEndTheSessionIdleLongest)
{
    FakeClock clock;
    WebSessions sessions(clock);
    const WebSessions::Opened first = sessions.open();
    clock.advance(1000);
    const WebSessions::Opened second = sessions.open();
    // Starts at 2 because two sessions are open already, so the table is exactly full afterwards.
    // The clock moves before each opening, so no two sessions have been idle equally long.
    for (int i = 2; i < WebSessions::kMaxSessions; ++i) {
        clock.advance(1000);
        (void)sessions.open();
    }
    clock.advance(1000);
    // The lookup makes first the most recently used session and leaves second as the one idle
    // longest.
    EXPECT_EQ(sessions.csrfFor(first.token), first.csrf); // used: no longer the idlest
    EXPECT_EQ(sessions.count(), WebSessions::kMaxSessions);
    (void)sessions.open();
    // A login into a full table is let in and pushes out one session, so the count stays at the
    // limit.
    EXPECT_EQ(sessions.count(), WebSessions::kMaxSessions);
    EXPECT_TRUE(sessions.csrfFor(second.token).isEmpty());
    EXPECT_FALSE(sessions.csrfFor(first.token).isEmpty());
}

TEST(LoginLimiter, FiveWrongPasswordsShutAnAddressOutForTheWindow)
{
    FakeClock clock;
    LoginLimiter limiter(clock);
    const QString guesser = QStringLiteral("192.168.1.66");
    const QString owner = QStringLiteral("192.168.1.20");
    // The address must still be allowed before each of the five failures, the last included; only
    // the fifth failure shuts it out.
    for (int i = 0; i < LoginLimiter::kFreeFailures; ++i) {
        EXPECT_TRUE(limiter.allowed(guesser)) << i;
        limiter.failed(guesser);
        clock.advance(1000);
    }
    EXPECT_FALSE(limiter.allowed(guesser));
    // The window runs from the first failure, at 0 ms, and not from the last. Five steps of 1000
    // ms have passed, so 5000 ms are already served.
    EXPECT_EQ(limiter.waitMs(guesser), LoginLimiter::kWindowMs - 5000);
    EXPECT_TRUE(limiter.allowed(owner)); // another address is not held up
    // Stops one millisecond short of the window's end, where the address is still shut out; the
    // next millisecond frees it.
    clock.advance(LoginLimiter::kWindowMs - 5000 - 1);
    EXPECT_FALSE(limiter.allowed(guesser));
    clock.advance(1);
    EXPECT_TRUE(limiter.allowed(guesser));

    // A right password clears the count.
    for (int i = 0; i < LoginLimiter::kFreeFailures - 1; ++i)
        limiter.failed(owner);
    // Without this the next failure would be the fifth and would shut the address out.
    limiter.succeeded(owner);
    limiter.failed(owner);
    EXPECT_TRUE(limiter.allowed(owner));
}

TEST(LoginLimiter, AFloodOfAddressesKeepsTheTableBounded)
{
    FakeClock clock;
    LoginLimiter limiter(clock);
    // Uses up the failures of one address, so that it is shut out when the flood begins.
    for (int i = 0; i < LoginLimiter::kFreeFailures; ++i)
        limiter.failed(QStringLiteral("10.0.0.1"));
    // Makes this address's window older than those that follow, so it is the first to go when room
    // is needed.
    clock.advance(1);
    // Gives three times as many different addresses as the table holds: i = 300 becomes 10.1.1.44.
    for (int i = 0; i < 3 * LoginLimiter::kMaxAddresses; ++i)
        limiter.failed(QStringLiteral("10.1.%1.%2").arg(i / 256).arg(i % 256));
    // The oldest window went first; the table did not grow past its bound.
    EXPECT_TRUE(limiter.allowed(QStringLiteral("10.0.0.1")));
}

TEST(WebTarget, OnlyTheFixedPathsAndListedIdsReachAnything)
{
    // An id is 16 lower-case hexadecimal digits; the rows below with upper case, 15 or 17
    // characters are refused.
    const QByteArray id = "0123456789abcdef";
    struct Case {
        QByteArray path;
        WebRoute route;
    };
    // Paths are compared as they arrive, without decoding: /heard/%30123456789abcdef would decode
    // to the good id and is still not found. A date must exist in the calendar, so 2026-13-45
    // fails. The first over-long row is one byte above kMaxTargetBytes, and the second is refused
    // for its length although it begins with a good path.
    const Case cases[] = {
        {"/", WebRoute::List},
        {"/login", WebRoute::Login},
        {"/logout", WebRoute::Logout},
        {"/journal", WebRoute::Days},
        {"/journal/2026-12-16", WebRoute::Journal},
        {"/phones", WebRoute::Phones},
        {"/phones/", WebRoute::NotFound},
        {"/style.css", WebRoute::Style},
        {"/page.js", WebRoute::Script},
        {"/favicon.ico", WebRoute::Icon},
        {"/play/" + id, WebRoute::Play},
        {"/audio/" + id + ".mp3", WebRoute::Audio},
        {"/original/" + id + ".wav", WebRoute::Original},
        {"/heard/" + id, WebRoute::Heard},
        {"/delete/" + id, WebRoute::Delete},
        {"/block/" + id, WebRoute::Block},
        // Climbing out, encoded or not.
        {"/play/../../etc/passwd", WebRoute::NotFound},
        {"/audio/../" + id + ".mp3", WebRoute::NotFound},
        {"/audio/%2e%2e%2f%2e%2e%2fetc%2fpasswd.mp3", WebRoute::NotFound},
        {"/original/..%2F..%2F.local%2Fshare.wav", WebRoute::NotFound},
        {"/journal/..%2f..%2fParlowin.ini", WebRoute::NotFound},
        {"/journal/../Parlowin.ini", WebRoute::NotFound},
        // Absolute paths and file names instead of ids.
        {"//etc/passwd", WebRoute::NotFound},
        {"/original//etc/passwd", WebRoute::NotFound},
        {"/original/A2026-12-16~09-00-00~5551234.wav", WebRoute::NotFound},
        {"/etc/passwd", WebRoute::NotFound},
        // NUL and other bytes around an id.
        {"/audio/" + id + "%00.mp3", WebRoute::NotFound},
        {"/audio/" + id + ".mp3%00", WebRoute::NotFound},
        {"/play/" + id + QByteArray(1, '\0'), WebRoute::NotFound},
        {"/play/" + id.toUpper(), WebRoute::NotFound},
        {"/play/" + id.left(15), WebRoute::NotFound},
        {"/play/" + id + "0", WebRoute::NotFound},
        {"/play/" + id + "/", WebRoute::NotFound},
        {"/heard/%30123456789abcdef", WebRoute::NotFound},
        {"/journal/2026-13-45", WebRoute::NotFound},
        {"/journal/2026-12-16.txt", WebRoute::NotFound},
        {"/style.css/", WebRoute::NotFound},
        {"", WebRoute::NotFound},
        // Over-long targets are refused whole.
        {"/" + QByteArray(kMaxTargetBytes, 'a'), WebRoute::TooLong},
        {"/play/" + id + QByteArray(kMaxTargetBytes, '/'), WebRoute::TooLong},
    };
    for (const Case& c : cases) {
        const WebTarget t = ParseWebTarget(c.path);
        EXPECT_EQ(t.route, c.route) << c.path.left(80).toStdString();
        // The id is compared for Play alone; for the other routes with an id the table checks the
        // route.
        if (t.route == WebRoute::Play) {
            EXPECT_EQ(t.id, id);
        }
    }
    EXPECT_EQ(ParseWebTarget("/journal/2026-12-16").day, QDate(2026, 12, 16));
}

TEST(RecordingIds, AnIdFindsOnlyARecordingTheListsHold)
{
    CoreFixture f;
    RecordLists lists(f.settings);
    lists.AddRecording(QStringLiteral("A2026-12-15~18-30-00~5551234.wav"));
    lists.AddRecording(QStringLiteral("M2026-12-16~09-00-00.wav"));
    // The id is worked out from the file name alone, without asking the lists, so it stays the
    // same wherever the entry stands.
    const QByteArray message = RecordingId(QStringLiteral("A2026-12-15~18-30-00~5551234.wav"));
    EXPECT_TRUE(IsRecordingId(message));
    auto found = FindListedRecording(lists, message);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, QStringLiteral("A2026-12-15~18-30-00~5551234.wav"));
    EXPECT_TRUE(found->unheard);
    found = FindListedRecording(lists, RecordingId(QStringLiteral("M2026-12-16~09-00-00.wav")));
    ASSERT_TRUE(found);
    EXPECT_FALSE(found->unheard);
    // The index counts within the entry's own list: this one was added second but is the first
    // among the heard ones.
    EXPECT_EQ(found->index, 0);
    // An id can be asked for with any name, but finding goes through the listed recordings, so a
    // name that is not listed leads nowhere.
    EXPECT_FALSE(FindListedRecording(lists, RecordingId(QStringLiteral("/etc/passwd"))));
    EXPECT_FALSE(FindListedRecording(lists, "../../etc/passwd"));

    // Heard elsewhere: it moves to the recent list and the id still finds it.
    lists.MarkHeard(0);
    EXPECT_TRUE(lists.lstUnread().isEmpty());
    // The lookup is made again because the index fits only the list the entry was in; the deletion
    // below needs the new one.
    found = FindListedRecording(lists, message);
    ASSERT_TRUE(found);
    EXPECT_FALSE(found->unheard);
    // Deleted: the id names nothing.
    lists.DeleteEntry(false, found->index);
    EXPECT_FALSE(FindListedRecording(lists, message));
}

TEST(ByteRange, TheFormsAnAudioElementSends)
{
    using K = ByteRange::Kind;
    struct Case {
        QByteArray header;
        K kind;
        std::int64_t first, last;
    };
    // The resource is 1000 bytes long and last is inclusive, so an end of 5000 is cut to 999 and
    // -100 starts at 1000 - 100 = 900. A start at 1000 or a suffix of 0 covers no byte and is
    // unsatisfiable. Reversed, multiple, malformed or overflowing ranges are ignored and the whole
    // is sent.
    const Case cases[] = {
        {"", K::Whole, 0, 0},
        {"bytes=0-", K::Part, 0, 999},
        {"bytes=100-199", K::Part, 100, 199},
        {"bytes=900-5000", K::Part, 900, 999},
        {"bytes=-100", K::Part, 900, 999},
        {"bytes=-5000", K::Part, 0, 999},
        {"bytes=999-999", K::Part, 999, 999},
        {"bytes=1000-", K::Unsatisfiable, 0, 0},
        {"bytes=-0", K::Unsatisfiable, 0, 0},
        {"bytes=200-100", K::Whole, 0, 0},
        {"bytes=0-10,20-30", K::Whole, 0, 0},
        {"bytes=abc-", K::Whole, 0, 0},
        {"bytes=-1-5", K::Whole, 0, 0},
        {"bytes=99999999999999999999999-", K::Whole, 0, 0},
        {"items=0-10", K::Whole, 0, 0},
    };
    for (const Case& c : cases) {
        const ByteRange r = ParseByteRange(c.header, 1000);
        EXPECT_EQ(r.kind, c.kind) << c.header.toStdString();
        // For the other kinds the zeros in the table are only fillers and are not compared.
        if (c.kind == K::Part) {
            EXPECT_EQ(r.first, c.first) << c.header.toStdString();
            EXPECT_EQ(r.last, c.last) << c.header.toStdString();
        }
    }
}

TEST(HttpResponse, EveryAnswerCarriesTheSafetyHeaders)
{
    HttpResponse r = TextResponse(200, "text/html; charset=utf-8", "<p>x</p>");
    // The headers are added in a step of their own, which has to come before formatting or they
    // would not be in the bytes sent.
    AddSafetyHeaders(r);
    const QByteArray wire = FormatHttpResponse(r, false);
    EXPECT_TRUE(wire.startsWith("HTTP/1.1 200 OK\r\n"));
    for (const char* h : {"Content-Security-Policy: default-src 'none'; script-src 'self';",
                          "Cache-Control: no-store\r\n", "X-Content-Type-Options: nosniff\r\n",
                          "X-Frame-Options: DENY\r\n", "Content-Length: 8\r\n\r\n<p>x</p>"})
        EXPECT_TRUE(wire.contains(h)) << h;
    EXPECT_FALSE(wire.contains("unsafe-inline"));
    // With true the body is left out, but Content-Length still gives its 8 bytes, as an answer to
    // HEAD should.
    EXPECT_TRUE(FormatHttpResponse(r, true).endsWith("Content-Length: 8\r\n\r\n"));
}

} // namespace

TEST(WebPages, ThePhonesPageShowsEachBindingEscapedAndAnExpiredOneAsNotRegistered)
{
    const WebPageTexts t{[](int id) { return TextTable().LoadText(id); }, QStringLiteral("en")};
    // A fixed time is passed in, so whether a binding has expired does not depend on when the test
    // runs. The page shows local time, so the expected text is converted as well.
    const QDateTime now(QDate(2027, 1, 2), QTime(12, 0), Qt::UTC);
    // The first row is good for another 600 seconds and carries markup in its name; the second ran
    // out one second ago.
    const std::vector<PhoneRegistration> rows = {
        {0, "201", "<b>Hall</b>", 0, "sip:201@192.168.1.5:5062", "192.168.1.5:5062",
         now.addSecs(600)},
        {1, "202", "Desk", 0, "sip:202@192.168.1.6", "192.168.1.6:5060", now.addSecs(-1)},
    };
    const QString html = QString::fromUtf8(PhonesPage(t, rows, now, "token"));
    EXPECT_TRUE(html.contains("<td>sip:201@192.168.1.5:5062</td><td>" +
                              now.addSecs(600).toLocalTime().toString("HH:mm:ss") + "</td>"))
        << html.toStdString();
    EXPECT_TRUE(html.contains("&lt;b&gt;Hall&lt;/b&gt;"));
    EXPECT_FALSE(html.contains("<b>Hall"));
    // The address of an expired binding must not appear at all, though its row stays and says not
    // registered.
    EXPECT_FALSE(html.contains("sip:202@192.168.1.6"));
    EXPECT_TRUE(html.contains("<td>Desk</td><td>0</td><td>not registered</td>"));
    EXPECT_TRUE(html.contains("not running"));
    EXPECT_TRUE(html.contains("href=\"/phones\""));
}
