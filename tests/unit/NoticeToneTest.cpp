#include "audio/NoticeTone.h"
#include "tests/support/ToneShare.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <span>

namespace {

int Peak(std::span<const std::int16_t> pcm)
{
    int peak = 0;
    for (std::int16_t s : pcm)
        peak = std::max(peak, std::abs(int(s)));
    return peak;
}

} // namespace

TEST(NoticeTone, IsTheRecorderWarningToneOfHalfASecondAt1400Hz)
{
    const std::vector<std::int16_t> tone = MakeNoticeTone();
    ASSERT_EQ(tone.size(), 4000u) << "500 ms at 8 kHz";
    EXPECT_GT(ToneShare(tone, 1400), 0.99);
    EXPECT_LT(ToneShare(tone, 1000), 0.01);
    EXPECT_LT(ToneShare(tone, 1800), 0.01);
    // Between the edges it peaks at its amplitude, clear of full scale.
    const std::span<const std::int16_t> body(tone.begin() + 400, tone.end() - 400);
    EXPECT_NEAR(Peak(body), kNoticeToneAmplitude, kNoticeToneAmplitude / 50);
    EXPECT_LT(Peak(tone), 32767 / 3);
}

TEST(NoticeTone, RisesAndFallsWithoutAClick)
{
    const std::vector<std::int16_t> tone = MakeNoticeTone();
    ASSERT_FALSE(tone.empty());
    EXPECT_EQ(tone.front(), 0);
    EXPECT_LT(std::abs(int(tone.back())), 100);
    // The first and last millisecond stay well below the body's level.
    EXPECT_LT(Peak(std::span<const std::int16_t>(tone.begin(), 8)), kNoticeToneAmplitude / 10);
    EXPECT_LT(Peak(std::span<const std::int16_t>(tone.end() - 8, tone.end())),
              kNoticeToneAmplitude / 10);
    // Past the ramp the tone is at full level.
    const std::size_t ramp = kNoticeToneRampMs * 8;
    EXPECT_GT(Peak(std::span<const std::int16_t>(tone.begin() + ramp, 16)),
              kNoticeToneAmplitude * 9 / 10);
}

TEST(NoticeTone, LengthFrequencyAndAmplitudeAsAsked)
{
    struct Case {
        int ms;
        double hz;
        int amplitude;
        std::size_t samples;
        int peak;
    };
    const Case cases[] = {
        {500, 1400, 8000, 4000, 8000},  {250, 1000, 4000, 2000, 4000},
        {2, 1400, 8000, 16, -1}, // shorter than two ramps: all edge
        {100, 1400, 40000, 800, 32767}, {100, 1400, -5, 800, 0},
        {0, 1400, 8000, 0, 0},          {-10, 1400, 8000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        const std::vector<std::int16_t> tone = MakeNoticeTone(c.ms, c.hz, c.amplitude);
        ASSERT_EQ(tone.size(), c.samples);
        if (c.peak >= 0) {
            EXPECT_NEAR(Peak(tone), c.peak, std::max(1, c.peak / 50));
        }
        if (c.samples >= 800 && c.peak > 0) {
            EXPECT_GT(ToneShare(tone, c.hz), 0.95);
        }
    }
}
