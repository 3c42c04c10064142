// The real program on a SIP account, in real time: the next caller a moment
// after the last one hung up is answered, and a burst of junk on the SIP port
// costs standard error one line, not one a datagram.
#include "tests/support/ProgramRun.h"
#include "tests/support/RawSip.h"
#include "tests/support/SipFarEnds.h"
#include "tests/support/SpinUntil.h"
#include "tests/support/TestWave.h"
#include "tests/support/ToneShare.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

QByteArray SipSettings(const TempHome& home, std::uint16_t listen)
{
    // An account without a registrar takes the calls sent straight to it.
    return "[Config]\nLanguage=0\nLine=1\nLine0=1\nTime=195\nRings=2\nSaveFile=" +
           home.data().toUtf8() +
           "/waveFiles/\n[Sip]\nListen=127.0.0.1:" + QByteArray::number(listen) +
           "\nAccount0=sip:alice@127.0.0.1\n";
}

QString Joined(const QStringList& lines)
{
    return lines.join(u'\n');
}

// Sends OPTIONS `id` from `from` and waits for its answer: the program has read
// everything sent before it.
bool Answered(RawSip& from, std::uint16_t to, const QByteArray& id)
{
    from.send(to, "OPTIONS sip:alice@127.0.0.1 SIP/2.0\n"
                  "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bK" +
                      id + "\nFrom: <sip:pbx@127.0.0.1>;tag=" + id +
                      "\nTo: <sip:alice@127.0.0.1>\nCall-ID: " + id +
                      "\nCSeq: 1 OPTIONS\nMax-Forwards: 70\nContent-Length: 0\n\n");
    for (int i = 0; i < 400; ++i) {
        const QByteArray m = from.receive(10);
        if (m.contains("Call-ID: " + id + "\r\n"))
            return true;
    }
    return false;
}

} // namespace

TEST(SipCallsNotOfferedE2E, TheNextCallerJustAfterTheLastOnesByeIsAnsweredAndRecorded)
{
    TestApplication app;
    TempHome home;
    const std::uint16_t listen = FreeUdpPort();
    ProgramRun run(home, PARLOWIN_EXE);
    run.writeSettings(SipSettings(home, listen));
    WriteTestWave(home.data() + "/Greeting.wav", 8000, 1, SineTone(1000, 1000));
    const QString message = home.root() + "/message.wav";
    ASSERT_TRUE(WriteMuLawWave(message, SineTone(10000, 600)));
    ASSERT_TRUE(run.start({}));
    const QString target = QStringLiteral("127.0.0.1:%1").arg(listen);

    SippCall first(home.root() + "/sipp1", "caller-leaves-message.xml", target, "alice", message);
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(first.waitForSuccess(45000))
        << first.output().constData() << Joined(run.journal()).toStdString();
    // 0.3 s after the first caller's BYE was answered, while the program is
    // still putting that call down.
    SpinUntil([] { return false; }, 300);
    SippCall second(home.root() + "/sipp2", "caller-leaves-message.xml", target, "alice", message);
    ASSERT_TRUE(second.start());
    EXPECT_TRUE(second.waitForSuccess(45000))
        << second.output().constData() << Joined(run.journal()).toStdString();
    run.waitFor([&] { return run.recordings().size() == 2; }, 10000);
    run.terminate();
    ASSERT_TRUE(run.waitForExit(20000));
    EXPECT_EQ(run.recordings().size(), 2) << Joined(run.journal()).toStdString();
    EXPECT_FALSE(Joined(run.journal()).contains("turned away"))
        << Joined(run.journal()).toStdString();
}

TEST(SipCallsNotOfferedE2E, ABurstOfJunkOnTheSipPortIsOneLineOfStandardError)
{
    TestApplication app;
    TempHome home;
    const std::uint16_t listen = FreeUdpPort();
    ProgramRun run(home, PARLOWIN_EXE);
    run.writeSettings(SipSettings(home, listen));
    ASSERT_TRUE(run.start({}));
    RawSip scanner;
    ASSERT_TRUE(run.waitFor([&] { return Answered(scanner, listen, "ready"); }, 15000));
    const QByteArray junk[] = {
        "garbage\r\n\r\n",
        QByteArray(200, '\xff'),
        "FOO sip:alice@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:9;branch=z9hG4bKf\r\n"
        "From: <sip:a@127.0.0.1>;tag=1\r\nTo: <sip:alice@127.0.0.1>\r\nCall-ID: f\r\n"
        "CSeq: 1 FOO\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n",
        "SIP/2.0 180 Ringing\r\nVia: SIP/2.0/UDP 127.0.0.1:9;branch=z9hG4bKr\r\n"
        "From: <sip:a@127.0.0.1>;tag=1\r\nTo: <sip:b@127.0.0.1>;tag=2\r\nCall-ID: r\r\n"
        "CSeq: 1 INVITE\r\nContent-Length: 0\r\n\r\n",
    };
    const int before = static_cast<int>(run.standardError().count('\n'));
    // 10 000 datagrams, read a hundred at a time so none is lost in the
    // socket's buffer.
    for (int i = 0; i < 100; ++i) {
        for (int j = 0; j < 100; ++j)
            scanner.sendRaw(listen, junk[j % 4]);
        ASSERT_TRUE(Answered(scanner, listen, "sync" + QByteArray::number(i))) << i;
    }
    run.waitFor([] { return false; }, 1500);
    const QByteArray err = run.standardError();
    run.terminate();
    ASSERT_TRUE(run.waitForExit(20000));
    EXPECT_LE(err.count('\n') - before, 1) << err.right(3000).constData();
    // The first is said at once, the rest in a minute.
    EXPECT_TRUE(err.contains("Parlowin: SIP: ")) << err.right(3000).constData();
}
