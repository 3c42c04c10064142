#pragma once

#include "audio/truespeech/TrueSpeechDecoder.h"
#include "audio/truespeech/TrueSpeechSearch.h"

#include <array>
#include <cstdint>

namespace truespeech {

// Analysis-by-synthesis TrueSpeech encoder. It keeps an exact copy of the decoder's state and
// commits every subframe through the integer decoder steps, so what it reconstructs is, sample for
// sample, what FFmpeg's decoder will play. It only emits lags up to 145 and in-range pulse codes.
//
// One encoder is one stream: 240 samples in, 32 bytes out, strictly in order. The object owns no
// heap memory and is small enough to keep one per line.
class TrueSpeechEncoder {
public:
    // Samples after the frame that the spectral analysis looks at. It adds latency only: frame n
    // still covers input samples 240n..240n+239, and the decoder's output has no delay.
    static constexpr int kLookaheadSamples = 80;
    static constexpr int kInputSamples = kSamplesPerFrame + kLookaheadSamples;

    // Knobs kept apart for measurement; the defaults are what the benchmark reports.
    struct Tuning {
        float weightingNumerator = 0.92f;  // perceptual weighting A(z/g1)/A(z/g2)
        float weightingDenominator = 0.6f; // 1.0 and 1.0 turn it off
        int refinementPasses = 1;          // pulse re-placement passes after the greedy search
        int gainSpread = 1;                // gain indices tried either side of the estimate
        // The decoder's post-filter sharpens the formants of whatever filter it is sent, so the
        // sent filter is widened by this factor per order to leave room for it.
        float lpcWidening = 0.97f;
        // Passes of one-step moves of each reflection index that bring the envelope the
        // decoder plays, post-filter included, closer to the analysed one.
        int reflectionPasses = 2;
        // Encode each frame with and without the decoder's filter interpolation in its first
        // half and keep the closer: twice the search for smoother spectral transitions.
        bool tryInterpolation = true;
        // Long-term codes, best first, that each get a full pulse search; the pair that matches
        // best wins. The code that leaves the least for the pulses is not always the one the
        // seven pulses then complete best.
        int longTermCandidates = 2;
    };

    TrueSpeechEncoder() = default;
    explicit TrueSpeechEncoder(const Tuning& tuning) : m_tuning(tuning) {}

    // `input` holds kInputSamples samples: the frame, then the lookahead. `frameBytes` receives
    // 32 bytes. `reconstructed`, when given, receives the 240 samples a decoder will output.
    void encodeFrame(const int16_t* input, uint8_t* frameBytes, int16_t* reconstructed = nullptr);

    const DecoderState& decoderState() const { return m_decoder; }

private:
    void analyseSpectrum(const int16_t* input, std::array<float, kFilterOrder>& alpha,
                         std::array<uint8_t, kFilterOrder>& reflectionIndex) const;
    void refineReflections(const std::array<float, kFilterOrder>& alpha,
                           std::array<uint8_t, kFilterOrder>& index) const;
    void updateResidual(const int16_t* input, const std::array<float, kFilterOrder>& alpha);
    int openLoopLag(int half) const;
    // What the searches of a subframe need to know of its filters.
    struct SubframeModel {
        float fa[kFilterOrder];   // synthesis
        float fb[kFilterOrder];   // post-filter zeros
        float fc[kFilterOrder];   // post-filter poles
        float tilt = 0;           // post-filter tilt
        float wNum[kFilterOrder]; // weighting
        float wDen[kFilterOrder];
        search::ImpulseResponse response; // of all of them in turn
    };
    void buildModel(const Predictor& filter, int firstReflection,
                    const std::array<float, kFilterOrder>& alpha, SubframeModel& model) const;
    void encodeSubframe(const int16_t* input, int subframe, const SubframeModel& model,
                        const Predictor& filter, int firstReflection, int lagBase,
                        TrueSpeechFrame& frame, int16_t* reconstructed);

    Tuning m_tuning;
    DecoderState m_decoder;
    std::array<float, kFilterOrder> m_previousAlpha{};
    std::array<float, kFilterOrder> m_inputMemory{}; // last input samples, newest first
    // Residual of the past kMaxLag + 1 samples and of the current frame, for the pitch estimate.
    std::array<float, kMaxLag + 1 + kSamplesPerFrame> m_residual{};
    std::array<float, kFilterOrder> m_errorMemory{};         // past coding error, newest first
    std::array<float, kFilterOrder> m_weightedErrorMemory{}; // past weighted error, newest first
};

} // namespace truespeech
