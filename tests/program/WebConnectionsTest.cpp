// The web pages' connections in the assembled program on the fake clock: the
// time a connection may stay silent runs on the program's clock, to the
// millisecond, and a new connection takes the slot of the one that waited
// longest when silent connections take every slot.
#include "tests/support/CalibratedSettings.h"
#include "tests/support/FreePort.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/SpinUntil.h"
#include "tests/support/WebClient.h"

#include "web/WebConnection.h"
#include "web/WebListener.h"

#include <QDir>
#include <QSslSocket>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using Sockets = std::vector<std::unique_ptr<QSslSocket>>;

// `count` TLS connections with their handshakes done, in this thread.
Sockets OpenTls(int port, int count)
{
    Sockets sockets;
    for (int i = 0; i < count; ++i) {
        sockets.push_back(std::make_unique<QSslSocket>());
        sockets.back()->setPeerVerifyMode(QSslSocket::VerifyNone);
        sockets.back()->connectToHostEncrypted(QStringLiteral("127.0.0.1"),
                                               static_cast<quint16>(port));
    }
    const bool encrypted = SpinUntil(
        [&] {
            for (const auto& s : sockets)
                if (!s->isEncrypted())
                    return false;
            return true;
        },
        10000);
    return encrypted ? std::move(sockets) : Sockets{};
}

bool Closed(QSslSocket& s)
{
    return SpinUntil([&] { return s.state() == QAbstractSocket::UnconnectedState; }, 5000);
}

// Sends `request` (by default one for the style sheet) and waits for a whole
// answer; true when one came.
bool Answered(QSslSocket& s, const QByteArray& request = "GET /style.css HTTP/1.1\r\n\r\n")
{
    s.write(request);
    QByteArray got;
    return SpinUntil(
        [&] {
            got += s.readAll();
            const qsizetype end = got.indexOf("\r\n\r\n");
            const qsizetype at = got.indexOf("Content-Length: ");
            return end > 0 && at > 0 &&
                   got.size() >=
                       end + 4 + got.mid(at + 16, got.indexOf('\r', at) - at - 16).toInt();
        },
        5000);
}

class WebConnections : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_GT(port, 0);
        WriteCalibratedWebSettings(f.home, port, QStringLiteral("secret"));
        ASSERT_TRUE(f.start(
            f.writeScenario("none.scn", "device 0 name=\"Simulated voice line 0\" modes=12\n")));
    }

    ProgramFixture f;
    const int port = FreeTcpPort();
};

} // namespace

TEST_F(WebConnections, SilentConnectionsTakingEverySlotKeepNoPhoneOut)
{
    Sockets silent = OpenTls(port, WebListener::kMaxConnections);
    ASSERT_EQ(silent.size(), size_t(WebListener::kMaxConnections));
    WebClient phone(port, 5000);
    QByteArray page;
    RunBeside([&] {
        ASSERT_TRUE(phone.logIn("secret"));
        page = phone.get("/").body;
    });
    EXPECT_TRUE(page.contains("/journal")) << page.toStdString();
    // The phone's connection took the slot of the one opened first.
    EXPECT_TRUE(Closed(*silent.front()));
    for (size_t i = 1; i < silent.size(); ++i)
        EXPECT_EQ(silent[i]->state(), QAbstractSocket::ConnectedState) << i;
}

TEST_F(WebConnections, ASilentOrSlowConnectionEndsOnTheProgramsClock)
{
    Sockets tls = OpenTls(port, 4);
    ASSERT_EQ(tls.size(), 4u);
    QSslSocket& silent = *tls[0];
    QSslSocket& slow = *tls[1];
    QSslSocket& kept = *tls[2];
    QSslSocket& prompt = *tls[3];
    // A request on a connection of its own: once it is answered, the program
    // has read what came before on the others (their handshakes' ends, bytes
    // sent), so its clock may move on.
    WebClient other(port, 5000);
    auto barrier = [&] {
        RunBeside([&] {
            other.closeConnection();
            EXPECT_EQ(other.get("/style.css").status, 200);
        });
    };
    barrier();

    // The first request's head has kHeadMs from the handshake.
    slow.write("GET /style.css HT");
    f.clock.advance(WebConnection::kHeadMs - 1);
    EXPECT_TRUE(Answered(prompt));
    EXPECT_TRUE(Answered(kept));
    f.clock.advance(1);
    EXPECT_TRUE(Closed(silent));
    EXPECT_TRUE(Closed(slow));

    // After an answer: kIdleMs for the next request to begin, then kHeadMs
    // from its first byte for the whole head.
    f.clock.advance(WebConnection::kIdleMs - 2);
    kept.write("GET /style.css");
    kept.flush();
    barrier();
    f.clock.advance(1);
    EXPECT_TRUE(Closed(prompt));
    f.clock.advance(WebConnection::kHeadMs - 2);
    EXPECT_TRUE(Answered(kept, " HTTP/1.1\r\n\r\n"));
    f.clock.advance(WebConnection::kIdleMs - 1);
    EXPECT_TRUE(Answered(kept));
    f.clock.advance(WebConnection::kIdleMs);
    EXPECT_TRUE(Closed(kept));
}
