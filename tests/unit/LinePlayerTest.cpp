// The line's player: a playlist of sound files played into the line in one
// buffer, missing files passed over, its end told on the clock, and none after
// a stop.
#include "audio/LinePlayer.h"
#include "tests/support/TestWave.h"
#include "tests/unit/RecordingTestFixture.h"

#include <gtest/gtest.h>

namespace {

// The samples as the bytes a device gets, two per sample. QByteArray copies them, so pcm may be a
// temporary.
QByteArray Samples(const std::vector<std::int16_t>& pcm)
{
    return QByteArray(reinterpret_cast<const char*>(pcm.data()),
                      static_cast<qsizetype>(pcm.size() * sizeof(std::int16_t)));
}

// Values rise by one and start over after 1000, so from + 999 must fit 16 bits. Different starts
// keep two files apart in the played bytes.
std::vector<std::int16_t> Ramp(int count, std::int16_t from)
{
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        pcm[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(from + i % 1000);
    return pcm;
}

} // namespace

TEST(LinePlayer, APlaylistPlaysItsFilesInOrderPassingOverMissingOnes)
{
    RecordingFixture f;
    const std::vector<std::int16_t> one = Ramp(4000, 100), two = Ramp(8000, -3000);
    WriteTestWave(f.home.data() + "/one.wav", 8000, 1, one);
    WriteTestWave(f.home.data() + "/two.wav", 8000, 1, two);
    LinePlayer& player = f.pipeline->player;
    int ended = 0;
    ASSERT_TRUE(player.play(1,
                            {f.home.data() + "/one.wav", f.home.data() + "/missing.wav", QString(),
                             f.home.data() + "/two.wav"},
                            [&] { ++ended; }));
    const std::uint32_t out = f.audio.lastOut();
    EXPECT_EQ(f.audio.devices[out].played, Samples(one) + Samples(two));
    EXPECT_TRUE(player.isPlaying(1));
    // Both files together last 12000 samples at 8000 Hz, 1500 ms. At 1400 ms that length has not
    // run out, so the end comes from the device's report, noticed at the next poll.
    f.clock.advance(1400);
    f.audio.finishPlayback(out);
    f.clock.advance(LinePlayer::kPollMs);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(player.isPlaying(1));
    EXPECT_TRUE(f.audio.trace.join(',').endsWith("out.reset,out.close"));
}

// With no file to play, play() returns false, yet the end is still told one tick later, so a
// caller can wait for the callback either way.
TEST(LinePlayer, NothingToPlayEndsAtTheNextTickAndAStopTellsNoEnd)
{
    RecordingFixture f;
    LinePlayer& player = f.pipeline->player;
    int ended = 0;
    EXPECT_FALSE(player.play(0, {f.home.data() + "/missing.wav"}, [&] { ++ended; }));
    EXPECT_EQ(ended, 0) << "never from inside play";
    f.clock.advance(LinePlayer::kPollMs);
    EXPECT_EQ(ended, 1);

    WriteTestWave(f.home.data() + "/one.wav", 8000, 1, Ramp(16000, 0));
    ASSERT_TRUE(player.play(0, {f.home.data() + "/one.wav"}, [&] { ++ended; }));
    f.clock.advance(500);
    // The stop comes 500 ms into a sound of 2000 ms; the 10 s that follow would show a late
    // callback.
    player.stop(0);
    f.clock.advance(10000);
    EXPECT_EQ(ended, 1);
    // A device that never says "done" is taken as done after the length and grace.
    ASSERT_TRUE(player.play(0, {f.home.data() + "/one.wav"}, [&] { ++ended; }));
    // The last kPollMs lets a tick see that length and grace are over.
    f.clock.advance(2000 + LinePlayer::kGraceMs + LinePlayer::kPollMs);
    EXPECT_EQ(ended, 2);
}
