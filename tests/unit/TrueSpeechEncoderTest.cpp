/*
 * Encodes speech and synthetic signals, then has FFmpeg decode the bytes and compares its samples
 * with the encoder's own reconstruction. Equality matters because the encoder bases later frames
 * on what it believes the decoder holds, so one wrong sample could spread. The frames are also
 * unpacked and checked for field values that decoders could treat differently. Signals at the
 * limits of 16 bits are included to provoke saturation and overflow.
 */
#include "audio/truespeech/TrueSpeechEncoder.h"
#include "audio/truespeech/FfmpegTrueSpeechDecoder.h"
#include "tests/unit/TrueSpeechTestSpeech.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace truespeech;

namespace {

struct Encoded {
    std::vector<uint8_t> bytes;
    std::vector<int16_t> reconstructed;
};

// Runs one encoder over the whole signal, so its state passes from frame to frame just as the
// decoder's does. Returns the packed frames together with the samples the encoder expects a
// decoder to produce.
Encoded encodeAll(const std::vector<int16_t>& input)
{
    // Rounds up, so a partial frame still counts: 100 samples give (100 + 239) / 240 = 1 frame,
    // and 16000 give 67.
    const size_t frames = (input.size() + kSamplesPerFrame - 1) / kSamplesPerFrame;
    std::vector<int16_t> padded(input);
    // Zeros fill the last frame and add the lookahead behind it, because the encoder reads past
    // the 240 samples it is coding.
    padded.resize(frames * kSamplesPerFrame + TrueSpeechEncoder::kLookaheadSamples, 0);
    Encoded out;
    out.bytes.resize(frames * kBytesPerFrame);
    out.reconstructed.resize(frames * kSamplesPerFrame);
    TrueSpeechEncoder encoder;
    for (size_t f = 0; f < frames; ++f) {
        // The input advances by one frame only, so the lookahead of one call is read again as the
        // start of the next frame.
        encoder.encodeFrame(padded.data() + f * kSamplesPerFrame,
                            out.bytes.data() + f * kBytesPerFrame,
                            out.reconstructed.data() + f * kSamplesPerFrame);
    }
    return out;
}

// Every frame must be one every decoder agrees on: lags inside 18..145 without relying on a
// clamp, and position codes inside their combinatorial range.
void expectValidFrames(const std::vector<uint8_t>& bytes, const char* what)
{
    for (size_t f = 0; f * kBytesPerFrame < bytes.size(); ++f) {
        const TrueSpeechFrame frame = unpackFrame(bytes.data() + f * kBytesPerFrame);
        // The reflection indices must give a predictor that fits its number range, since overflow
        // behaviour is one more thing decoders would have to agree on.
        EXPECT_FALSE(computePredictor(frame.reflectionIndex).overflowed) << what << " frame " << f;
        for (int q = 0; q < kSubframesPerFrame; ++q) {
            const int code = frame.lagCode[q];
            // This code switches the pitch contribution off, so there is no lag to check.
            if (code != kLagCodeOff) {
                // Two subframes share a base, hence q / 2. Only the upper limit is tested, because
                // base and code are unsigned and are added to the minimum of 18.
                EXPECT_LE(kMinLag + frame.lagBase[q / 2] + code / kTapPairCount, kMaxLag)
                    << what << " frame " << f << " subframe " << q;
            }
            EXPECT_LT(frame.positionCode[q] >> 15, uint32_t(kFirstHalfCodes)) << what << " " << f;
            EXPECT_LT(frame.positionCode[q] & 0x7FFF, uint32_t(kSecondHalfCodes))
                << what << " " << f;
        }
    }
}

// FFmpeg's decode of the stream equals the encoder's reconstruction: zero difference, zero delay.
void expectLockstep(const std::vector<int16_t>& input, const char* what, Encoded* result = nullptr)
{
    const Encoded encoded = encodeAll(input);
    // Copied before the first ASSERT, so the caller has the encoded data even if this helper
    // returns early.
    if (result)
        *result = encoded;
    FfmpegTrueSpeechDecoder judge;
    ASSERT_TRUE(judge.isOpen()) << "libavcodec has no TrueSpeech decoder";
    std::vector<int16_t> decoded;
    ASSERT_TRUE(judge.decode(encoded.bytes.data(), encoded.bytes.size(), decoded));
    // The loop below indexes both sample arrays with one counter, so a length mismatch has to end
    // the check here.
    ASSERT_EQ(decoded.size(), encoded.bytes.size() / kBytesPerFrame * kSamplesPerFrame) << what;
    size_t differences = 0;
    // Starts at the end as a mark for no difference; the minimum then keeps the earliest index.
    // Differences are counted and reported once instead of producing a failure per sample.
    size_t first = decoded.size();
    for (size_t i = 0; i < decoded.size(); ++i) {
        if (decoded[i] != encoded.reconstructed[i]) {
            ++differences;
            first = std::min(first, i);
        }
    }
    EXPECT_EQ(differences, 0u) << what << ": first difference at sample " << first;
    expectValidFrames(encoded.bytes, what);
}

std::vector<int16_t> tone(double hz, double amplitude, int samples)
{
    std::vector<int16_t> x(static_cast<size_t>(samples));
    for (int n = 0; n < samples; ++n)
        x[size_t(n)] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * n / 8000.0)));
    return x;
}

