/*
 * Feeds raw bytes to HttpRequestReader and checks what status() reports and what take() then hands
 * out. Bytes go in through append() in pieces of whatever size. A test waits for Whole before it
 * calls take(), which removes just that one request, so the status afterwards speaks of the bytes
 * behind it. The HttpRequest is then asked for its fields, its decoded query and whether the
 * connection stays open.
 */
#include "web/HttpRequest.h"

#include <gtest/gtest.h>

namespace {

using Status = HttpRequestReader::Status;

TEST(HttpRequestReader, FindsEachRequestOfTheBytesInItsOrder)
{
    HttpRequestReader reader;
    EXPECT_EQ(reader.status(), Status::Nothing);
    const QByteArray bytes = "\r\nPOST /login HTTP/1.1\r\nHost: phone\r\nContent-Length: 11\r\n"
                             "Content-Type: application/x-www-form-urlencoded\r\n\r\npassword=pw"
                             "GET /?q=55%2001 HTTP/1.1\nCookie: a=b\n\n"
                             "GET /style.css HTTP/1.0\r\n\r\n";
    // A byte at a time, as a slow network delivers it: nothing is taken early.
    for (const char c : bytes.left(bytes.indexOf("password=pw") + 10)) {
        reader.append(QByteArray(1, c));
        ASSERT_NE(reader.status(), Status::Whole);
        ASSERT_NE(reader.status(), Status::Bad);
    }
    EXPECT_EQ(reader.status(), Status::Partial);
    // The body lacks its eleventh byte until now; this piece brings that "w" together with both
    // later requests.
    reader.append(bytes.mid(bytes.indexOf("password=pw") + 10));

    ASSERT_EQ(reader.status(), Status::Whole);
    const HttpRequest login = reader.take();
    EXPECT_EQ(login.method, "POST");
    EXPECT_EQ(login.target, "/login");
    // Field names are found whatever their case.
    EXPECT_EQ(login.header("CONTENT-TYPE"), "application/x-www-form-urlencoded");
    EXPECT_EQ(login.body, "password=pw");
    EXPECT_TRUE(login.keepsConnection());

    ASSERT_EQ(reader.status(), Status::Whole);
    const HttpRequest list = reader.take();
    EXPECT_EQ(list.method, "GET");
    EXPECT_EQ(list.url().path(), QStringLiteral("/"));
    EXPECT_EQ(list.query().queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded),
              QStringLiteral("55 01"));
    EXPECT_EQ(list.header("cookie"), "a=b");
    EXPECT_TRUE(list.body.isEmpty());

    ASSERT_EQ(reader.status(), Status::Whole);
    const HttpRequest old = reader.take();
    EXPECT_EQ(old.minorVersion, 0);
    EXPECT_FALSE(old.keepsConnection());
    EXPECT_EQ(reader.status(), Status::Nothing);
}

// The order of decoding matters: "+" has to become a blank before "%2B" becomes "+". That turns
// %2B4930+123 into "+4930 123"; the other way round the typed plus would be lost too.
TEST(HttpRequestReader, AFormsBlankIsABlankAndATypedPlusStaysAPlus)
{
    HttpRequestReader reader;
    reader.append("GET /?q=Tom+Jones&n=%2B4930+123&x=a%20b HTTP/1.1\r\n\r\n");
    ASSERT_EQ(reader.status(), Status::Whole);
    const QUrlQuery query = reader.take().query();
    EXPECT_EQ(query.queryItemValue("q", QUrl::FullyDecoded), "Tom Jones");
    EXPECT_EQ(query.queryItemValue("n", QUrl::FullyDecoded), "+4930 123");
    EXPECT_EQ(query.queryItemValue("x", QUrl::FullyDecoded), "a b");
}

