// What every line backend's wave devices accept of formats and buffer headers.
#include "audio/WaveBufferRules.h"

#include <gtest/gtest.h>

using namespace wave;

TEST(WaveBufferRules, HeadersArePreparedQueuedAndUnpreparedOnlyInTheirOrder)
{
    char bytes[4] = {};
    // The last four columns are the results expected of four separate calls on the same starting
    // header, 0 meaning success. Recording and playback differ only for null data of length 0.
    const struct {
        char* data;
        std::uint32_t length, flags;
        std::int32_t prepareIn, prepareOut, queueable, unprepare;
    } table[] = {
        // fresh buffer: prepares, is not queueable yet, unprepares harmlessly
        {bytes, 4, 0, 0, 0, WAVERR_UNPREPARED, 0},
        // prepared: queueable
        {bytes, 4, WHDR_PREPARED, 0, 0, 0, 0},
        // prepared and returned once: queueable again
        {bytes, 4, WHDR_PREPARED | WHDR_DONE, 0, 0, 0, 0},
        // still with the device: neither queued again nor unprepared
        {bytes, 4, WHDR_PREPARED | WHDR_INQUEUE, 0, 0, WAVERR_STILLPLAYING, WAVERR_STILLPLAYING},
        // no memory: no recording into it; an empty playback buffer is fine
        {nullptr, 0, 0, MMSYSERR_INVALPARAM, 0, WAVERR_UNPREPARED, 0},
        {nullptr, 4, 0, MMSYSERR_INVALPARAM, MMSYSERR_INVALPARAM, WAVERR_UNPREPARED, 0},
    };
    for (std::size_t i = 0; i < std::size(table); ++i) {
        const auto& row = table[i];
        const WaveHeader start{row.data, row.length, 0, row.flags};
        // Each call gets a fresh copy, since preparing and unpreparing change the flags in place.
        WaveHeader h = start;
        EXPECT_EQ(PrepareWaveInHeader(&h), row.prepareIn) << i;
        // Success adds WHDR_PREPARED and keeps the other bits, so WHDR_DONE stays; a refusal
        // leaves the flags as they were.
        EXPECT_EQ(h.flags, row.prepareIn == 0 ? (start.flags | WHDR_PREPARED) : start.flags) << i;
        h = start;
        EXPECT_EQ(PrepareWaveOutHeader(&h), row.prepareOut) << i;
        h = start;
        EXPECT_EQ(CheckWaveHeaderQueueable(&h), row.queueable) << i;
        EXPECT_EQ(h.flags, start.flags) << i;
        h = start;
        EXPECT_EQ(UnprepareWaveHeader(&h), row.unprepare) << i;
        // Only the prepared bit goes: WHDR_PREPARED | WHDR_DONE leaves WHDR_DONE.
        EXPECT_EQ(h.flags, row.unprepare == 0 ? (start.flags & ~WHDR_PREPARED) : start.flags) << i;
    }
    for (auto check : {PrepareWaveInHeader, PrepareWaveOutHeader, UnprepareWaveHeader})
        EXPECT_EQ(check(nullptr), MMSYSERR_INVALPARAM);
    EXPECT_EQ(CheckWaveHeaderQueueable(nullptr), MMSYSERR_INVALPARAM);
}

TEST(WaveBufferRules, LineFormatIsEightKilohertzSixteenBitMonoAndPlaybackAnyPcm)
{
    // A default WaveFormat is the line format itself, and the compressed and tooSlow variants
    // start from it.
    const WaveFormat line;
    EXPECT_TRUE(IsLineWaveFormat(line));
    EXPECT_TRUE(IsPlayableWaveFormat(line));
    // The numbers must agree: 2 channels of 16 bits make a block of 4 bytes, and 44100 blocks a
    // second make 176400 bytes.
    WaveFormat cd{1, 2, 44100, 176400, 4, 16};
    EXPECT_FALSE(IsLineWaveFormat(cd));
    EXPECT_TRUE(IsPlayableWaveFormat(cd));
    WaveFormat byteWide{1, 1, 8000, 8000, 1, 8};
    EXPECT_FALSE(IsLineWaveFormat(byteWide));
    EXPECT_TRUE(IsPlayableWaveFormat(byteWide));
    WaveFormat badAlign = cd;
    // 2 bytes cannot hold two 16-bit samples, so the block size contradicts the other fields.
    badAlign.blockAlign = 2;
    EXPECT_FALSE(IsPlayableWaveFormat(badAlign));
    WaveFormat compressed = line;
    // Only the tag differs from the line format, so the tag alone must get it refused.
    compressed.formatTag = 0x22;
    EXPECT_FALSE(IsLineWaveFormat(compressed));
    EXPECT_FALSE(IsPlayableWaveFormat(compressed));
    WaveFormat tooSlow = line;
    tooSlow.samplesPerSec = 999;
    EXPECT_FALSE(IsPlayableWaveFormat(tooSlow));
}
