#include "audio/truespeech/TrueSpeechSearch.h"

#include "audio/truespeech/TrueSpeechDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace truespeech::search {

namespace {

constexpr int kSub = kSamplesPerSubframe;
constexpr int kHalf = kSub / 2;
constexpr float kExcluded = -1e30f;
// Greedy fits whose gains get the refinement passes: the second best still wins now and then.
constexpr int kRefinedGains = 2;

float dotVectors(const Vector& a, const Vector& b)
{
    return search::dot(a.data(), b.data(), kPadded);
}

} // namespace

// Eight partial sums: with strict floating point a single accumulator would stay scalar.
float dot(const float* a, const float* b, int length)
{
    float lane[8] = {};
    int n = 0;
    for (; n + 8 <= length; n += 8) {
        for (int l = 0; l < 8; ++l)
            lane[l] += a[n + l] * b[n + l];
    }
    float acc = 0;
    for (; n < length; ++n)
        acc += a[n] * b[n];
    return acc + ((lane[0] + lane[4]) + (lane[1] + lane[5])) +
           ((lane[2] + lane[6]) + (lane[3] + lane[7]));
}

void convolve(const ImpulseResponse& response, const float* x, float* y)
{
    for (int n = 0; n < kPadded; ++n)
        y[n] = 0;
    // Rows start at the vector boundary below k; h[n - k] for n < k reads the leading zeros.
    for (int k = 0; k < kSub; ++k) {
        const float xk = x[k];
        const float* hk = response.h - k;
        for (int n = k & ~3; n < kPadded; ++n)
            y[n] += xk * hk[n];
    }
    for (int n = kSub; n < kPadded; ++n)
        y[n] = 0;
}

namespace {

// y += h * x for x zero before `from`, truncated to the subframe.
void accumulateConvolution(const ImpulseResponse& response, const float* x, int from, float* y)
{
    for (int k = from; k < kSub; ++k) {
        const float xk = x[k];
        const float* hk = response.h - k;
        for (int n = k & ~3; n < kSub; ++n)
            y[n] += xk * hk[n];
    }
}

} // namespace

