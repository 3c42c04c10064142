#pragma once

#include "audio/truespeech/TrueSpeechFrame.h"
#include "audio/truespeech/TrueSpeechTables.h"

#include <array>
#include <cstdint>

namespace truespeech {

// Integer model of the TrueSpeech decoder, sample for sample what FFmpeg's decoder outputs.
// The encoder drives the same steps on its own copy of the state so that what it reconstructs
// is what every player will hear; the steps are therefore public.

using Predictor = std::array<int16_t, kFilterOrder>; // Q12, y[n] = e[n] + sum a_j y[n-j]

struct FramePredictor {
    Predictor coefficients{};
    int16_t firstReflection = 0; // k1 in Q15, drives the post-filter's tilt
    bool overflowed = false;     // some coefficient left int16 and wrapped
};

// Everything that survives from one frame to the next; all zero at the start of a stream.
struct DecoderState {
    std::array<int16_t, kHistoryLength> history{};  // excitation seen by the long-term predictor
    Predictor previousPredictor{};                  // the last frame's filter
    std::array<int16_t, kFilterOrder> synthesis{};  // last synthesis outputs, newest first
    std::array<int16_t, kFilterOrder> postFilter{}; // last post-filter pole outputs, newest first
};

using SubframeSamples = std::array<int16_t, kSamplesPerSubframe>;

FramePredictor computePredictor(const std::array<uint8_t, kFilterOrder>& reflectionIndex);

// Filter used by subframe q (0..3) given this frame's and the previous frame's predictors.
Predictor subframeFilter(const Predictor& current, const Predictor& previous, bool interpolate,
                         int subframe);

// Long-term contribution of a subframe from the history as it stands before the subframe.
void longTermVector(const std::array<int16_t, kHistoryLength>& history, int lagBase, int lagCode,
                    SubframeSamples& v);

// Seven pulses from a subframe's codes; a half with an out-of-range code stays empty.
void pulseVector(uint32_t positionCode, uint16_t amplitudeCode, int gainIndex, SubframeSamples& u);

// Appends a subframe's excitation to the history and returns the excitation that the synthesis
// filter receives (the history keeps only 7/8 of the long-term part).
void updateHistory(std::array<int16_t, kHistoryLength>& history, const SubframeSamples& u,
                   const SubframeSamples& v, SubframeSamples& excitation);

// Synthesis filter then post-filter of one subframe; updates the filter memories in state.
void synthesizeSubframe(DecoderState& state, const Predictor& filter, int firstReflection,
                        const SubframeSamples& excitation, SubframeSamples& out);

class TrueSpeechDecoder {
public:
    // Decodes one 32-byte frame into 240 samples.
    void decodeFrame(const uint8_t* bytes, int16_t* out);
    void decodeFrame(const TrueSpeechFrame& frame, int16_t* out);

    const DecoderState& state() const { return m_state; }

private:
    DecoderState m_state;
};

} // namespace truespeech
