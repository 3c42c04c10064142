#include "audio/truespeech/TrueSpeechEncoder.h"

#include "audio/truespeech/TrueSpeechSearch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace truespeech {

namespace {

constexpr int kSub = kSamplesPerSubframe;
constexpr int kOrder = kFilterOrder;
constexpr int kWindowLength = TrueSpeechEncoder::kInputSamples;
constexpr int kWindowPeak = 280;
constexpr int kWindowStart = TrueSpeechEncoder::kInputSamples - kWindowLength;
constexpr int kPulseHalf = 30;

struct AnalysisTables {
    std::array<float, kWindowLength> window{};
    std::array<double, kOrder + 1> lagWindow{};

    AnalysisTables()
    {
        const double pi = std::acos(-1.0);
        // Asymmetric window peaking 40 samples after the frame: with the interpolation flag off,
        // this frame's filter serves its last two subframes and the next frame's first two, so
        // the analysis leans towards the frame boundary as far as the lookahead allows.
        for (int n = 0; n < kWindowLength; ++n) {
            window[n] =
                n <= kWindowPeak
                    ? float(0.54 - 0.46 * std::cos(pi * n / kWindowPeak))
                    : float(std::cos(0.5 * pi * (n - kWindowPeak) / (kWindowLength - kWindowPeak)));
        }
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

// Filters over one subframe on buffers that hold kOrder past samples, oldest first, before the
// subframe. Zeros run as whole-vector passes; only the poles need a sample-by-sample loop.
void addZeros(const float* x, const float* coef, float scale, float* out)
{
    for (int j = 0; j < kOrder; ++j) {
        const float c = scale * coef[j];
        const float* past = x + kOrder - 1 - j;
        for (int n = 0; n < kSub; ++n)
            out[n] += c * past[n];
    }
}

// The sum is split so that only the newest sample waits for the previous one: a single chain
// of eight dependent additions per sample would make this loop latency-bound.
void runPoles(float* y, const float* coef)
{
    for (int n = 0; n < kSub; ++n) {
        const int i = kOrder + n;
        const float older = ((coef[1] * y[i - 2] + coef[2] * y[i - 3]) +
                             (coef[3] * y[i - 4] + coef[4] * y[i - 5])) +
                            ((coef[5] * y[i - 6] + coef[6] * y[i - 7]) + coef[7] * y[i - 8]);
        y[i] = (y[i] + older) + coef[0] * y[i - 1];
    }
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
    for (int n = 0; n < kSub; ++n)
        x[kOrder + n] = in[n];
    std::copy(in, in + kSub, y + kOrder);
    addZeros(x, num, 1, y + kOrder);
    float negDen[kOrder];
    for (int j = 0; j < kOrder; ++j)
        negDen[j] = -den[j];
    runPoles(y, negDen);
    std::copy(y + kOrder, y + kOrder + kSub, out);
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

} // namespace

void TrueSpeechEncoder::analyseSpectrum(const int16_t* input, std::array<float, kOrder>& alpha,
                                        std::array<uint8_t, kOrder>& reflectionIndex) const
{
    const AnalysisTables& tables = analysisTables();
    float windowed[kWindowLength];
    for (int n = 0; n < kWindowLength; ++n)
        windowed[n] = float(input[kWindowStart + n]) * tables.window[n];
    double r[kOrder + 1];
    for (int k = 0; k <= kOrder; ++k)
        r[k] = search::dot(windowed + k, windowed, kWindowLength - k) * tables.lagWindow[k];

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
    // The weighting keeps the analysed filter; the widened one is stepped back down to the
    // reflection coefficients that are sent.
    if (m_tuning.lpcWidening != 1.0f) {
        double b[kOrder + 1];
        double g = 1;
        for (int j = 0; j <= kOrder; ++j) {
            b[j] = a[j] * g;
            g *= m_tuning.lpcWidening;
        }
        for (int m = kOrder; m >= 1; --m) {
            const double k = b[m];
            reflection[m - 1] = k;
            double lower[kOrder + 1];
            for (int j = 1; j < m; ++j)
                lower[j] = (b[j] - k * b[m - j]) / (1 - k * k);
            for (int j = 1; j < m; ++j)
                b[j] = lower[j];
        }
    }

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

namespace {

// The envelope a decoder plays for a set of reflection indices, against the analysed one, over
// the measured band with the level difference removed: the excitation search sets the level.
// Log powers are in octaves (log2) rather than dB, which only scales the distance.
constexpr int kEnvelopePoints = 32;

struct EnvelopeGrid {
    // Rows by coefficient, columns by frequency, so each row runs as one vector over frequency.
    alignas(32) float cosine[kOrder][kEnvelopePoints];
    alignas(32) float sine[kOrder][kEnvelopePoints];

    EnvelopeGrid()
    {
        const double pi = std::acos(-1.0);
        for (int f = 0; f < kEnvelopePoints; ++f) {
            const double hz = 125 + (3800.0 - 125) * f / (kEnvelopePoints - 1);
            for (int j = 0; j < kOrder; ++j) {
                cosine[j][f] = float(std::cos(2 * pi * hz * (j + 1) / 8000));
                sine[j][f] = float(std::sin(2 * pi * hz * (j + 1) / 8000));
            }
        }
    }
};

const EnvelopeGrid kGrid;

// log2 to about 0.01, from the float's exponent and a cubic on its mantissa; it vectorises where
// the library's logarithm would not.
float fastLog2(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const float exponent = float(int(bits >> 23) - 127);
    bits = (bits & 0x007FFFFF) | 0x3F800000;
    float m;
    std::memcpy(&m, &bits, sizeof m);
    return exponent + ((0.15639f * m - 1.04886f) * m + 3.04060f) * m - 2.14812f;
}

// |1 + sum c_j z^-j|^2 at every grid point for three filters at once: four points at a time,
// with the six sums in registers across the coefficients, so each grid value is read once.
using Float4 = float __attribute__((vector_size(16)));

Float4 load4(const float* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The scalar approximation above, four at a time.
Float4 fastLog2(Float4 x)
{
    using Int4 = int __attribute__((vector_size(16)));
    Int4 bits;
    std::memcpy(&bits, &x, sizeof bits);
    const Float4 exponent = __builtin_convertvector(((bits >> 23) & 0xFF) - 127, Float4);
    bits = (bits & 0x007FFFFF) | 0x3F800000;
    Float4 m;
    std::memcpy(&m, &bits, sizeof m);
    return exponent + ((0.15639f * m - 1.04886f) * m + 3.04060f) * m - 2.14812f;
}

void powerSpectra(const float* a, const float* b, const float* c, float* pa, float* pb, float* pc)
{
    for (int f = 0; f < kEnvelopePoints; f += 4) {
        Float4 reA = {1, 1, 1, 1};
        Float4 reB = reA;
        Float4 reC = reA;
        Float4 imA = {0, 0, 0, 0};
        Float4 imB = imA;
        Float4 imC = imA;
        for (int j = 0; j < kOrder; ++j) {
            const Float4 cs = load4(&kGrid.cosine[j][f]);
            const Float4 sn = load4(&kGrid.sine[j][f]);
            reA += a[j] * cs;
            imA += a[j] * sn;
            reB += b[j] * cs;
            imB += b[j] * sn;
            reC += c[j] * cs;
            imC += c[j] * sn;
        }
        const Float4 powerA = reA * reA + imA * imA;
        const Float4 powerB = reB * reB + imB * imB;
        const Float4 powerC = reC * reC + imC * imC;
        std::memcpy(pa + f, &powerA, sizeof powerA);
        std::memcpy(pb + f, &powerB, sizeof powerB);
        std::memcpy(pc + f, &powerC, sizeof powerC);
    }
}

void powerSpectrum(const float* c, float* power)
{
    alignas(32) float unused[2][kEnvelopePoints];
    powerSpectra(c, c, c, power, unused[0], unused[1]);
}

void decodedEnvelope(const FramePredictor& p, float* logPower)
{
    float a[kOrder];
    float b[kOrder];
    float c[kOrder];
    for (int j = 0; j < kOrder; ++j) {
        const int16_t f = p.coefficients[j];
        a[j] = -f / 4096.0f;
        b[j] = -float((kPostFilterZeroWeights[j] * f) >> 15) / 4096.0f;
        c[j] = -float((kPostFilterPoleWeights[j] * f) >> 15) / 4096.0f;
    }
    const float tilt = float(p.firstReflection - (p.firstReflection >> 2)) / 65536.0f;
    alignas(32) float pa[kEnvelopePoints];
    alignas(32) float pb[kEnvelopePoints];
    alignas(32) float pc[kEnvelopePoints];
    powerSpectra(a, b, c, pa, pb, pc);
    for (int f = 0; f < kEnvelopePoints; f += 4) {
        const Float4 pt = 1 + tilt * tilt + 2 * tilt * load4(&kGrid.cosine[0][f]);
        const Float4 below = load4(pa + f) * load4(pc + f);
        const Float4 power = load4(pb + f) * pt / (below > 1e-12f ? below : 1e-12f);
        const Float4 log = fastLog2(power > 1e-12f ? power : 1e-12f);
        std::memcpy(logPower + f, &log, sizeof log);
    }
}

float envelopeDistance(const float* target, const float* logPower)
{
    float mean = 0;
    for (int f = 0; f < kEnvelopePoints; ++f)
        mean += logPower[f] - target[f];
    mean /= kEnvelopePoints;
    float sum = 0;
    for (int f = 0; f < kEnvelopePoints; ++f) {
        const float d = logPower[f] - target[f] - mean;
        sum += d * d;
    }
    return sum;
}

} // namespace

void TrueSpeechEncoder::refineReflections(const std::array<float, kOrder>& alpha,
                                          std::array<uint8_t, kOrder>& index) const
{
    alignas(32) float target[kEnvelopePoints];
    powerSpectrum(alpha.data(), target);
    for (float& v : target)
        v = -fastLog2(std::max(v, 1e-12f));
    alignas(32) float logPower[kEnvelopePoints];
    FramePredictor p = computePredictor(index);
    decodedEnvelope(p, logPower);
    float best = envelopeDistance(target, logPower);
    // A move already refused is refused again while no other index has moved since: a pass
    // after the first stops where the previous one made its last change, unless it moved
    // something itself before getting there.
    int lastChange = kOrder;
    for (int pass = 0; pass < m_tuning.reflectionPasses; ++pass) {
        bool changed = false;
        const int previousLastChange = lastChange;
        for (int m = 0; m < kOrder; ++m) {
            if (!changed && m > previousLastChange)
                break;
            const int original = index[m];
            int chosen = original;
            for (int d = -1; d <= 1; d += 2) {
                const int candidate = original + d;
                if (candidate < 0 || candidate >= kReflectionCodebookSizes[m])
                    continue;
                index[m] = uint8_t(candidate);
                p = computePredictor(index);
                if (p.overflowed)
                    continue;
                decodedEnvelope(p, logPower);
                const float distance = envelopeDistance(target, logPower);
                if (distance < best) {
                    best = distance;
                    chosen = candidate;
                }
            }
            index[m] = uint8_t(chosen);
            if (chosen != original) {
                changed = true;
                lastChange = m;
            }
        }
        if (!changed)
            break;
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
    // Coarse search on the residual decimated by two (pairs summed, which also low-passes it),
    // then the best coarse lag refined at full rate: a quarter of the work of a full search.
    constexpr int length = kSamplesPerFrame / 2;
    constexpr int past = kMaxLag + 1;
    constexpr int coarseLength = length / 2;
    constexpr int coarseMin = kMinLag / 2;
    constexpr int coarseMax = kMaxLag / 2;
    constexpr int coarsePast = past / 2;
    const float* full = m_residual.data() + past + half * length;
    float coarseBuffer[coarsePast + coarseLength];
    for (int m = -coarsePast; m < coarseLength; ++m)
        coarseBuffer[coarsePast + m] = full[2 * m] + full[2 * m + 1];
    const float* cur = coarseBuffer + coarsePast;

    float score[coarseMax + 1] = {};
    float energy = 0;
    for (int n = 0; n < coarseLength; ++n)
        energy += cur[n - coarseMin] * cur[n - coarseMin];
    int best = coarseMin;
    float bestScore = 0;
    for (int lag = coarseMin; lag <= coarseMax; ++lag) {
        if (lag > coarseMin)
            energy += cur[-lag] * cur[-lag] - cur[coarseLength - lag] * cur[coarseLength - lag];
        const float c = search::dot(cur, cur - lag, coarseLength);
        score[lag] = c > 0 ? c * c / std::max(energy, 1.0f) : 0;
        if (score[lag] > bestScore) {
            bestScore = score[lag];
            best = lag;
        }
    }
    // Prefer a submultiple of the best lag when it predicts nearly as well: the short lag
    // follows the pitch, a multiple only every second or third period.
    bool found = false;
    for (int divisor = 4; divisor >= 2 && !found; --divisor) {
        const int centre = (best + divisor / 2) / divisor;
        for (int lag = std::max(coarseMin, centre - 1);
             lag <= std::min(coarseMax, centre + 1) && !found; ++lag) {
            if (score[lag] > 0.85f * bestScore) {
                best = lag;
                found = true;
            }
        }
    }

    int fullBest = std::clamp(2 * best, kMinLag, kMaxLag);
    float fullScore = -1;
    for (int lag = std::max(kMinLag, 2 * best - 1); lag <= std::min(kMaxLag, 2 * best + 1); ++lag) {
        const float c = search::dot(full, full - lag, length);
        const float e = search::dot(full - lag, full - lag, length);
        const float s = c > 0 ? c * c / std::max(e, 1.0f) : 0;
        if (s > fullScore) {
            fullScore = s;
            fullBest = lag;
        }
    }
    return fullBest;
}

void TrueSpeechEncoder::encodeFrame(const int16_t* input, uint8_t* frameBytes,
                                    int16_t* reconstructed)
{
    TrueSpeechFrame frame;
    std::array<float, kOrder> alpha;
    analyseSpectrum(input, alpha, frame.reflectionIndex);
    refineReflections(alpha, frame.reflectionIndex);
    const FramePredictor predictor = computePredictor(frame.reflectionIndex);
    updateResidual(input, alpha);
    for (int half = 0; half < 2; ++half)
        frame.lagBase[half] = uint8_t(std::clamp(openLoopLag(half) - kMinLag - 2, 0, 127));

    const Predictor previous = m_decoder.previousPredictor;
    // The filter models of the subframes: this frame's filter for its second half, the previous
    // one or the two interpolated ones for its first. Both ways of the interpolation flag use them.
    enum { kCurrent, kPrevious, kMixed0, kMixed1, kModels };
    static thread_local SubframeModel models[kModels];
    buildModel(predictor.coefficients, predictor.firstReflection, alpha, models[kCurrent]);
    buildModel(previous, predictor.firstReflection, m_previousAlpha, models[kPrevious]);
    if (m_tuning.tryInterpolation) {
        for (int q = 0; q < 2; ++q)
            buildModel(subframeFilter(predictor.coefficients, previous, true, q),
                       predictor.firstReflection, m_previousAlpha, models[kMixed0 + q]);
    }
    // The flag changes the filters of the first two subframes only, but what they leave in the
    // decoder's state carries on: the two ways are compared over the whole frame.
    auto encodeSubframes = [&](TrueSpeechEncoder& encoder, TrueSpeechFrame& f, int16_t* out,
                               int first, int end) {
        double error = 0;
        for (int q = first; q < end; ++q) {
            const Predictor filter =
                subframeFilter(predictor.coefficients, previous, f.interpolate, q);
            const SubframeModel& model = models[q >= 2          ? kCurrent
                                                : f.interpolate ? kMixed0 + q
                                                                : kPrevious];
            encoder.encodeSubframe(input, q, model, filter, predictor.firstReflection,
                                   f.lagBase[q / 2], f, out + q * kSub);
            for (int n = q * kSub; n < (q + 1) * kSub; ++n)
                error += double(input[n] - out[n]) * double(input[n] - out[n]);
        }
        return error;
    };
    int16_t plain[kSamplesPerFrame];
    frame.interpolate = false;
    if (m_tuning.tryInterpolation) {
        TrueSpeechEncoder mixed = *this;
        TrueSpeechFrame mixedFrame = frame;
        mixedFrame.interpolate = true;
        int16_t mixedOut[kSamplesPerFrame];
        const double mixedError =
            encodeSubframes(mixed, mixedFrame, mixedOut, 0, kSubframesPerFrame);
        const double plainError = encodeSubframes(*this, frame, plain, 0, kSubframesPerFrame);
        if (mixedError < plainError) {
            *this = mixed;
            frame = mixedFrame;
            std::copy(mixedOut, mixedOut + kSamplesPerFrame, plain);
        }
    } else {
        encodeSubframes(*this, frame, plain, 0, kSubframesPerFrame);
    }
    if (reconstructed)
        std::copy(plain, plain + kSamplesPerFrame, reconstructed);
    m_decoder.previousPredictor = predictor.coefficients;
    m_previousAlpha = alpha;
    packFrame(frame, frameBytes);
}

void TrueSpeechEncoder::buildModel(const Predictor& filter, int firstReflection,
                                   const std::array<float, kOrder>& alpha,
                                   SubframeModel& model) const
{
    {
        float g1 = 1;
        float g2 = 1;
        for (int j = 0; j < kOrder; ++j) {
            g1 *= m_tuning.weightingNumerator;
            g2 *= m_tuning.weightingDenominator;
            model.wNum[j] = alpha[j] * g1;
            model.wDen[j] = alpha[j] * g2;
        }
    }

    // Synthesis, post-filter and weighting from the decoder's own integer coefficients: the
    // post-filter is part of what the listener hears, so the search must see it.
    for (int j = 0; j < kOrder; ++j) {
        model.fa[j] = filter[j] / 4096.0f;
        model.fb[j] = float((kPostFilterZeroWeights[j] * filter[j]) >> 15) / 4096.0f;
        model.fc[j] = float((kPostFilterPoleWeights[j] * filter[j]) >> 15) / 4096.0f;
    }
    model.tilt = float(firstReflection - (firstReflection >> 2)) / 65536.0f;
    // Synthesis, then the post-filter's zeros and poles, its tilt and gain, then the weighting.
    float y[kOrder + kSub] = {};
    float z[kOrder + kSub] = {};
    float o[kOrder + kSub] = {};
    y[kOrder] = 1;
    runPoles(y, model.fa);
    std::copy(y + kOrder, y + kOrder + kSub, z + kOrder);
    addZeros(y, model.fb, -1, z + kOrder);
    runPoles(z, model.fc);
    for (int n = 0; n < kSub; ++n)
        o[kOrder + n] = 0.875f * (z[kOrder + n] + model.tilt * z[kOrder + n - 1]);
    float weighted[kOrder + kSub] = {};
    std::copy(o + kOrder, o + kOrder + kSub, weighted + kOrder);
    addZeros(o, model.wNum, 1, weighted + kOrder);
    float negDen[kOrder];
    for (int j = 0; j < kOrder; ++j)
        negDen[j] = -model.wDen[j];
    runPoles(weighted, negDen);
    std::copy(weighted + kOrder, weighted + kOrder + kSub, model.response.h);
}

void TrueSpeechEncoder::encodeSubframe(const int16_t* input, int q, const SubframeModel& model,
                                       const Predictor& filter, int firstReflection, int lagBase,
                                       TrueSpeechFrame& frame, int16_t* reconstructed)
{
    const int16_t* speech = input + q * kSub;
    const float* fa = model.fa;
    const float* fb = model.fb;
    const float* fc = model.fc;
    const float* wNum = model.wNum;
    const float* wDen = model.wDen;
    const float tilt = model.tilt;
    const search::ImpulseResponse& response = model.response;

    // Weighted target: the input less what the decoder's filters ring out on their own.
    search::Vector target{};
    {
        // What the decoder's filters ring out on their own, in floating point: the target only
        // steers the search, and the commit below stays exact.
        float y[kOrder + kSub];
        float z[kOrder + kSub];
        for (int j = 0; j < kOrder; ++j) {
            y[kOrder - 1 - j] = m_decoder.synthesis[j];
            z[kOrder - 1 - j] = m_decoder.postFilter[j];
        }
        for (int n = 0; n < kSub; ++n)
            y[kOrder + n] = 0;
        runPoles(y, fa);
        float zeros[kSub];
        for (int n = 0; n < kSub; ++n)
            zeros[n] = y[kOrder + n];
        addZeros(y, fb, -1, zeros);
        std::copy(zeros, zeros + kSub, z + kOrder);
        runPoles(z, fc);
        float diff[kSub];
        for (int n = 0; n < kSub; ++n)
            diff[n] = float(speech[n]) - 0.875f * (z[kOrder + n] + tilt * z[kOrder + n - 1]);
        auto inMemory = m_errorMemory;
        auto outMemory = m_weightedErrorMemory;
        weightingFilter(diff, target.data(), wNum, wDen, inMemory, outMemory);
    }

    search::LongTermChoice choices[search::kMaxLongTermChoices];
    const int choiceCount = search::searchLongTerm(response, target, m_decoder.history, lagBase,
                                                   m_tuning.longTermCandidates, choices);
    search::Vector rests[search::kMaxLongTermChoices];
    for (int c = 0; c < choiceCount; ++c) {
        for (int n = 0; n < search::kPadded; ++n)
            rests[c][n] = target[n] - choices[c].response[n];
    }
    search::PulseChoice fits[search::kMaxLongTermChoices];
    search::searchPulses(response, rests, choiceCount, m_tuning.refinementPasses,
                         m_tuning.gainSpread, fits);
    int chosen = 0;
    float bestError = std::numeric_limits<float>::max();
    for (int c = 0; c < choiceCount; ++c) {
        const float error =
            search::dot(rests[c].data(), rests[c].data(), kSub) + fits[c].errorChange;
        if (error < bestError) {
            bestError = error;
            chosen = c;
        }
    }
    const search::LongTermChoice& ltp = choices[chosen];
    const search::PulseChoice& pulses = fits[chosen];

    // Codes in position order: the first three pulses lie in 0..29, the last four in 30..59.
    int order[kPulsesPerSubframe];
    for (int r = 0; r < kPulsesPerSubframe; ++r)
        order[r] = r;
    std::sort(order, order + kPulsesPerSubframe,
              [&](int a, int b) { return pulses.position[a] < pulses.position[b]; });
    int relative[kPulsesPerSubframe];
    uint16_t amplitudeCode = 0;
    for (int r = 0; r < kPulsesPerSubframe; ++r) {
        const int i = order[r];
        relative[r] = pulses.position[i] - (r < 3 ? 0 : kPulseHalf);
        const int level = pulses.level[i];
        const int code = (level < 0 ? 2 : 0) | (std::abs(level) == 3 ? 1 : 0);
        amplitudeCode = uint16_t(amplitudeCode | code << (2 * (6 - r)));
    }
    const uint32_t positionCode =
        encodePositions(relative, 3, 1) << 15 | encodePositions(relative + 3, 4, 0);

    frame.lagCode[q] = uint8_t(ltp.lagCode);
    frame.amplitudeCode[q] = amplitudeCode;
    frame.positionCode[q] = positionCode;
    frame.gainIndex[q] = uint8_t(pulses.gainIndex);

    // Commit through the decoder's integer steps, keeping the state in lockstep.
    SubframeSamples v, u, e, out;
    longTermVector(m_decoder.history, lagBase, ltp.lagCode, v);
    pulseVector(positionCode, amplitudeCode, pulses.gainIndex, u);
    updateHistory(m_decoder.history, u, v, e);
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