int searchLongTerm(const ImpulseResponse& response, const Vector& target,
                   const std::array<int16_t, kHistoryLength>& history, int lagBase, int count,
                   LongTermChoice* best)
{
    count = std::clamp(count, 1, kMaxLongTermChoices);
    const int firstLag = kMinLag + lagBase;
    const int maxOffset = std::min(5, kMaxLag - firstLag);
    const int lagCount = maxOffset + 2; // the second tap reaches one sample further back

    // Filtered history at each lag. Short lags make the decoder repeat what it has just
    // produced; one buffer extended periodically at the shortest lag stands in for all of them,
    // so every lag's response is the previous one delayed by a sample plus one new term. The
    // short list is settled with the decoder's exact vectors below.
    float extended[kHistoryLength + kSub];
    for (int i = 0; i < kHistoryLength; ++i)
        extended[i] = history[i];
    for (int i = kHistoryLength; i < kHistoryLength + kSub; ++i)
        extended[i] = extended[i - std::min(firstLag + 2, kMaxLag)];
    Vector filtered[7];
    convolve(response, extended + kHistoryLength - firstLag, filtered[0].data());
    for (int k = 1; k < lagCount; ++k) {
        const float first = extended[kHistoryLength - firstLag - k];
        filtered[k][0] = response.h[0] * first;
        for (int n = 1; n < kSub; ++n)
            filtered[k][n] = response.h[n] * first + filtered[k - 1][n - 1];
        for (int n = kSub; n < kPadded; ++n)
            filtered[k][n] = 0;
    }
    float corr[7];
    float energy[7];
    float cross[7] = {};
    for (int k = 0; k < lagCount; ++k) {
        corr[k] = dotVectors(target, filtered[k]);
        energy[k] = dotVectors(filtered[k], filtered[k]);
        if (k > 0)
            cross[k - 1] = dotVectors(filtered[k], filtered[k - 1]);
    }

    // Error change of each code against "off" (zero): taps g0 on lag L+1, g1 on lag L.
    constexpr int kShortList = 4;
    int candidates[kShortList];
    float candidateError[kShortList];
    std::fill(candidates, candidates + kShortList, kLagCodeOff);
    std::fill(candidateError, candidateError + kShortList, 0.0f);
    // The taps as floats, padded to whole vectors, so each lag's errors come in one vector pass.
    constexpr int kPairsPadded = (kTapPairCount + 7) & ~7;
    static const auto kTaps = [] {
        std::array<std::array<float, kPairsPadded>, 2> t{};
        for (int p = 0; p < kTapPairCount; ++p) {
            t[0][size_t(p)] = kLtpTaps[p][0] * (1.0f / 16384);
            t[1][size_t(p)] = kLtpTaps[p][1] * (1.0f / 16384);
        }
        return t;
    }();
    for (int offset = 0; offset <= maxOffset; ++offset) {
        float errors[kPairsPadded];
        for (int p = 0; p < kPairsPadded; ++p) {
            const float g0 = kTaps[0][size_t(p)];
            const float g1 = kTaps[1][size_t(p)];
            errors[p] = -2 * (g0 * corr[offset + 1] + g1 * corr[offset]) +
                        g0 * g0 * energy[offset + 1] + 2 * g0 * g1 * cross[offset] +
                        g1 * g1 * energy[offset];
        }
        // Codes 125 and 126 are the only ones with offset 5.
        const int pairs = offset == 5 ? 2 : kTapPairCount;
        for (int p = 0; p < pairs; ++p) {
            const float e = errors[p];
            if (e >= candidateError[kShortList - 1])
                continue;
            int slot = kShortList - 1;
            while (slot > 0 && e < candidateError[slot - 1]) {
                candidateError[slot] = candidateError[slot - 1];
                candidates[slot] = candidates[slot - 1];
                --slot;
            }
            candidateError[slot] = e;
            candidates[slot] = kTapPairCount * offset + p;
        }
    }

    // Long lags read history only, so the ranking above is exact up to rounding. Short lags make
    // the decoder repeat its own output with the taps' gain, which the periodic extension only
    // approximates: those are settled with the decoder's exact vector.
    int found = 0;
    float foundError[kShortList];
    for (int c = 0; c < kShortList && candidates[c] != kLagCodeOff; ++c) {
        LongTermChoice choice;
        choice.lagCode = candidates[c];
        const int offset = candidates[c] / kTapPairCount;
        float e = candidateError[c];
        if (firstLag + offset >= kSub) {
            const float g0 = kLtpTaps[candidates[c] % kTapPairCount][0] * (1.0f / 16384);
            const float g1 = kLtpTaps[candidates[c] % kTapPairCount][1] * (1.0f / 16384);
            for (int n = 0; n < kPadded; ++n)
                choice.response[n] = g0 * filtered[offset + 1][n] + g1 * filtered[offset][n];
        } else {
            // Up to the lag the decoder reads history only, which the filtered vectors above
            // already hold; only the repeated part differs, and only it is filtered again.
            SubframeSamples v;
            longTermVector(history, lagBase, candidates[c], v);
            const int lag = firstLag + offset;
            const float g0 = kLtpTaps[candidates[c] % kTapPairCount][0] * (1.0f / 16384);
            const float g1 = kLtpTaps[candidates[c] % kTapPairCount][1] * (1.0f / 16384);
            const float* older = extended + kHistoryLength - lag - 1;
            alignas(32) float difference[kPadded] = {};
            for (int n = lag; n < kSub; ++n)
                difference[n] = float(v[n]) - (g0 * older[n] + g1 * older[n + 1]);
            for (int n = 0; n < kPadded; ++n)
                choice.response[n] = g0 * filtered[offset + 1][n] + g1 * filtered[offset][n];
            accumulateConvolution(response, difference, lag, choice.response.data());
            e = dotVectors(choice.response, choice.response) -
                2 * dotVectors(target, choice.response);
            if (e >= 0)
                continue; // no better than leaving the predictor off
        }
        // Insert in order of error, keeping at most `count`.
        int slot = std::min(found, count - 1);
        if (found == count && e >= foundError[slot])
            continue;
        while (slot > 0 && e < foundError[slot - 1]) {
            foundError[slot] = foundError[slot - 1];
            best[slot] = best[slot - 1];
            --slot;
        }
        foundError[slot] = e;
        best[slot] = choice;
        found = std::min(found + 1, count);
    }
    if (found < count) {
        best[found] = LongTermChoice(); // off: no contribution
        ++found;
    }
    return found;
}

