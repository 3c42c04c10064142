#include "audio/truespeech/TrueSpeechDecoder.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace truespeech {

namespace {

// C++20 makes the conversion to a narrower signed type modular, which is the int16 wrap the
// reference decoder relies on.
int16_t wrap16(int32_t x)
{
    return static_cast<int16_t>(x);
}

// The decoder clips at 0x7FFE, not 0x7FFF.
int16_t saturate(int32_t x)
{
    return static_cast<int16_t>(std::clamp(x, -32766, 32766));
}

} // namespace

FramePredictor computePredictor(const std::array<uint8_t, kFilterOrder>& reflectionIndex)
{
    FramePredictor result;
    int16_t a[kFilterOrder] = {};
    for (int m = 1; m <= kFilterOrder; ++m) {
        const int idx = reflectionIndex[m - 1] & (kReflectionCodebookSizes[m - 1] - 1);
        const int32_t k = kReflectionCodebooks[m - 1][idx];
        if (m == 1)
            result.firstReflection = int16_t(k);
        int16_t old[kFilterOrder];
        std::copy(a, a + kFilterOrder, old);
        for (int j = 1; j < m; ++j) {
            const int32_t wide = old[j - 1] + ((old[m - j - 1] * k + 16384) >> 15);
            a[j - 1] = wrap16(wide);
            // The encoder must know when a coefficient wrapped: the filter is then garbage.
            if (wide != a[j - 1])
                result.overflowed = true;
        }
        a[m - 1] = wrap16((8 - k) >> 3);
    }
    for (int j = 0; j < kFilterOrder; ++j)
        result.coefficients[j] = wrap16((a[j] * kBandwidthExpansion[j]) >> 15);
    return result;
}

Predictor subframeFilter(const Predictor& current, const Predictor& previous, bool interpolate,
                         int subframe)
{
    if (subframe >= 2)
        return current;
    if (!interpolate)
        return previous;
    // FFmpeg weights subframe 0 towards the new filter and subframe 1 towards the old one.
    const int32_t wNew = subframe == 0 ? 21846 : 10923;
    const int32_t wOld = subframe == 0 ? 10923 : 21846;
    Predictor f;
    for (int j = 0; j < kFilterOrder; ++j)
        f[j] = wrap16((wNew * current[j] + wOld * previous[j] + 16384) >> 15);
    return f;
}

void longTermVector(const std::array<int16_t, kHistoryLength>& history, int lagBase, int lagCode,
                    SubframeSamples& v)
{
    if (lagCode == kLagCodeOff) {
        v.fill(0);
        return;
    }
    const int lag = std::min(kMaxLag, kMinLag + lagBase + lagCode / kTapPairCount);
    const int32_t t0 = kLtpTaps[lagCode % kTapPairCount][0];
    const int32_t t1 = kLtpTaps[lagCode % kTapPairCount][1];
    int16_t x[kHistoryLength + kSamplesPerSubframe];
    std::copy(history.begin(), history.end(), x);
    for (int i = 0; i < kSamplesPerSubframe; ++i) {
        const int n = kHistoryLength + i;
        v[i] = wrap16((t0 * x[n - lag - 1] + t1 * x[n - lag] + 8192) >> 14);
        x[n] = v[i];
    }
}

namespace {

// Places `count` pulses among 30 positions from a combinatorial code; the first configuration
// in code order has a pulse at the earliest position.
int decodePositions(uint32_t code, int count, int firstRow, int offset, int* positions)
{
    int placed = 0;
    for (int c = 0; c < 30 && placed < count; ++c) {
        const uint32_t t = uint32_t(kPulsePositionWeights[firstRow + placed][c]);
        if (code >= t)
            code -= t;
        else
            positions[placed++] = c + offset;
    }
    return placed;
}

} // namespace

void pulseVector(uint32_t positionCode, uint16_t amplitudeCode, int gainIndex, SubframeSamples& u)
{
    u.fill(0);
    const int32_t unit = kPulseAmplitudes[gainIndex & 15];
    int positions[kPulsesPerSubframe];
    int placed = 0;
    const uint32_t firstCode = (positionCode >> 15) & 0xFFF;
    const uint32_t secondCode = positionCode & 0x7FFF;
    // A half with an out-of-range code gets no pulses; amplitude codes are handed out to the
    // pulses actually placed, so an empty first half moves them up by three.
    placed += decodePositions(firstCode, 3, 1, 0, positions);
    placed += decodePositions(secondCode, 4, 0, 30, positions + placed);
    for (int r = 0; r < placed; ++r) {
        const int code = (amplitudeCode >> (2 * (6 - r))) & 3;
        const int32_t magnitude = (code & 1) ? 3 * unit : unit;
        u[positions[r]] = int16_t((code & 2) ? -magnitude : magnitude);
    }
}

