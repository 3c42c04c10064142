// The real program as an exchange, in real time on 127.0.0.1, between a
// caller and a phone of the house written by hand: how long a bridged call's
// audio takes through it, each way.
#include "tests/support/ExchangeSettings.h"
#include "tests/support/FreePort.h"
#include "tests/support/HandBridgeCall.h"
#include "tests/support/ProgramRun.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(ExchangeBridgeTimingE2E, BothWaysTakeTheSameShortDelayAndLatePacketsLeaveNoLastingDelay)
{
    TestApplication app;
    TempHome home;
    const std::uint16_t listen = FreeUdpPort();
    ProgramRun run(home, QStringLiteral(PARLOWIN_EXE));
    run.writeSettings(ExchangeSettings(home, listen, 9, "sip:alice@127.0.0.1", 1));
    ASSERT_TRUE(run.start({}));
    ASSERT_TRUE(run.waitFor([&] { return run.journal().join(u'\n').contains("is ready"); }, 20000));
    HandBridgeCall call;
    const QString failed = call.connect(listen, "201", "pw-201");
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();

    // The caller's packets stop for 100 ms at 3.1 s and then come at once.
    HandBridgeCall::Plan plan;
    plan.frames = 50 * 10;
    plan.stallAt = 155;
    plan.stallFrames = 5;
    call.talk(plan);
    call.hangUp();

    const std::vector<double> there = call.toPhone().between(0, plan.stallAt);
    const std::vector<double> back = call.toCaller().between(0, plan.stallAt);
    // From 7.5 s on: the jitter buffer has let go of what the spell left in it
    // (its window of 2 s without need of it ends by 6 s).
    const std::vector<double> later = call.toPhone().between(375, plan.frames);
    ASSERT_GE(there.size(), 4U);
    ASSERT_GE(back.size(), 4U);
    ASSERT_GE(later.size(), 4U);
    const double thereMs = HandBridgeCall::Mean(there);
    const double backMs = HandBridgeCall::Mean(back);
    // One tick carries a frame across the bridge either way: neither leg's
    // frame waits for the other's clock.
    EXPECT_LT(std::abs(thereMs - backMs), 10.0) << thereMs << " and " << backMs;
    EXPECT_LT(thereMs, 60.0);
    EXPECT_LT(backMs, 60.0);
    EXPECT_LT(HandBridgeCall::Mean(later), thereMs + 15.0) << thereMs;
    run.terminate();
    EXPECT_TRUE(run.waitForExit(10000));
}