namespace {

// Correlations of the impulse response: the pulse problem's normal matrix.
struct PulseProblem {
    alignas(32) float phi[kSub][kPadded];
    alignas(32) float diag[kPadded];
    alignas(32) float d[kPadded]; // h-transpose times target
};

// h reversed, with zeros either side: h[n - i] = back[i] with back = rev + kRevZero - n, read
// forwards in i, so the correlation loops vectorise without shuffles.
constexpr int kRevZero = kPadded - 1 + 4;

struct ReversedResponse {
    alignas(32) float rev[2 * kPadded + 8] = {};

    explicit ReversedResponse(const ImpulseResponse& response)
    {
        for (int n = 0; n < kSub; ++n)
            rev[kRevZero - n] = response.h[n];
    }
};

void buildTargetCorrelation(const ReversedResponse& r, const Vector& target, PulseProblem& p)
{
    for (int n = 0; n < kPadded; ++n)
        p.d[n] = 0;
    for (int n = 0; n < kSub; ++n) {
        const float t = target[n];
        const float* back = r.rev + kRevZero - n;
        for (int i = 0; i < kPadded; ++i)
            p.d[i] += t * back[i];
    }
    for (int n = kSub; n < kPadded; ++n)
        p.d[n] = 0;
}

void buildNormalMatrix(const ImpulseResponse& response, const ReversedResponse& r, PulseProblem& p)
{
    const float* h = response.h;
    const float* rev = r.rev;
    for (int n = 0; n < kPadded; ++n)
        p.phi[0][n] = 0;
    for (int n = 0; n < kSub; ++n) {
        const float hn = h[n];
        const float* back = rev + kRevZero - n;
        for (int i = 0; i < kPadded; ++i)
            p.phi[0][i] += hn * back[i];
    }
    const float* tail = rev + kRevZero - kSub; // tail[j] = h[kSub - j]
    // Each row is the previous one moved along the diagonal, less the product that falls off
    // the end of the subframe.
    for (int i = 1; i < kSub; ++i) {
        const float hi = h[kSub - i];
        p.phi[i][0] = p.phi[0][i];
        for (int j = 1; j < kSub; ++j)
            p.phi[i][j] = p.phi[i - 1][j - 1] - hi * tail[j];
    }
    for (int i = 0; i < kSub; ++i) {
        for (int j = kSub; j < kPadded; ++j)
            p.phi[i][j] = 0;
        p.diag[i] = std::max(p.phi[i][i], 1e-6f);
    }
    for (int n = kSub; n < kPadded; ++n)
        p.diag[n] = 1;
}

// Four-float vectors (GCC and Clang extension): the pulse placement scans are the encoder's
// hottest loops, and the compiler does not vectorise an arg-max on its own.
using Float4 = float __attribute__((vector_size(16)));
using Int4 = int __attribute__((vector_size(16)));

Float4 load4(const float* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Positions a pulse may take: anywhere, first half only, second half only. Entries 60..63 are
// padding and never allowed.
struct PlacementMasks {
    alignas(16) float allowed[3][kPadded];

    PlacementMasks()
    {
        for (int n = 0; n < kPadded; ++n) {
            allowed[0][n] = n < kSub ? 0 : kExcluded;
            allowed[1][n] = n < kHalf ? 0 : kExcluded;
            allowed[2][n] = n >= kHalf && n < kSub ? 0 : kExcluded;
        }
    }
};

const PlacementMasks kMasks;

int argMax4(Float4 best, Int4 index)
{
    int winner = 0;
    for (int l = 1; l < 4; ++l) {
        if (best[l] > best[winner] || (best[l] == best[winner] && index[l] < index[winner]))
            winner = l;
    }
    return index[winner];
}

void subtractRow(float* d, const float* row, float amount)
{
    for (int n = 0; n < kPadded; ++n)
        d[n] -= amount * row[n];
}

// Gain index near the mean amplitude of an unquantised greedy fit. Pulses come in levels 1 and
// 3, so the unit is about half the mean amplitude.
int estimateGain(const PulseProblem& p)
{
    alignas(16) float d[kPadded];
    alignas(16) float blocked[kPadded] = {};
    std::copy(p.d, p.d + kPadded, d);
    int count[2] = {};
    float sumAbs = 0;
    for (int r = 0; r < kPulsesPerSubframe; ++r) {
        const float* allowed = kMasks.allowed[count[0] == 3 ? 2 : count[1] == 4 ? 1 : 0];
        Float4 bestScore = load4(allowed); // all excluded or zero: a start any real score beats
        bestScore -= 1e30f;
        Int4 bestIndex = {0, 0, 0, 0};
        Int4 index = {0, 1, 2, 3};
        for (int n = 0; n < kPadded; n += 4) {
            const Float4 dv = load4(d + n);
            const Float4 score =
                dv * dv / load4(p.diag + n) + load4(blocked + n) + load4(allowed + n);
            const Int4 better = score > bestScore;
            bestScore = better ? score : bestScore;
            bestIndex = better ? index : bestIndex;
            index += 4;
        }
        const int best = argMax4(bestScore, bestIndex);
        const float amp = d[best] / p.diag[best];
        blocked[best] = kExcluded;
        ++count[best / kHalf];
        sumAbs += std::abs(amp);
        subtractRow(d, p.phi[best], amp);
    }
    const float unit = std::max(sumAbs / (2 * kPulsesPerSubframe), 1.0f);
    // Nearest in the log domain: past the geometric mean of two neighbours, the upper one wins.
    static const std::array<float, kGainCount - 1> kBetween = [] {
        std::array<float, kGainCount - 1> t{};
        for (int g = 0; g + 1 < kGainCount; ++g)
            t[size_t(g)] = std::sqrt(float(kPulseAmplitudes[g]) * float(kPulseAmplitudes[g + 1]));
        return t;
    }();
    int estimate = 0;
    while (estimate + 1 < kGainCount && unit > kBetween[size_t(estimate)])
        ++estimate;
    return estimate;
}

struct PulseFit {
    int position[kPulsesPerSubframe];
    float amplitude[kPulsesPerSubframe];
    float error; // change of the weighted error energy
};

// Greedy fit with a fixed unit, then passes that lift each pulse and put it back where it helps
// most. Every pulse is mandatory, so the least harmful place is taken even when no place helps.
struct PulseFitState {
    alignas(16) float d[kPadded];
    alignas(16) float blocked[kPadded];
    PulseFit fit;
};

void fitPulses(const PulseProblem& p, float unit, int passes, PulseFitState& state, bool greedy)
{
    float* d = state.d;
    float* blocked = state.blocked;
    PulseFit& fit = state.fit;
    if (greedy) {
        std::copy(p.d, p.d + kPadded, d);
        std::fill(blocked, blocked + kPadded, 0.0f);
    }
    const float u1 = unit;
    const float u3 = 3 * unit;
    auto place = [&](int mask, int& position, float& amplitude) {
        const float* allowed = kMasks.allowed[mask];
        // Halves scanned in whole vectors: 0..31 and 28..63, the mask excludes the overlap.
        const int from = mask == 2 ? 28 : 0;
        const int to = mask == 1 ? 32 : kPadded;
        Float4 bestScore = {-3e30f, -3e30f, -3e30f, -3e30f};
        Int4 bestIndex = {0, 0, 0, 0};
        Int4 index = {from, from + 1, from + 2, from + 3};
        for (int n = from; n < to; n += 4) {
            const Float4 dv = load4(d + n);
            const Float4 twice =
                2 * reinterpret_cast<Float4>(reinterpret_cast<Int4>(dv) & 0x7FFFFFFF);
            const Float4 diag = load4(p.diag + n);
            const Float4 s1 = u1 * (twice - u1 * diag);
            const Float4 s3 = u3 * (twice - u3 * diag);
            const Float4 score = (s3 > s1 ? s3 : s1) + load4(blocked + n) + load4(allowed + n);
            const Int4 better = score > bestScore;
            bestScore = better ? score : bestScore;
            bestIndex = better ? index : bestIndex;
            index += 4;
        }
        const int best = argMax4(bestScore, bestIndex);
        const float twice = 2 * std::abs(d[best]);
        const float level =
            u3 * (twice - u3 * p.diag[best]) > u1 * (twice - u1 * p.diag[best]) ? u3 : u1;
        amplitude = d[best] < 0 ? -level : level;
        position = best;
        blocked[best] = kExcluded;
        subtractRow(d, p.phi[best], amplitude);
    };

    if (greedy) {
        int count[2] = {};
        for (int r = 0; r < kPulsesPerSubframe; ++r) {
            place(count[0] == 3 ? 2 : count[1] == 4 ? 1 : 0, fit.position[r], fit.amplitude[r]);
            ++count[fit.position[r] / kHalf];
        }
    }
    for (int pass = 0; pass < passes; ++pass) {
        for (int r = 0; r < kPulsesPerSubframe; ++r) {
            const int pos = fit.position[r];
            blocked[pos] = 0;
            subtractRow(d, p.phi[pos], -fit.amplitude[r]);
            // Each half holds a fixed number of pulses, so the pulse stays in its half.
            place(pos < kHalf ? 1 : 2, fit.position[r], fit.amplitude[r]);
        }
    }
    // E = -2 q'd0 + q' Phi q = -q'(d0 + d_final)
    fit.error = 0;
    for (int r = 0; r < kPulsesPerSubframe; ++r)
        fit.error -= fit.amplitude[r] * (p.d[fit.position[r]] + d[fit.position[r]]);
}

PulseChoice searchPulses(const PulseProblem& problem, int refinementPasses, int gainSpread)
{
    const int estimate = estimateGain(problem);

    // Greedy fits rank the gains; the refinement passes cost twice a greedy fit, so only the
    // best kRefinedGains of them get refined before the final choice.
    PulseChoice choice;
    constexpr int kMaxGains = 5;
    PulseFitState states[kMaxGains];
    int gains[kMaxGains];
    int count = 0;
    const int low = std::max(0, estimate - gainSpread);
    const int high = std::min(std::min(kGainCount - 1, estimate + gainSpread), low + kMaxGains - 1);
    for (int g = low; g <= high; ++g, ++count) {
        gains[count] = g;
        fitPulses(problem, kPulseAmplitudes[g], 0, states[count], true);
    }
    int order[kMaxGains] = {0, 1, 2, 3, 4};
    for (int i = 1; i < count; ++i) {
        for (int j = i; j > 0 && states[order[j]].fit.error < states[order[j - 1]].fit.error; --j)
            std::swap(order[j], order[j - 1]);
    }
    int bestState = order[0];
    for (int r = 0; r < std::min(count, kRefinedGains); ++r) {
        fitPulses(problem, kPulseAmplitudes[gains[order[r]]], refinementPasses, states[order[r]],
                  false);
        if (states[order[r]].fit.error < states[bestState].fit.error)
            bestState = order[r];
    }
    choice.gainIndex = gains[bestState];
    const PulseFit& best = states[bestState].fit;
    choice.errorChange = best.error;
    const float unit = kPulseAmplitudes[choice.gainIndex];
    for (int r = 0; r < kPulsesPerSubframe; ++r) {
        choice.position[r] = best.position[r];
        const int magnitude = std::abs(best.amplitude[r]) > 2 * unit ? 3 : 1;
        choice.level[r] = best.amplitude[r] < 0 ? -magnitude : magnitude;
    }
    return choice;
}

} // namespace

void searchPulses(const ImpulseResponse& response, const Vector* targets, int targetCount,
                  int refinementPasses, int gainSpread, PulseChoice* choices)
{
    // Subframes that share a filter (the last two of a frame, and the first two when the filter is
    // not interpolated) share the normal matrix too. Two are kept: the two ways of coding a frame
    // take turns with the filter of its second half.
    struct CachedProblem {
        PulseProblem problem;
        std::array<float, kPadded> response{};
        bool valid = false;
    };
    static thread_local CachedProblem cache[2];
    static thread_local int newest = 0;
    const ReversedResponse reversed(response);
    int slot = newest;
    if (!cache[slot].valid ||
        std::memcmp(cache[slot].response.data(), response.h, sizeof(float) * kPadded) != 0) {
        slot = 1 - newest;
        if (!cache[slot].valid ||
            std::memcmp(cache[slot].response.data(), response.h, sizeof(float) * kPadded) != 0) {
            buildNormalMatrix(response, reversed, cache[slot].problem);
            std::memcpy(cache[slot].response.data(), response.h, sizeof(float) * kPadded);
            cache[slot].valid = true;
        }
    }
    newest = slot;
    PulseProblem& problem = cache[slot].problem;
    for (int t = 0; t < targetCount; ++t) {
        buildTargetCorrelation(reversed, targets[t], problem);
        choices[t] = searchPulses(problem, refinementPasses, gainSpread);
    }
}

PulseChoice searchPulses(const ImpulseResponse& response, const Vector& target,
                         int refinementPasses, int gainSpread)
{
    PulseChoice choice;
    searchPulses(response, &target, 1, refinementPasses, gainSpread, &choice);
    return choice;
}

} // namespace truespeech::search
