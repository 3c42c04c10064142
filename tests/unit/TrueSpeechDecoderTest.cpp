/*
 * Checks the frame layout, the pulse placement and the whole decoder, the last against FFmpeg as
 * the reference. Packing is tested first with hand-written bytes and then with random ones,
 * because the later tests use packFrame to build their input. The decoder comparison feeds the
 * same stream to both sides and requires equal samples, so state carried from frame to frame is
 * tested too. Fixed seeds make a failing frame reproducible.
 */
#include "audio/truespeech/TrueSpeechDecoder.h"
#include "audio/truespeech/FfmpegTrueSpeechDecoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace truespeech;

namespace {

// Prints the frame as eight groups of four bytes in memory order, the form used by the expected
// strings. The groups are 32-bit little-endian words, so value 1 in a word reads 01000000.
std::string hexOf(const uint8_t* bytes)
{
    std::string text;
    char cell[3];
    for (int i = 0; i < kBytesPerFrame; ++i) {
        std::snprintf(cell, sizeof cell, "%02X", bytes[i]);
        text += cell;
        // A space follows the fourth byte of a group except at the end, as a trailing space would
        // break the string comparison.
        if (i % 4 == 3 && i != kBytesPerFrame - 1)
            text += ' ';
    }
    return text;
}

// One field set in an otherwise default frame. Some fields are split: lagBase[0] = 0xA5 puts its
// high nibble A in the top four bits of word 1 and spreads its low nibble over the top bits of
// words 4 to 7. lagBase[1] has its low nibble on top of word 2 and its high nibble on top of word
// 3.
struct PackCase {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*set)(TrueSpeechFrame&);
    const char* bytes;
};

// Single fields at their extremes, so a wrong word order or bit order shows up at once.
const PackCase kPackCases[] = {
    {"flag", [](TrueSpeechFrame& f) { f.interpolate = true; },
     "01000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000"},
    {"k1", [](TrueSpeechFrame& f) { f.reflectionIndex[0] = 31; },
     "3E000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000"},
    {"k8", [](TrueSpeechFrame& f) { f.reflectionIndex[7] = 7; },
     "000000E0 00000000 00000000 00000000 00000000 00000000 00000000 00000000"},
    {"base0", [](TrueSpeechFrame& f) { f.lagBase[0] = 0xA5; },
     "00000000 000000A0 00000000 00000000 00000080 00000000 00000080 00000000"},
    {"base1", [](TrueSpeechFrame& f) { f.lagBase[1] = 0xA5; },
     "00000000 00000000 00000050 000000A0 00000000 00000000 00000000 00000000"},
    {"lag0", [](TrueSpeechFrame& f) { f.lagCode[0] = 127; },
     "00000000 7F000000 00000000 00000000 00000000 00000000 00000000 00000000"},
    {"lag3", [](TrueSpeechFrame& f) { f.lagCode[3] = 1; },
     "00000000 00002000 00000000 00000000 00000000 00000000 00000000 00000000"},
    {"amp0", [](TrueSpeechFrame& f) { f.amplitudeCode[0] = 0x3FFF; },
     "00000000 00000000 FF3F0000 00000000 00000000 00000000 00000000 00000000"},
    {"amp1", [](TrueSpeechFrame& f) { f.amplitudeCode[1] = 1; },
     "00000000 00000000 00400000 00000000 00000000 00000000 00000000 00000000"},
    {"pos0gain0",
     [](TrueSpeechFrame& f) {
         // The gain takes bits 0 to 3 of word 4 and the position code starts at bit 4. Gain 15
         // gives 0xF, position bit 0 gives 0x10 and bit 15 gives 0x80000, together 0x0008001F,
         // stored as 1F000800.
         f.positionCode[0] = (1u << 15) | 1u;
         f.gainIndex[0] = 15;
     },
     "00000000 00000000 00000000 00000000 1F000800 00000000 00000000 00000000"},
    {"pos3", [](TrueSpeechFrame& f) { f.positionCode[3] = 1u << 26; },
     "00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000040"},
};

TEST(TrueSpeechFrameTest, PacksEachFieldAtItsBits)
{
    for (const PackCase& c : kPackCases) {
        // The expected strings are zero outside the field under test, so a default frame has to
        // pack to zeros.
        TrueSpeechFrame frame;
        c.set(frame);
        uint8_t bytes[kBytesPerFrame];
        packFrame(frame, bytes);
        EXPECT_EQ(hexOf(bytes), c.bytes) << c.name;
        EXPECT_EQ(unpackFrame(bytes), frame) << c.name;
    }
}

// Getting the same bytes back means that no bit of the frame is dropped or forced, even when field
// values are out of range for the decoder.
TEST(TrueSpeechFrameTest, UnpackThenPackIsIdentityOnRandomBytes)
{
    std::mt19937 rng(7);
    for (int n = 0; n < 1000; ++n) {
        uint8_t bytes[kBytesPerFrame];
        for (uint8_t& b : bytes)
            b = uint8_t(rng());
        uint8_t again[kBytesPerFrame];
        packFrame(unpackFrame(bytes), again);
        ASSERT_EQ(hexOf(again), hexOf(bytes));
    }
}