TEST(TrueSpeechEncoderTest, FfmpegDecodesSpeechToOurReconstruction)
{
    std::string error;
    for (const char* name : {"hts1a", "forig", "cq_ref"}) {
        const std::vector<int16_t> speech = truespeechtest::loadRaw(name, error);
        ASSERT_FALSE(speech.empty()) << error;
        Encoded encoded;
        expectLockstep(speech, name, &encoded);
        // Speech takes both of the decoder's ways to begin a frame, with and without its filter
        // interpolation, so lockstep is shown for each.
        int interpolated = 0;
        const int frames = int(encoded.bytes.size() / kBytesPerFrame);
        for (int f = 0; f < frames; ++f)
            interpolated += unpackFrame(encoded.bytes.data() + f * kBytesPerFrame).interpolate;
        // The count must lie strictly between 0 and the number of frames, otherwise one of the two
        // ways was not exercised by this recording.
        EXPECT_GT(interpolated, 0) << name;
        EXPECT_LT(interpolated, frames) << name;
    }
}

TEST(TrueSpeechEncoderTest, FfmpegDecodesSyntheticSignalsToOurReconstruction)
{
    std::mt19937 rng(99);
    std::vector<int16_t> noise(16000);
    std::uniform_int_distribution<int> full(-32768, 32767);
    for (auto& s : noise)
        s = int16_t(full(rng));
    std::vector<int16_t> clipped = tone(440, 60000, 16000);
    for (auto& s : clipped)
        s = s > 0 ? 32767 : -32768;
    std::vector<int16_t> clipping = tone(300, 32767, 16000);
    // 1.8 * 32767 is about 58981, so the peaks are cut flat at 32767. The L suffixes match the
    // long returned by lround, as std::clamp needs a single type.
    for (size_t n = 0; n < clipping.size(); ++n)
        clipping[n] = int16_t(std::clamp(std::lround(1.8 * clipping[n]), -32768L, 32767L));

    expectLockstep(std::vector<int16_t>(16000, 0), "silence");
    expectLockstep(tone(1000, 32767, 16000), "full-scale tone");
    expectLockstep(tone(3900, 32767, 16000), "full-scale tone near Nyquist");
    expectLockstep(noise, "white noise");
    expectLockstep(clipped, "square wave");
    expectLockstep(clipping, "clipping input");
    expectLockstep(std::vector<int16_t>(16000, 12000), "DC");
    expectLockstep(std::vector<int16_t>(16000, -32768), "negative full-scale DC");
}

TEST(TrueSpeechEncoderTest, SilenceStaysSilent)
{
    const Encoded encoded = encodeAll(std::vector<int16_t>(24000, 0));
    FfmpegTrueSpeechDecoder judge;
    std::vector<int16_t> decoded;
    ASSERT_TRUE(judge.decode(encoded.bytes.data(), encoded.bytes.size(), decoded));
    int peak = 0;
    for (int16_t s : decoded)
        peak = std::max(peak, std::abs(int(s)));
    // A valid frame still carries seven pulses, and at gain index 0 they are 2 or 6 in size, so a
    // small peak is allowed instead of exact zeros.
    EXPECT_LE(peak, 4);
}

TEST(TrueSpeechEncoderTest, ShortInputStillGivesOneFrame)
{
    const Encoded encoded = encodeAll(tone(500, 8000, 100));
    EXPECT_EQ(encoded.bytes.size(), size_t(kBytesPerFrame));
}

} // namespace
