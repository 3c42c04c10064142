#include "telephony/sip/JitterDepth.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// A call's packets and ticks as letters: 'p' a packet in, 't' a tick (spaces
// only group them). The tick takes a frame while the buffer holds more than
// its least (1), as libre's does; the frames it is told to let go are counted.
struct BufferRun {
    JitterDepth depth{1, 10, 4};
    int held = 0; // what the buffer really holds
    int shed = 0;

    void play(const std::string& script)
    {
        for (char step : script) {
            if (step == ' ')
                continue;
            if (step == 'p') {
                ++held;
                depth.put();
                continue;
            }
            const bool got = held > 1;
            if (got)
                --held;
            for (int n = depth.tick(got); n > 0 && held > 1; --n) {
                --held;
                ++shed;
                depth.dropped();
            }
        }
    }
};

struct DepthCase {
    const char* what;
    const char* script;
    int shed;
    int heldAfter;
};

class JitterDepthCases : public ::testing::TestWithParam<DepthCase> {};

TEST_P(JitterDepthCases, ASpareFrameGoesOnlyWhenItLayUnusedAWholeWindow)
{
    BufferRun r;
    r.play(GetParam().script);
    EXPECT_EQ(r.shed, GetParam().shed) << GetParam().what;
    EXPECT_EQ(r.held, GetParam().heldAfter) << GetParam().what;
    EXPECT_EQ(r.depth.frames(), r.held) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Scripts, JitterDepthCases,
                         ::testing::Values(
                             // Packets as steady as the ticks: the one frame held back stays.
                             DepthCase{"steady", "ppt pt pt pt pt pt pt pt pt", 0, 1},
                             // A burst of three late packets: the two frames too many go, one a
                             // window, and the delay is back where it was.
                             DepthCase{"burst", "ppt pt pppt pt pt pt pt pt pt pt pt pt", 2, 1},
                             // Jitter that now and then uses the spare frame keeps it.
                             DepthCase{"jitter", "pppt t ppt pt t ppt pt t ppt pt", 0, 2},
                             // A far end gone quiet: nothing to let go.
                             DepthCase{"quiet", "ppt t t t t t t t t", 0, 1}));

} // namespace
