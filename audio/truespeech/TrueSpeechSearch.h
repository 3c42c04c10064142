#pragma once

#include "audio/truespeech/TrueSpeechTables.h"

#include <array>
#include <cstdint>

// The searches of one subframe, on the weighted synthesis model of the encoder. They work in
// floating point on 60-sample vectors padded to kPadded so the inner loops vectorise; the encoder
// then commits the chosen codes through the decoder's exact integer steps.
namespace truespeech::search {

inline constexpr int kPadded = 64;

// Impulse response h[0..59] of excitation to weighted output, after kPadded zeros so that
// h[n - k] with n < k reads zero. Entries 60..63 are zero.
struct ImpulseResponse {
    alignas(32) std::array<float, 2 * kPadded> storage{};
    float* h = storage.data() + kPadded;

    ImpulseResponse() = default;
    ImpulseResponse(const ImpulseResponse&) = delete;
    ImpulseResponse& operator=(const ImpulseResponse&) = delete;
};

using Vector = std::array<float, kPadded>; // 60 samples and 4 zeros

// Sum of a[n] b[n]; vectorises despite strict floating point.
float dot(const float* a, const float* b, int length);

// y = h * x, truncated to the subframe.
void convolve(const ImpulseResponse& response, const float* x, float* y);

struct LongTermChoice {
    int lagCode = kLagCodeOff;
    Vector response{}; // the chosen contribution filtered by h
};

inline constexpr int kMaxLongTermChoices = 4;

// The best long-term predictor codes for `target` given the history before the subframe, best
// first: up to `count` (1..kMaxLongTermChoices) codes that beat leaving the predictor off, then
// "off" itself when fewer were found. Returns how many were written to `best`. Lags stay within
// lagBase + 18 .. min(145, lagBase + 23), so no code ever needs the decoder's lag clamp.
int searchLongTerm(const ImpulseResponse& response, const Vector& target,
                   const std::array<int16_t, kHistoryLength>& history, int lagBase, int count,
                   LongTermChoice* best);

struct PulseChoice {
    std::array<int, kPulsesPerSubframe> position{}; // 0..59, three in each 30-sample half ...
    std::array<int, kPulsesPerSubframe> level{};    // ... plus one more in the second; +-1 or +-3
    int gainIndex = 0;
    float errorChange = 0; // of the weighted error energy against the target alone; < 0 helps
};

// Seven pulses and a gain index that best match `target` through h. At most five gains, the
// estimate and gainSpread either side, are tried.
PulseChoice searchPulses(const ImpulseResponse& response, const Vector& target,
                         int refinementPasses, int gainSpread);

// The same for several targets through one impulse response, which shares the normal matrix:
// choices[t] answers targets[t].
void searchPulses(const ImpulseResponse& response, const Vector* targets, int targetCount,
                  int refinementPasses, int gainSpread, PulseChoice* choices);

} // namespace truespeech::search
