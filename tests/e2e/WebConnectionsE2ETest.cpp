// The web pages' connections of the real program on 127.0.0.1, on the real
// clock: TLS connections that stay silent or send a head a byte at a time keep
// no phone out, pipelined requests are answered in the order they came, a
// client that asks for the connection to close gets it closed, and a head above
// the limit is refused at once.
#include "tests/support/CalibratedSettings.h"
#include "tests/support/FreePort.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/WebClient.h"
#include "web/WebPassword.h"

#include <QElapsedTimer>
#include <QSslSocket>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

constexpr int kSlots = 16; // the connections the pages take at once

struct Answer {
    int status = 0;
    QByteArray head; // lowercase
    QByteArray body;
};

// A TLS connection as a browser or a hostile client opens it; the program's
// own certificate is taken as it is.
std::unique_ptr<QSslSocket> OpenTls(int port)
{
    auto socket = std::make_unique<QSslSocket>();
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
    if (!socket->waitForEncrypted(5000))
        return nullptr;
    return socket;
}

// Reads `count` answers, or what came within `timeoutMs`.
std::vector<Answer> ReadAnswers(QSslSocket& socket, int count, int timeoutMs)
{
    std::vector<Answer> answers;
    QByteArray bytes;
    QElapsedTimer waited;
    waited.start();
    while (static_cast<int>(answers.size()) < count && waited.elapsed() < timeoutMs) {
        const qsizetype end = bytes.indexOf("\r\n\r\n");
        if (end >= 0) {
            Answer a;
            a.head = bytes.left(end + 2).toLower();
            a.status = a.head.split(' ').value(1).toInt();
            const qsizetype at = a.head.indexOf("content-length: ");
            const qsizetype length =
                at < 0 ? 0 : a.head.mid(at + 16, a.head.indexOf('\r', at) - at - 16).toLongLong();
            if (bytes.size() >= end + 4 + length) {
                a.body = bytes.mid(end + 4, length);
                bytes.remove(0, end + 4 + length);
                answers.push_back(a);
                continue;
            }
        }
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(50) &&
            socket.state() != QAbstractSocket::ConnectedState)
            break;
        bytes += socket.readAll();
    }
    return answers;
}

// True when the program closed the connection within `timeoutMs`.
bool ClosedWithin(QSslSocket& socket, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (socket.state() == QAbstractSocket::ConnectedState && waited.elapsed() < timeoutMs) {
        socket.waitForReadyRead(50);
        socket.readAll();
    }
    return socket.state() != QAbstractSocket::ConnectedState;
}

class WebConnectionsE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_GT(port, 0);
        run.writeSettings(CalibratedSettings(home, 1) +
                          "[Web]\nEnabled=1\nAddress=127.0.0.1\nPort=" + QByteArray::number(port) +
                          "\nPasswordHash=" + HashWebPassword(QStringLiteral("pw")).toLatin1() +
                          "\n");
        ASSERT_TRUE(run.start(run.writeScenario("web.scn", "120000 quit\n")));
        ASSERT_TRUE(run.waitFor(
            [&] { return run.journal().join('\n').contains(QStringLiteral("Web access on port")); },
            20000))
            << run.standardError().toStdString();
    }
    void TearDown() override
    {
        run.terminate();
        EXPECT_TRUE(run.waitForExit(20000));
    }

    // A phone logs in on a new connection and gets its pages, each promptly.
    void phoneGetsItsPages(const char* while_)
    {
        WebClient phone(port, 3000);
        EXPECT_TRUE(phone.logIn("pw")) << while_;
        EXPECT_EQ(phone.get("/").status, 200) << while_;
        phone.closeConnection();
        EXPECT_EQ(phone.get("/journal").status, 200) << while_;
    }

    TestApplication app;
    TempHome home;
    ProgramRun run{home, PARLOWIN_EXE};
    const int port = FreeTcpPort();
};

} // namespace

