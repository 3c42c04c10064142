#include "playback/OneShotSoundPcm.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

std::vector<std::int16_t> Samples(const QByteArray& pcm)
{
    std::vector<std::int16_t> out(static_cast<std::size_t>(pcm.size()) / 2);
    if (!out.empty())
        std::memcpy(out.data(), pcm.constData(), out.size() * 2);
    return out;
}

} // namespace

TEST(OneShotSoundPcm, WidensTheLineFormatToWhatTheOutputTakes)
{
    const std::vector<std::int16_t> line{0, 600, -600, 1200};
    struct Case {
        int rateHz, channels;
        std::vector<std::int16_t> expected;
    };
    const Case cases[] = {
        {8000, 1, {0, 600, -600, 1200}},
        {8000, 2, {0, 0, 600, 600, -600, -600, 1200, 1200}},
        {16000, 1, {0, 300, 600, 0, -600, 300, 1200, 1200}},
        {0, 1, {}},
        {8000, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rateHz * 10 + c.channels);
        EXPECT_EQ(Samples(OneShotSoundPcm(line, c.rateHz, c.channels)), c.expected);
    }
    // A second at 8 kHz is a second at 48 kHz, to the sample.
    EXPECT_EQ(OneShotSoundPcm(std::vector<std::int16_t>(8000, 7), 48000, 2).size(), 48000 * 2 * 2);
}
