#pragma once

#include <array>
#include <cstdint>

// Constants of the TrueSpeech 8.5 bitstream. Every decoder that plays these files uses the same
// values, so they are facts of the format rather than tuning choices.
namespace truespeech {

inline constexpr int kSamplesPerFrame = 240;
inline constexpr int kSamplesPerSubframe = 60;
inline constexpr int kSubframesPerFrame = 4;
inline constexpr int kBytesPerFrame = 32;
inline constexpr int kFilterOrder = 8;
inline constexpr int kHistoryLength = 146;
inline constexpr int kMinLag = 18;
inline constexpr int kMaxLag = 145;
inline constexpr int kLagCodeOff = 127;
inline constexpr int kTapPairCount = 25;
inline constexpr int kGainCount = 16;
inline constexpr int kPulsesPerSubframe = 7;
inline constexpr int kFirstHalfCodes = 4060;   // C(30, 3)
inline constexpr int kSecondHalfCodes = 27405; // C(30, 4)

// Reflection-coefficient codebooks, Q15; entry m-1 holds codebook m.
extern const std::array<const int16_t*, kFilterOrder> kReflectionCodebooks;
extern const std::array<int, kFilterOrder> kReflectionCodebookSizes;
extern const std::array<int, kFilterOrder> kReflectionIndexBits;

// Bandwidth expansion 0.994^j applied by the decoder to the predictor, Q15.
extern const std::array<int16_t, kFilterOrder> kBandwidthExpansion;
// Post-filter weights 0.55^j (zeros) and 0.75^j (poles), Q15.
extern const std::array<int16_t, kFilterOrder> kPostFilterZeroWeights;
extern const std::array<int16_t, kFilterOrder> kPostFilterPoleWeights;

// Two-tap long-term predictor pairs, Q14: first tap on lag L+1, second on lag L.
extern const std::array<std::array<int16_t, 2>, kTapPairCount> kLtpTaps;

// Pulse amplitude unit per gain index; codes 0..3 mean +A, +3A, -A, -3A.
extern const std::array<int16_t, kGainCount> kPulseAmplitudes;

// C(29 - c, 3 - r): weights of the combinatorial pulse-position code.
extern const std::array<std::array<int16_t, 30>, 4> kPulsePositionWeights;

} // namespace truespeech