TEST(HttpRequestReader, KeepsTheConnectionUnlessAskedOrHttp10)
{
    struct Case {
        QByteArray head;
        bool keeps;
    };
    // Connection is read as a list of whole words without regard to case: "Keep-Alive, CLOSE"
    // closes, while "closed" is another word and changes nothing. An HTTP/1.0 request closes even
    // when it asks for keep-alive.
    const Case cases[] = {
        {"GET / HTTP/1.1\r\n\r\n", true},
        {"GET / HTTP/1.1\r\nConnection: keep-alive\r\n\r\n", true},
        {"GET / HTTP/1.1\r\nConnection: close\r\n\r\n", false},
        {"GET / HTTP/1.1\r\nconnection: Keep-Alive, CLOSE\r\n\r\n", false},
        {"GET / HTTP/1.1\r\nConnection: closed\r\n\r\n", true},
        {"GET / HTTP/1.0\r\n\r\n", false},
        {"GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", false},
    };
    for (const Case& c : cases) {
        HttpRequestReader reader;
        reader.append(c.head);
        ASSERT_EQ(reader.status(), Status::Whole) << c.head.toStdString();
        EXPECT_EQ(reader.take().keepsConnection(), c.keeps) << c.head.toStdString();
    }
}

TEST(HttpRequestReader, RefusesWhatIsNoRequestAndAHeadAboveTheLimitBeforeItEnds)
{
    const int limit = HttpRequestReader::kMaxHeadBytes;
    const QByteArray justFits = "GET / HTTP/1.1\r\nX-Pad: ";
    struct Case {
        QByteArray bytes;
        Status status;
    };
    // The limit counts the head with the empty line that ends it: 23 bytes of justFits, limit - 27
    // of padding and 4 of line ends make exactly limit and pass; one byte more is refused. With no
    // end in sight, limit - 77 bytes are still Partial. Two Content-Length fields pass only if
    // they agree, since otherwise the end of the body would be in doubt.
    const Case cases[] = {
        {"GET / HTTP/1.1\r\nX-Pad: " + QByteArray(limit, 'a'), Status::HeadTooLarge},
        {"GET /" + QByteArray(limit, 'a'), Status::HeadTooLarge},
        {"GET / HTTP/1.1\r\nX-Pad: " + QByteArray(limit, 'a') + "\r\n\r\n", Status::HeadTooLarge},
        {justFits + QByteArray(limit - justFits.size() - 4, 'a') + "\r\n\r\n", Status::Whole},
        {justFits + QByteArray(limit - justFits.size() - 3, 'a') + "\r\n\r\n",
         Status::HeadTooLarge},
        {"GET / HTTP/1.1\r\nX-Pad: " + QByteArray(limit - 100, 'a'), Status::Partial},
        {"GET /\r\n\r\n", Status::Bad},
        {"GET / HTTP/2.0\r\n\r\n", Status::Bad},
        {"GET  / HTTP/1.1\r\n\r\n", Status::Bad},
        {"G(T / HTTP/1.1\r\n\r\n", Status::Bad},
        {"GET / HTTP/1.1\r\nNo colon\r\n\r\n", Status::Bad},
        {"GET / HTTP/1.1\r\nHost : x\r\n\r\n", Status::Bad},
        {"GET / HTTP/1.1\r\nX-A: 1\r\n folded\r\n\r\n", Status::Bad},
        {"POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", Status::Bad},
        {"POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", Status::Bad},
        {"POST / HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\nab", Status::Whole},
        {"POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nab", Status::Partial},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n",
         Status::Unsupported},
    };
    for (const Case& c : cases) {
        HttpRequestReader reader;
        reader.append(c.bytes);
        EXPECT_EQ(reader.status(), c.status) << c.bytes.left(60).toStdString();
        // A fault stays, whatever follows.
        if (c.status != Status::Whole && c.status != Status::Partial) {
            reader.append("GET / HTTP/1.1\r\n\r\n");
            EXPECT_EQ(reader.status(), c.status) << c.bytes.left(60).toStdString();
        }
    }
}

} // namespace
