// A SIP line with no call keeps no timer armed, so the program sleeps until the
// stack has something for it; a call brings the line's ticks back and its end
// takes them away again.
#include "tests/support/SipLineFixture.h"

#include <gtest/gtest.h>

using namespace tapi;

namespace {

TEST(SipLines, AnIdleLineArmsNoTimerAndACallBringsItsTicksBack)
{
    SipLineFixture f;
    f.clock.advance(100);
    EXPECT_EQ(f.clock.armedCount(), 0u) << "an idle line polls";

    // Nothing but the stack's wake tells the line of the INVITE.
    f.invite("idle1", "<sip:5550188@127.0.0.1>");
    ASSERT_TRUE(f.pumpUntil([&] { return f.find(LINE_CALLSTATE, LINECALLSTATE_OFFERING); }));
    EXPECT_GT(f.clock.armedCount(), 0u);
    const int rings = f.rings();
    // While offered the line rings on by its own ticks.
    f.clock.advance(SipLines::kRingEveryMs + 100);
    EXPECT_EQ(f.rings(), rings + 1);

    const std::uint32_t hCall = f.find(LINE_CALLSTATE, LINECALLSTATE_OFFERING)->device;
    ASSERT_EQ(f.lines->lineDrop(hCall), 0);
    ASSERT_EQ(f.lines->lineDeallocateCall(hCall), 0);
    EXPECT_FALSE(f.far.receiveMatching("603 Decline", 3000).isEmpty());
    // Past the minute in which turned-away calls are counted, nothing is armed.
    f.clock.advance(SipLines::kTurnedAwayWindowMs + 100);
    EXPECT_EQ(f.clock.armedCount(), 0u) << "a line whose call ended polls";
}

} // namespace
