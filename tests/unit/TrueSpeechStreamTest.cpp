/*
 * Checks how the stream turns PCM bytes of arbitrary length into whole 32-byte frames. Samples
 * that cannot be encoded yet stay pending until a later convert supplies more or flush pads them
 * out. The output is appended to the caller's vector, so several calls build one continuous
 * stream.
 */
#include "audio/truespeech/TrueSpeechStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace truespeech;

namespace {

// A sine with noise from -100 to 99 on top, written low byte first; the seed makes it repeatable.
std::vector<uint8_t> pcmBytes(int samples, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes;
    for (int n = 0; n < samples; ++n) {
        const int16_t s = int16_t(std::lround(9000 * std::sin(n * 0.07)) + int(rng() % 200) - 100);
        bytes.push_back(uint8_t(uint16_t(s)));
        bytes.push_back(uint8_t(uint16_t(s) >> 8));
    }
    return bytes;
}

TEST(TrueSpeechStreamTest, CarriesLeftoverSamplesIntoTheNextBuffer)
{
    const std::vector<uint8_t> pcm = pcmBytes(20000, 1);
    TrueSpeechStream stream;
    std::vector<uint8_t> blocks;
    // The length is in bytes, so each call brings 10000 samples. Together they fill 83 frames with
    // 80 samples left over.
    const int first = stream.convert(pcm.data(), 20000, blocks);
    const int second = stream.convert(pcm.data() + 20000, 20000, blocks);
    EXPECT_EQ(first + second, 83);
    EXPECT_EQ(blocks.size(), 83u * kBytesPerFrame);
    EXPECT_LT(stream.pendingSamples(), kSamplesPerFrame + TrueSpeechEncoder::kLookaheadSamples);
}

TEST(TrueSpeechStreamTest, OutputDoesNotDependOnHowTheInputIsCut)
{
    const std::vector<uint8_t> pcm = pcmBytes(12345, 2);
    TrueSpeechStream whole;
    std::vector<uint8_t> expected;
    whole.convert(pcm.data(), pcm.size(), expected);
    whole.flush(expected);

    // Odd cuts split samples between buffers; zero-length buffers come in between.
    const size_t cuts[] = {1, 0, 3, 477, 0, 2001, 1, 1, 9999, 5};
    TrueSpeechStream pieces;
    std::vector<uint8_t> actual;
    size_t at = 0;
    // Zero-length cuts advance only the index. The list adds up to 12488 bytes, so the 24690 bytes
    // of input take it into a second round, where min trims the last piece.
    for (size_t i = 0; at < pcm.size(); i = (i + 1) % std::size(cuts)) {
        const size_t n = std::min(cuts[i], pcm.size() - at);
        // Each piece is its own allocation, so reading past it would be caught by sanitizers.
        auto piece = std::make_unique<uint8_t[]>(std::max<size_t>(n, 1));
        std::copy(pcm.begin() + long(at), pcm.begin() + long(at + n), piece.get());
        pieces.convert(n ? piece.get() : nullptr, n, actual);
        at += n;
    }
    pieces.flush(actual);
    EXPECT_EQ(actual, expected);
}

TEST(TrueSpeechStreamTest, ZeroLengthInputProducesNothing)
{
    TrueSpeechStream stream;
    std::vector<uint8_t> blocks;
    EXPECT_EQ(stream.convert(nullptr, 0, blocks), 0);
    EXPECT_TRUE(blocks.empty());
    EXPECT_EQ(stream.flush(blocks), 0);
}

TEST(TrueSpeechStreamTest, FlushEncodesEveryPendingSample)
{
    const std::vector<uint8_t> pcm = pcmBytes(1000, 3);
    TrueSpeechStream stream;
    std::vector<uint8_t> blocks;
    stream.convert(pcm.data(), pcm.size(), blocks);
    stream.flush(blocks);
    // Four frames take 960 samples, and the last 40 still need a frame of their own.
    EXPECT_EQ(blocks.size(), 5u * kBytesPerFrame); // ceil(1000 / 240)
    EXPECT_EQ(stream.pendingSamples(), 0);
}

} // namespace