TEST_F(WebConnectionsE2E, SilentAndSlowConnectionsKeepNoPhoneOut)
{
    // Every slot taken by a connection that sends nothing after its handshake.
    std::vector<std::unique_ptr<QSslSocket>> silent;
    for (int i = 0; i < kSlots; ++i) {
        silent.push_back(OpenTls(port));
        ASSERT_TRUE(silent.back()) << i;
    }
    phoneGetsItsPages("beside silent connections");
    // A silent connection is closed a few seconds after its handshake.
    for (auto& s : silent)
        EXPECT_TRUE(ClosedWithin(*s, 8000));

    // Every slot taken by a client that sends its head a byte every 3 s, and
    // opens a new connection for each one closed, as a slowloris does.
    const QByteArray head = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: aaaaaaaaaaaaaaaa";
    std::vector<std::unique_ptr<QSslSocket>> slow(kSlots);
    std::vector<int> sent(kSlots, 0);
    int closedBySlowness = 0;
    QElapsedTimer attack;
    attack.start();
    while (attack.elapsed() < 13000) {
        for (int i = 0; i < kSlots; ++i) {
            auto& s = slow[static_cast<size_t>(i)];
            if (s && s->state() != QAbstractSocket::ConnectedState) {
                ++closedBySlowness;
                s.reset();
            }
            if (!s) {
                s = OpenTls(port);
                sent[static_cast<size_t>(i)] = 0;
            }
            if (s && sent[static_cast<size_t>(i)] < head.size()) {
                s->write(head.mid(sent[static_cast<size_t>(i)]++, 1));
                s->flush();
            }
        }
        phoneGetsItsPages("beside slow connections");
        QElapsedTimer round;
        round.start();
        while (round.elapsed() < 3000)
            for (auto& s : slow)
                if (s)
                    s->waitForReadyRead(10);
    }
    // A head that has not come whole within a few seconds ends its connection.
    EXPECT_GE(closedBySlowness, kSlots);
}

TEST_F(WebConnectionsE2E, PipelinedRequestsAreAnsweredInTheirOrder)
{
    auto tls = OpenTls(port);
    ASSERT_TRUE(tls);
    const QByteArray form = "password=pw";
    tls->write("POST /login HTTP/1.1\r\nHost: 127.0.0.1\r\n"
               "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
               QByteArray::number(form.size()) + "\r\n\r\n" + form +
               "GET /style.css HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
               "GET /login HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    const std::vector<Answer> answers = ReadAnswers(*tls, 3, 10000);
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0].status, 303) << answers[0].head.toStdString();
    EXPECT_TRUE(answers[0].head.contains("set-cookie: __host-parlowin="));
    EXPECT_EQ(answers[1].status, 200);
    EXPECT_TRUE(answers[1].head.contains("content-type: text/css"));
    EXPECT_EQ(answers[2].status, 200);
    EXPECT_TRUE(answers[2].head.contains("content-type: text/html"));
    EXPECT_FALSE(ClosedWithin(*tls, 500)) << "a kept connection closed";
}

TEST_F(WebConnectionsE2E, AConnectionClosesAfterItsAnswerWhenAskedAndForHttp10)
{
    const QByteArray asks[] = {
        "GET /login HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
        "GET /login HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Keep-Alive, Close\r\n\r\n",
        "GET /login HTTP/1.0\r\n\r\n",
        "GET /login HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\nGET /login HTTP/1.0\r\n\r\n",
    };
    for (const QByteArray& ask : asks) {
        auto tls = OpenTls(port);
        ASSERT_TRUE(tls);
        tls->write(ask);
        const std::vector<Answer> answers = ReadAnswers(*tls, 2, 3000);
        ASSERT_EQ(answers.size(), 1u) << ask.toStdString();
        EXPECT_EQ(answers[0].status, 200) << ask.toStdString();
        EXPECT_TRUE(answers[0].head.contains("connection: close")) << ask.toStdString();
        EXPECT_TRUE(ClosedWithin(*tls, 2000)) << ask.toStdString();
    }
}

TEST_F(WebConnectionsE2E, AHeadAboveTheLimitIsRefusedAtOnce)
{
    for (const int padding : {9000, 100000}) {
        auto tls = OpenTls(port);
        ASSERT_TRUE(tls);
        // The head is never ended: the answer must not wait for it.
        tls->write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: " + QByteArray(padding, 'a'));
        QElapsedTimer took;
        took.start();
        const std::vector<Answer> answers = ReadAnswers(*tls, 1, 3000);
        ASSERT_EQ(answers.size(), 1u) << padding;
        EXPECT_EQ(answers[0].status, 431) << padding;
        EXPECT_LT(took.elapsed(), 1500) << padding;
        EXPECT_TRUE(ClosedWithin(*tls, 2000)) << padding;
    }
    // A head just under the limit is served as any other.
    auto tls = OpenTls(port);
    ASSERT_TRUE(tls);
    tls->write("GET /login HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: " + QByteArray(6000, 'a') +
               "\r\n\r\n");
    const std::vector<Answer> answers = ReadAnswers(*tls, 1, 3000);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status, 200);
}
