#include "audio/truespeech/TrueSpeechEncoder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace truespeech {

namespace {

constexpr int kSub = kSamplesPerSubframe;
constexpr int kOrder = kFilterOrder;
constexpr int kWindowLength = 256;
constexpr int kWindowStart = TrueSpeechEncoder::kInputSamples - kWindowLength;
constexpr int kPulseHalf = 30;

struct AnalysisTables {
    std::array<float, kWindowLength> window{};
    std::array<double, kOrder + 1> lagWindow{};

    AnalysisTables()
    {
        const double pi = std::acos(-1.0);
        for (int n = 0; n < kWindowLength; ++n)
            window[n] = float(0.54 - 0.46 * std::cos(2 * pi * n / (kWindowLength - 1)));
        // A 60 Hz Gaussian lag window widens the formants slightly, so that a single sharp
        // harmonic does not pull the filter towards itself.
        for (int k = 0; k <= kOrder; ++k) {
            const double x = 2 * pi * 60.0 * k / 8000.0;
            lagWindow[k] = std::exp(-0.5 * x * x);
        }
        lagWindow[0] = 1.0001; // white-noise correction keeps the recursion well conditioned
    }
};

const AnalysisTables& analysisTables()
{
    static const AnalysisTables tables;
    return tables;
}

// Causal convolution of a 60-sample signal with a 60-sample impulse response.
void convolve(const float* h, const float* x, float* y)
{
    for (int n = 0; n < kSub; ++n) {
        float acc = 0;
        for (int k = 0; k <= n; ++k)
            acc += h[k] * x[n - k];
        y[n] = acc;
    }
}

float dot(const float* a, const float* b)
{
    float acc = 0;
    for (int n = 0; n < kSub; ++n)
        acc += a[n] * b[n];
    return acc;
}

// Pole-zero filter A(z/g1)/A(z/g2) over 60 samples with memories kept newest first.
void weightingFilter(const float* in, float* out, const float* num, const float* den,
                     std::array<float, kOrder>& inMemory, std::array<float, kOrder>& outMemory)
{
    float x[kOrder + kSub];
    float y[kOrder + kSub];
    for (int j = 0; j < kOrder; ++j) {
        x[kOrder - 1 - j] = inMemory[j];
        y[kOrder - 1 - j] = outMemory[j];
    }
    for (int n = 0; n < kSub; ++n) {
        x[kOrder + n] = in[n];
        float acc = in[n];
        for (int j = 0; j < kOrder; ++j)
            acc += num[j] * x[kOrder + n - 1 - j] - den[j] * y[kOrder + n - 1 - j];
        y[kOrder + n] = acc;
        out[n] = acc;
    }
    for (int j = 0; j < kOrder; ++j) {
        inMemory[j] = x[kOrder + kSub - 1 - j];
        outMemory[j] = y[kOrder + kSub - 1 - j];
    }
}

int nearestIndex(const int16_t* codebook, int size, double value)
{
    int best = 0;
    double bestDistance = std::numeric_limits<double>::max();
    for (int i = 0; i < size; ++i) {
        const double distance = std::abs(codebook[i] / 32768.0 - value);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

// Combinatorial code of sorted positions (relative to the half), the inverse of the decoder's walk.
uint32_t encodePositions(const int* positions, int count, int firstRow)
{
    uint32_t code = 0;
    int placed = 0;
    for (int c = 0; c < kPulseHalf && placed < count; ++c) {
        if (positions[placed] == c)
            ++placed;
        else
            code += uint32_t(kPulsePositionWeights[firstRow + placed][c]);
    }
    return code;
}

struct PulseSet {
    int position[kPulsesPerSubframe];
    float amplitude[kPulsesPerSubframe];
    float error = 0; // change of the weighted error energy against no pulses
};

// Matrix of the pulse problem: correlations of the weighted impulse response.
struct PulseProblem {
    float phi[kSub][kSub];
    float d[kSub];
};

} // namespace

struct TrueSpeechEncoder::SubframeChoice {
    int lagCode = kLagCodeOff;
    PulseSet pulses;
    int gainIndex = 0;
};

void TrueSpeechEncoder::analyseSpectrum(const int16_t* input, std::array<float, kOrder>& alpha,
                                        std::array<uint8_t, kOrder>& reflectionIndex) const
{
    const AnalysisTables& tables = analysisTables();
    float windowed[kWindowLength];
    for (int n = 0; n < kWindowLength; ++n)
        windowed[n] = float(input[kWindowStart + n]) * tables.window[n];
    double r[kOrder + 1];
    for (int k = 0; k <= kOrder; ++k) {
        double acc = 0;
        for (int n = k; n < kWindowLength; ++n)
            acc += double(windowed[n]) * windowed[n - k];
        r[k] = acc * tables.lagWindow[k];
    }

    // Levinson-Durbin in the decoder's sign convention: A(z) = 1 + sum alpha_j z^-j and
    // k_m = alpha_m, so the decoder's reflection codebooks take k_m directly.
    double a[kOrder + 1] = {1.0};
    double reflection[kOrder] = {};
    double energy = r[0];
    if (r[0] > 0) {
        for (int m = 1; m <= kOrder; ++m) {
            double acc = r[m];
            for (int j = 1; j < m; ++j)
                acc += a[j] * r[m - j];
            double k = -acc / energy;
            k = std::clamp(k, -0.999, 0.999);
            double next[kOrder + 1];
            std::copy(a, a + kOrder + 1, next);
            for (int j = 1; j < m; ++j)
                next[j] = a[j] + k * a[m - j];
            next[m] = k;
            std::copy(next, next + kOrder + 1, a);
            reflection[m - 1] = k;
            energy *= 1 - k * k;
        }
    }
    for (int j = 0; j < kOrder; ++j)
        alpha[j] = float(a[j + 1]);

    for (int m = 0; m < kOrder; ++m)
        reflectionIndex[m] = uint8_t(
            nearestIndex(kReflectionCodebooks[m], kReflectionCodebookSizes[m], reflection[m]));

    // Some combinations of extreme indices push a Q12 coefficient out of int16, which the
    // decoder would wrap into a wild filter: pull the higher orders towards zero until it fits.
    for (int attempt = 0; attempt < 64 && computePredictor(reflectionIndex).overflowed; ++attempt) {
        const int m = kOrder - 1 - attempt % kOrder;
        const int16_t* book = kReflectionCodebooks[m];
        const int idx = reflectionIndex[m];
        const int towardZero = book[idx] > 0 ? idx - 1 : idx + 1;
        if (towardZero >= 0 && towardZero < kReflectionCodebookSizes[m] &&
            std::abs(book[towardZero]) < std::abs(book[idx]))
            reflectionIndex[m] = uint8_t(towardZero);
    }
}

void TrueSpeechEncoder::updateResidual(const int16_t* input, const std::array<float, kOrder>& alpha)
{
    constexpr int past = kMaxLag + 1;
    std::copy(m_residual.end() - past, m_residual.end(), m_residual.begin());
    float x[kOrder + kSamplesPerFrame];
    for (int j = 0; j < kOrder; ++j)
        x[kOrder - 1 - j] = m_inputMemory[j];
    for (int n = 0; n < kSamplesPerFrame; ++n)
        x[kOrder + n] = input[n];
    for (int n = 0; n < kSamplesPerFrame; ++n) {
        float acc = x[kOrder + n];
        for (int j = 0; j < kOrder; ++j)
            acc += alpha[j] * x[kOrder + n - 1 - j];
        m_residual[past + n] = acc;
    }
    for (int j = 0; j < kOrder; ++j)
        m_inputMemory[j] = x[kOrder + kSamplesPerFrame - 1 - j];
}

int TrueSpeechEncoder::openLoopLag(int half) const
{
    constexpr int length = kSamplesPerFrame / 2;
    const float* cur = m_residual.data() + kMaxLag + 1 + half * length;
    float score[kMaxLag + 1] = {};
    // Energy of the lagged segment, slid one sample per lag.
    float energy = 0;
    for (int n = 0; n < length; ++n)
        energy += cur[n - kMinLag] * cur[n - kMinLag];
    int best = kMinLag;
    float bestScore = 0;
    for (int lag = kMinLag; lag <= kMaxLag; ++lag) {
        if (lag > kMinLag) {
            energy += cur[-lag] * cur[-lag] - cur[length - lag] * cur[length - lag];
        }
        float c = 0;
        for (int n = 0; n < length; ++n)
            c += cur[n] * cur[n - lag];
        score[lag] = c > 0 ? c * c / std::max(energy, 1.0f) : 0;
        if (score[lag] > bestScore) {
            bestScore = score[lag];
            best = lag;
        }
    }
    // Prefer a submultiple of the best lag when it predicts nearly as well: the short lag
    // tracks the pitch, the multiple only one of its periods.
    for (int divisor = 4; divisor >= 2; --divisor) {
        const int centre = (best + divisor / 2) / divisor;
        for (int lag = std::max(kMinLag, centre - 1); lag <= std::min(kMaxLag, centre + 1); ++lag) {
            if (score[lag] > 0.85f * bestScore)
                return lag;
        }
    }
    return best;
}

void TrueSpeechEncoder::encodeFrame(const int16_t* input, uint8_t* frameBytes,
                                    int16_t* reconstructed)
{
    TrueSpeechFrame frame;
    std::array<float, kOrder> alpha;
    analyseSpectrum(input, alpha, frame.reflectionIndex);
    const FramePredictor predictor = computePredictor(frame.reflectionIndex);
    updateResidual(input, alpha);
    for (int half = 0; half < 2; ++half)
        frame.lagBase[half] = uint8_t(std::clamp(openLoopLag(half) - kMinLag - 2, 0, 127));
    frame.interpolate = false;

    const Predictor previous = m_decoder.previousPredictor;
    for (int q = 0; q < kSubframesPerFrame; ++q) {
        const Predictor filter = subframeFilter(predictor.coefficients, previous, false, q);
        encodeSubframe(input, q, filter, predictor.firstReflection, q < 2 ? m_previousAlpha : alpha,
                       frame.lagBase[q / 2], frame,
                       reconstructed ? reconstructed + q * kSub : nullptr);
    }
    m_decoder.previousPredictor = predictor.coefficients;
    m_previousAlpha = alpha;
    packFrame(frame, frameBytes);
}

void TrueSpeechEncoder::encodeSubframe(const int16_t* input, int q, const Predictor& filter,
                                       int firstReflection, const std::array<float, kOrder>& alpha,
                                       int lagBase, TrueSpeechFrame& frame, int16_t* reconstructed)
{
    const int16_t* speech = input + q * kSub;

    // Weighting filter coefficients.
    float wNum[kOrder];
    float wDen[kOrder];
    {
        float g1 = 1;
        float g2 = 1;
        for (int j = 0; j < kOrder; ++j) {
            g1 *= m_tuning.weightingNumerator;
            g2 *= m_tuning.weightingDenominator;
            wNum[j] = alpha[j] * g1;
            wDen[j] = alpha[j] * g2;
        }
    }

    // Impulse response of synthesis, post-filter and weighting, from the decoder's own
    // integer coefficients so the model sees the filter the listener gets.
    float h[kSub];
    {
        float fa[kOrder];
        float fb[kOrder];
        float fc[kOrder];
        for (int j = 0; j < kOrder; ++j) {
            fa[j] = filter[j] / 4096.0f;
            fb[j] = float((kPostFilterZeroWeights[j] * filter[j]) >> 15) / 4096.0f;
            fc[j] = float((kPostFilterPoleWeights[j] * filter[j]) >> 15) / 4096.0f;
        }
        const float tilt = float(firstReflection - (firstReflection >> 2)) / 65536.0f;
        float y[kOrder + kSub] = {};
        float z[kOrder + kSub] = {};
        float o[kOrder + kSub] = {};
        float hw[kOrder + kSub] = {};
        for (int n = 0; n < kSub; ++n) {
            const int i = kOrder + n;
            float acc = n == 0 ? 1.0f : 0.0f;
            for (int j = 0; j < kOrder; ++j)
                acc += fa[j] * y[i - 1 - j];
            y[i] = acc;
            float w = acc;
            for (int j = 0; j < kOrder; ++j)
                w -= fb[j] * y[i - 1 - j];
            float zz = w;
            for (int j = 0; j < kOrder; ++j)
                zz += fc[j] * z[i - 1 - j];
            z[i] = zz;
            o[i] = 0.875f * (zz + tilt * z[i - 1]);
            float p = o[i];
            for (int j = 0; j < kOrder; ++j)
                p += wNum[j] * o[i - 1 - j] - wDen[j] * hw[i - 1 - j];
            hw[i] = p;
            h[n] = p;
        }
    }

    // Weighted target: input minus what the filters ring out on their own.
    float target[kSub];
    {
        DecoderState ringing = m_decoder;
        SubframeSamples zero{};
        SubframeSamples zir;
        synthesizeSubframe(ringing, filter, firstReflection, zero, zir);
        float diff[kSub];
        for (int n = 0; n < kSub; ++n)
            diff[n] = float(speech[n]) - float(zir[n]);
        auto inMemory = m_errorMemory;
        auto outMemory = m_weightedErrorMemory;
        weightingFilter(diff, target, wNum, wDen, inMemory, outMemory);
    }

    // Long-term predictor: rank every code with filtered lagged history, then settle the best
    // few exactly where the lag is shorter than the subframe and the decoder repeats itself.
    const auto& hist = m_decoder.history;
    const int firstLag = kMinLag + lagBase;
    const int maxOffset = std::min(5, kMaxLag - firstLag);
    const int lagCount = maxOffset + 2;
    float lagged[7][kSub];
    float filtered[7][kSub];
    for (int k = 0; k < lagCount; ++k) {
        const int lag = firstLag + k;
        for (int i = 0; i < kSub; ++i)
            lagged[k][i] = i < lag ? float(hist[kHistoryLength - lag + i]) : lagged[k][i - lag];
        if (k > 0 && lag - 1 >= kSub - 1) {
            // The previous lag's response shifted by one sample, plus the new first sample.
            filtered[k][0] = h[0] * lagged[k][0];
            for (int n = 1; n < kSub; ++n)
                filtered[k][n] = h[n] * lagged[k][0] + filtered[k - 1][n - 1];
        } else {
            convolve(h, lagged[k], filtered[k]);
        }
    }
    float corrTarget[7];
    float energy[7];
    float cross[7] = {};
    for (int k = 0; k < lagCount; ++k) {
        corrTarget[k] = dot(target, filtered[k]);
        energy[k] = dot(filtered[k], filtered[k]);
        if (k > 0)
            cross[k - 1] = dot(filtered[k], filtered[k - 1]);
    }
    constexpr int kShortList = 4;
    int candidates[kShortList];
    float candidateError[kShortList];
    std::fill(candidates, candidates + kShortList, -1);
    std::fill(candidateError, candidateError + kShortList, 0.0f);
    for (int offset = 0; offset <= maxOffset; ++offset) {
        const int pairs = offset == 5 ? 2 : kTapPairCount;
        for (int p = 0; p < pairs; ++p) {
            const float g0 = kLtpTaps[p][0] / 16384.0f;
            const float g1 = kLtpTaps[p][1] / 16384.0f;
            const int k = offset;
            const float e = -2 * (g0 * corrTarget[k + 1] + g1 * corrTarget[k]) +
                            g0 * g0 * energy[k + 1] + 2 * g0 * g1 * cross[k] + g1 * g1 * energy[k];
            if (e >= candidateError[kShortList - 1])
                continue;
            int slot = kShortList - 1;
            while (slot > 0 && e < candidateError[slot - 1]) {
                candidateError[slot] = candidateError[slot - 1];
                candidates[slot] = candidates[slot - 1];
                --slot;
            }
            candidateError[slot] = e;
            candidates[slot] = 25 * offset + p;
        }
    }
    SubframeChoice choice;
    float ltpResponse[kSub] = {};
    SubframeSamples ltpVector{};
    if (candidates[0] >= 0) {
        const bool shortLag = firstLag + candidates[0] / kTapPairCount < kSub;
        if (!shortLag) {
            choice.lagCode = candidates[0];
            const int k = candidates[0] / kTapPairCount;
            const float g0 = kLtpTaps[candidates[0] % kTapPairCount][0] / 16384.0f;
            const float g1 = kLtpTaps[candidates[0] % kTapPairCount][1] / 16384.0f;
            for (int n = 0; n < kSub; ++n)
                ltpResponse[n] = g0 * filtered[k + 1][n] + g1 * filtered[k][n];
        } else {
            float bestError = 0;
            for (int c = 0; c < kShortList && candidates[c] >= 0; ++c) {
                SubframeSamples v;
                longTermVector(hist, lagBase, candidates[c], v);
                float vf[kSub];
                float y[kSub];
                for (int n = 0; n < kSub; ++n)
                    vf[n] = v[n];
                convolve(h, vf, y);
                const float e = dot(y, y) - 2 * dot(target, y);
                if (e < bestError) {
                    bestError = e;
                    choice.lagCode = candidates[c];
                    std::copy(y, y + kSub, ltpResponse);
                }
            }
        }
    }

    // Pulses: greedy placement on the correlation of the remaining target, then passes that
    // lift each pulse and put it back where it helps most.
    static thread_local PulseProblem problem;
    {
        float rest[kSub];
        for (int n = 0; n < kSub; ++n)
            rest[n] = target[n] - ltpResponse[n];
        for (int i = 0; i < kSub; ++i) {
            float acc = 0;
            for (int n = i; n < kSub; ++n)
                acc += rest[n] * h[n - i];
            problem.d[i] = acc;
        }
        for (int j = 0; j < kSub; ++j) {
            float acc = 0;
            for (int n = j; n < kSub; ++n)
                acc += h[n] * h[n - j];
            problem.phi[0][j] = acc;
            problem.phi[j][0] = acc;
        }
        for (int i = 0; i + 1 < kSub; ++i) {
            for (int j = i; j + 1 < kSub; ++j) {
                const float v = problem.phi[i][j] - h[kSub - 1 - i] * h[kSub - 1 - j];
                problem.phi[i + 1][j + 1] = v;
                problem.phi[j + 1][i + 1] = v;
            }
        }
    }

    // Unquantised greedy pass: its mean amplitude picks the gain neighbourhood to try.
    int estimate;
    {
        float d[kSub];
        std::copy(problem.d, problem.d + kSub, d);
        bool used[kSub] = {};
        int count[2] = {};
        float sumAbs = 0;
        for (int r = 0; r < kPulsesPerSubframe; ++r) {
            int best = -1;
            float bestScore = -1;
            for (int n = 0; n < kSub; ++n) {
                const int half = n / kPulseHalf;
                if (used[n] || count[half] == 3 + half)
                    continue;
                const float s = d[n] * d[n] / std::max(problem.phi[n][n], 1e-6f);
                if (s > bestScore) {
                    bestScore = s;
                    best = n;
                }
            }
            const float amp = d[best] / std::max(problem.phi[best][best], 1e-6f);
            used[best] = true;
            ++count[best / kPulseHalf];
            sumAbs += std::abs(amp);
            for (int n = 0; n < kSub; ++n)
                d[n] -= amp * problem.phi[best][n];
        }
        const float unit = std::max(sumAbs / (2 * kPulsesPerSubframe), 1.0f);
        estimate = 0;
        float bestDistance = std::numeric_limits<float>::max();
        for (int g = 0; g < kGainCount; ++g) {
            const float distance = std::abs(std::log(kPulseAmplitudes[g] / unit));
            if (distance < bestDistance) {
                bestDistance = distance;
                estimate = g;
            }
        }
    }

    float bestError = std::numeric_limits<float>::max();
    const int lowGain = std::max(0, estimate - m_tuning.gainSpread);
    const int highGain = std::min(kGainCount - 1, estimate + m_tuning.gainSpread);
    for (int g = lowGain; g <= highGain; ++g) {
        const float unit = kPulseAmplitudes[g];
        float d[kSub];
        std::copy(problem.d, problem.d + kSub, d);
        bool used[kSub] = {};
        PulseSet set;
        auto placeBest = [&](int from, int to) {
            int best = -1;
            float bestScore = -std::numeric_limits<float>::max();
            float bestAmp = 0;
            for (int n = from; n < to; ++n) {
                if (used[n])
                    continue;
                const float ad = std::abs(d[n]);
                const float diag = problem.phi[n][n];
                const float level = ad > 2 * unit * diag ? 3 * unit : unit;
                const float s = level * (2 * ad - level * diag);
                if (s > bestScore) {
                    bestScore = s;
                    best = n;
                    bestAmp = d[n] < 0 ? -level : level;
                }
            }
            used[best] = true;
            for (int n = 0; n < kSub; ++n)
                d[n] -= bestAmp * problem.phi[best][n];
            return std::make_pair(best, bestAmp);
        };
        int count[2] = {};
        for (int r = 0; r < kPulsesPerSubframe; ++r) {
            const int from = count[0] < 3 ? 0 : kPulseHalf;
            const int to = count[1] < 4 ? kSub : kPulseHalf;
            const auto [pos, amp] = placeBest(from, to);
            ++count[pos / kPulseHalf];
            set.position[r] = pos;
            set.amplitude[r] = amp;
        }
        for (int pass = 0; pass < m_tuning.refinementPasses; ++pass) {
            for (int r = 0; r < kPulsesPerSubframe; ++r) {
                const int pos = set.position[r];
                const float amp = set.amplitude[r];
                used[pos] = false;
                for (int n = 0; n < kSub; ++n)
                    d[n] += amp * problem.phi[pos][n];
                const int from = pos < kPulseHalf ? 0 : kPulseHalf;
                const auto [newPos, newAmp] = placeBest(from, from + kPulseHalf);
                set.position[r] = newPos;
                set.amplitude[r] = newAmp;
            }
        }
        float error = 0;
        for (int r = 0; r < kPulsesPerSubframe; ++r) {
            const int pos = set.position[r];
            error -= set.amplitude[r] * (problem.d[pos] + d[pos]);
        }
        if (error < bestError) {
            bestError = error;
            choice.pulses = set;
            choice.gainIndex = g;
        }
    }

    // Codes in position order.
    int order[kPulsesPerSubframe];
    for (int r = 0; r < kPulsesPerSubframe; ++r)
        order[r] = r;
    std::sort(order, order + kPulsesPerSubframe,
              [&](int a, int b) { return choice.pulses.position[a] < choice.pulses.position[b]; });
    const float unit = kPulseAmplitudes[choice.gainIndex];
    int sorted[kPulsesPerSubframe];
    uint16_t amplitudeCode = 0;
    for (int r = 0; r < kPulsesPerSubframe; ++r) {
        const int i = order[r];
        sorted[r] = choice.pulses.position[i] - (r < 3 ? 0 : kPulseHalf);
        const float amp = choice.pulses.amplitude[i];
        const int code = (amp < 0 ? 2 : 0) | (std::abs(amp) > 2 * unit ? 1 : 0);
        amplitudeCode = uint16_t(amplitudeCode | code << (2 * (6 - r)));
    }
    const uint32_t positionCode =
        encodePositions(sorted, 3, 1) << 15 | encodePositions(sorted + 3, 4, 0);

    frame.lagCode[q] = uint8_t(choice.lagCode);
    frame.amplitudeCode[q] = amplitudeCode;
    frame.positionCode[q] = positionCode;
    frame.gainIndex[q] = uint8_t(choice.gainIndex);

    // Commit through the decoder's integer steps.
    SubframeSamples u, e, out;
    longTermVector(hist, lagBase, choice.lagCode, ltpVector);
    pulseVector(positionCode, amplitudeCode, choice.gainIndex, u);
    updateHistory(m_decoder.history, u, ltpVector, e);
    synthesizeSubframe(m_decoder, filter, firstReflection, e, out);

    float error[kSub];
    float weighted[kSub];
    for (int n = 0; n < kSub; ++n)
        error[n] = float(speech[n]) - float(out[n]);
    weightingFilter(error, weighted, wNum, wDen, m_errorMemory, m_weightedErrorMemory);
    if (reconstructed)
        std::copy(out.begin(), out.end(), reconstructed);
}

} // namespace truespeech
