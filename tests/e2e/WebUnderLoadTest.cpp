// Four lines recording on the real clock in this process while clients on
// 127.0.0.1 hammer the web pages for forty seconds and then stop by
// themselves: the lines keep the soak's limits (no captured audio lost, capture
// buffers handed over and pickup timers run within 20 ms of when they were due)
// and every call is a recording FFmpeg decodes.
#include "tests/support/CalibratedSettings.h"
#include "tests/support/DemoFiles.h"
#include "tests/support/FreePort.h"
#include "tests/support/HomeFiles.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SimulatedDevices.h"
#include "tests/support/WatchedProgram.h"
#include "tests/support/WebLoad.h"
#include "web/WebPassword.h"

#include <gtest/gtest.h>

namespace {

constexpr double kLatenessLimitMs = 20;
constexpr int kLines = 4;
constexpr int kLoadMs = 40000;

// On each line one call picked up on an extension while the caller speaks,
// then one the program answers after four rings and records a message from;
// the lines a little apart, so that the calls overlap and rings keep the
// pickup timers busy throughout.
QByteArray Calls()
{
    const QByteArray speech = ScenarioDemoFile("caller-speech.wav");
    const QByteArray message = ScenarioDemoFile("message.wav");
    QByteArray s = SimulatedDevices(kLines);
    for (int n = 0; n < kLines; ++n) {
        const QByteArray line = " " + QByteArray::number(n) + " ";
        auto at = [&](int ms) { return QByteArray::number(ms + n * 600) + line; };
        s += at(1000) + "ring count=10 interval=2000\n";
        s += at(1500) + "callerid number=55501" + QByteArray::number(10 + n) + "\n";
        s += at(1000) + "audio file=" + speech + "\n";
        s += at(6000) + "pickup\n";
        s += at(18000) + "hangup\n";
        s += at(20000) + "ring count=10 interval=2000\n";
        s += at(20500) + "callerid number=55502" + QByteArray::number(10 + n) + "\n";
        s += at(34500) + "audio file=" + message + "\n";
        s += at(44000) + "hangup\n";
    }
    return s + "48000 quit\n";
}

} // namespace

TEST(WebUnderLoad, FourLinesKeepTheirTimingWhileClientsHammerThePages)
{
    TestApplication app;
    const int port = FreeTcpPort();
    ASSERT_GT(port, 0);
    WatchedProgram run;
    const QByteArray settings =
        CalibratedSettings(run.home, kLines) +
        "[Web]\nEnabled=1\nAddress=127.0.0.1\nPort=" + QByteArray::number(port) +
        "\nPasswordHash=" + HashWebPassword(QStringLiteral("load")).toLatin1() + "\n";
    const QString why = run.start(settings, Calls());
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();

    WebLoad load(port, "load", 4, kLoadMs);
    ASSERT_TRUE(run.runUntilEnded(90000));
    const WebLoad::Figures figures = load.finish();

    // The load was real, and the server kept answering it.
    EXPECT_GE(figures.answered, 200);
    EXPECT_EQ(figures.failed, 0);
    EXPECT_GE(figures.refusedGuesses, figures.guesses - 5);
    // The lines did not notice.
    EXPECT_EQ(run.lostBytes(), 0);
    EXPECT_GT(run.tap->handOverRun.ticks, 0);
    EXPECT_LE(run.tap->handOverRun.worstMs, kLatenessLimitMs);
    EXPECT_GT(run.clock.pickupRun.ticks, 0);
    EXPECT_LE(run.clock.pickupRun.worstMs, kLatenessLimitMs);
    EXPECT_EQ(Recordings(run.home).size(), 2 * kLines);
    EXPECT_EQ(run.decodedRecordings(), 2 * kLines);
    std::printf("web load: %d answers, %d guesses (%d refused); hand-over worst %.1f ms, pickup "
                "timers worst %.1f ms, other timers worst %.1f ms\n",
                figures.answered, figures.guesses, figures.refusedGuesses,
                run.tap->handOverRun.worstMs, run.clock.pickupRun.worstMs,
                run.clock.otherTimersRun.worstMs);
}