void updateHistory(std::array<int16_t, kHistoryLength>& history, const SubframeSamples& u,
                   const SubframeSamples& v, SubframeSamples& excitation)
{
    constexpr int keep = kHistoryLength - kSamplesPerSubframe;
    std::copy(history.begin() + kSamplesPerSubframe, history.end(), history.begin());
    for (int i = 0; i < kSamplesPerSubframe; ++i) {
        history[keep + i] = wrap16(u[i] + v[i] - (v[i] >> 3));
        excitation[i] = wrap16(u[i] + v[i]);
    }
}

namespace {

// Sum of eight products of int16 values, modulo 2^32 like the reference's int arithmetic. Each
// product fits in an int32, and a sum modulo 2^32 does not depend on the order of its terms, so
// the products may be added side by side.
uint32_t wrappedDot8(const int16_t* a, const int16_t* b)
{
#if defined(__SSE2__)
    // Pairs of products summed in 32 bits, which wraps exactly like the sum below.
    const __m128i pairs = _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
    const __m128i half = _mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, 0x4E));
    return uint32_t(_mm_cvtsi128_si32(_mm_add_epi32(half, _mm_shuffle_epi32(half, 0xB1))));
#else
    uint32_t sum = 0;
    for (int j = 0; j < kFilterOrder; ++j)
        sum += uint32_t(int32_t(a[j]) * int32_t(b[j]));
    return sum;
#endif
}

} // namespace

void synthesizeSubframe(DecoderState& state, const Predictor& filter, int firstReflection,
                        const SubframeSamples& excitation, SubframeSamples& out)
{
    // Coefficients oldest tap first, so sample i's past is y[i .. i+7] read forwards.
    int16_t coef[kFilterOrder];
    int16_t zeroCoef[kFilterOrder];
    int16_t poleCoef[kFilterOrder];
    for (int j = 0; j < kFilterOrder; ++j) {
        coef[kFilterOrder - 1 - j] = filter[j];
        zeroCoef[kFilterOrder - 1 - j] = int16_t((kPostFilterZeroWeights[j] * filter[j]) >> 15);
        poleCoef[kFilterOrder - 1 - j] = int16_t((kPostFilterPoleWeights[j] * filter[j]) >> 15);
    }
    const int32_t tilt = firstReflection - (firstReflection >> 2);
    int16_t y[kFilterOrder + kSamplesPerSubframe];
    int16_t z[kFilterOrder + kSamplesPerSubframe];
    for (int j = 0; j < kFilterOrder; ++j) {
        y[kFilterOrder - 1 - j] = state.synthesis[j];
        z[kFilterOrder - 1 - j] = state.postFilter[j];
    }
    for (int i = 0; i < kSamplesPerSubframe; ++i) {
        const uint32_t sumA = wrappedDot8(coef, y + i);
        const uint32_t sumB = wrappedDot8(zeroCoef, y + i);
        const int16_t ya = saturate(excitation[i] + (int32_t(sumA + 2048) >> 12));
        y[kFilterOrder + i] = ya;
        // The zero section reads the synthesis outputs before this sample joins them.
        const int16_t w = wrap16(ya + (int32_t(0u - sumB) >> 12));

        const uint32_t sumC = uint32_t(int32_t(w) * 4096) + wrappedDot8(poleCoef, z + i);
        z[kFilterOrder + i] = saturate(int32_t(sumC + 2048) >> 12);
        // The tilt uses the previous pole output, before this sample's.
        const int32_t tilted =
            int32_t(sumC + uint32_t((int32_t(z[kFilterOrder - 1 + i]) * tilt) >> 4));
        const int32_t scaled = int32_t(uint32_t(tilted) - uint32_t(tilted >> 3));
        out[i] = saturate(int32_t(uint32_t(scaled) + 2048) >> 12);
    }
    for (int j = 0; j < kFilterOrder; ++j) {
        state.synthesis[j] = y[kFilterOrder + kSamplesPerSubframe - 1 - j];
        state.postFilter[j] = z[kFilterOrder + kSamplesPerSubframe - 1 - j];
    }
}

void TrueSpeechDecoder::decodeFrame(const uint8_t* bytes, int16_t* out)
{
    decodeFrame(unpackFrame(bytes), out);
}

void TrueSpeechDecoder::decodeFrame(const TrueSpeechFrame& frame, int16_t* out)
{
    const FramePredictor pred = computePredictor(frame.reflectionIndex);
    for (int q = 0; q < kSubframesPerFrame; ++q) {
        const Predictor filter =
            subframeFilter(pred.coefficients, m_state.previousPredictor, frame.interpolate, q);
        SubframeSamples v, u, e, y;
        longTermVector(m_state.history, frame.lagBase[q / 2], frame.lagCode[q], v);
        pulseVector(frame.positionCode[q], frame.amplitudeCode[q], frame.gainIndex[q], u);
        updateHistory(m_state.history, u, v, e);
        synthesizeSubframe(m_state, filter, pred.firstReflection, e, y);
        std::copy(y.begin(), y.end(), out + q * kSamplesPerSubframe);
    }
    m_state.previousPredictor = pred.coefficients;
}

} // namespace truespeech