struct PulseCase {
    // Two ranks in one number: the bits from 15 up choose 3 of positions 0 to 29, and the low 15
    // bits choose 4 of positions 30 to 59. There are 4060 and 27405 such choices, so 4059 and
    // 27404 are the last valid ranks and give 27, 28, 29 and 56 to 59.
    uint32_t positionCode;
    // Seven 2-bit codes, read from the top pair down. Codes 0, 1, 2, 3 mean +1, +3, -1, -3 times
    // the gain's base step. 0x1B1B splits into 01 10 11 00 01 10 11, which with step 25 gives 75,
    // -25, -75, 25, 75, -25, -75.
    uint16_t amplitudeCode;
    int gain;
    std::vector<std::pair<int, int>> pulses; // position, value
};

TEST(TrueSpeechDecoderTest, PlacesPulsesFromTheCombinatorialCode)
{
    const PulseCase cases[] = {
        {0, 0, 0, {{0, 2}, {1, 2}, {2, 2}, {30, 2}, {31, 2}, {32, 2}, {33, 2}}},
        {1u << 15 | 1u, 0, 0, {{0, 2}, {1, 2}, {3, 2}, {30, 2}, {31, 2}, {32, 2}, {34, 2}}},
        {4059u << 15 | 27404u,
         0x1B1B,
         5,
         {{27, 75}, {28, -25}, {29, -75}, {56, 25}, {57, 75}, {58, -25}, {59, -75}}},
        // An out-of-range first half places nothing and hands its amplitude codes on.
        {4060u << 15, 0x3000, 3, {{30, -30}, {31, 10}, {32, 10}, {33, 10}}},
    };
    for (const PulseCase& c : cases) {
        SubframeSamples u;
        pulseVector(c.positionCode, c.amplitudeCode, c.gain, u);
        // Starting from zeros makes the comparison cover the samples between the pulses as well.
        SubframeSamples expected{};
        for (auto [pos, value] : c.pulses)
            expected[pos] = int16_t(value);
        EXPECT_EQ(u, expected) << "position code " << c.positionCode;
    }
}

// Builds the whole stream first, lets FFmpeg decode it in one call, then runs our decoder over it
// frame by frame. The ASSERT macros return only from this helper, which is why both callers have
// nothing left to do after it.
void expectSameAsFfmpeg(const char* kind, uint32_t seed,
                        const std::function<void(std::mt19937&, uint8_t*)>& makeFrame)
{
    FfmpegTrueSpeechDecoder judge;
    ASSERT_TRUE(judge.isOpen()) << "libavcodec has no TrueSpeech decoder";
    TrueSpeechDecoder model;
    std::mt19937 rng(seed);
    constexpr int kFrames = 3000;
    std::vector<uint8_t> stream(size_t(kFrames) * kBytesPerFrame);
    for (int n = 0; n < kFrames; ++n)
        makeFrame(rng, stream.data() + size_t(n) * kBytesPerFrame);
    std::vector<int16_t> expected;
    ASSERT_TRUE(judge.decode(stream.data(), stream.size(), expected));
    // The sample loop indexes expected by frame and sample, so its length must be right before
    // that loop runs.
    ASSERT_EQ(expected.size(), size_t(kFrames) * kSamplesPerFrame);
    for (int n = 0; n < kFrames; ++n) {
        int16_t out[kSamplesPerFrame];
        const uint8_t* bytes = stream.data() + size_t(n) * kBytesPerFrame;
        model.decodeFrame(bytes, out);
        for (int i = 0; i < kSamplesPerFrame; ++i) {
            // Stops at the first difference, because decoder state carries over and later samples
            // would differ as a consequence.
            ASSERT_EQ(out[i], expected[size_t(n) * kSamplesPerFrame + size_t(i)])
                << kind << ": seed " << seed << ", frame " << n << " (" << hexOf(bytes)
                << "), sample " << i;
        }
    }
}

TEST(TrueSpeechDecoderTest, MatchesFfmpegOnFullyRandomFrames)
{
    // Fully random bytes reach lags above 145, invalid pulse codes and 16-bit wraps.
    expectSameAsFfmpeg("random bytes", 20240601, [](std::mt19937& rng, uint8_t* bytes) {
        for (int i = 0; i < kBytesPerFrame; ++i)
            bytes[i] = uint8_t(rng());
    });
}

TEST(TrueSpeechDecoderTest, MatchesFfmpegOnValidFrames)
{
    expectSameAsFfmpeg("valid fields", 1234, [](std::mt19937& rng, uint8_t* bytes) {
        TrueSpeechFrame f;
        for (int m = 0; m < kFilterOrder; ++m)
            f.reflectionIndex[m] = uint8_t(rng() % kReflectionCodebookSizes[m]);
        f.interpolate = rng() & 1;
        // The largest base is 122, and 18 + 122 = 140 leaves 5 for what the lag code can add
        // before the limit of 145.
        for (auto& base : f.lagBase)
            base = uint8_t(rng() % 123);
        for (int q = 0; q < kSubframesPerFrame; ++q) {
            f.lagCode[q] = uint8_t(rng() % 128);
            f.amplitudeCode[q] = uint16_t(rng() & 0x3FFF);
            // Each rank is reduced by its own count before packing, so neither half falls into the
            // out-of-range case that places no pulses.
            f.positionCode[q] = (rng() % kFirstHalfCodes) << 15 | (rng() % kSecondHalfCodes);
            f.gainIndex[q] = uint8_t(rng() % 8);
        }
        packFrame(f, bytes);
    });
}

} // namespace
