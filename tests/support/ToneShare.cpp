/*
 * Measures how much of a signal lies at one frequency by running a two-state resonator over it and
 * dividing by the signal's energy; the rate is fixed at 8000 samples per second.
 */
#include "tests/support/ToneShare.h"

#include <algorithm>
#include <cmath>
#include <numbers>

double TonePower(std::span<const std::int16_t> pcm, double hz)
{
    // The resonator's coefficient: 2000 Hz is a quarter turn per sample, so k is 0 there up to
    // rounding.
    const double k = 2 * std::cos(2 * std::numbers::pi * hz / 8000);
    double s1 = 0, s2 = 0;
    for (std::int16_t x : pcm) {
        const double s0 = x + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // The squared magnitude follows from the last two states alone, so no complex arithmetic is
    // needed.
    return s1 * s1 + s2 * s2 - k * s1 * s2;
}

double ToneShare(std::span<const std::int16_t> pcm, double hz)
{
    double energy = 0;
    for (std::int16_t x : pcm)
        energy += double(x) * x;
    // A sine of amplitude A over n samples has energy A^2 n / 2 against its power
    // (A n / 2)^2, so the ratio below is 1 for a pure tone.
    return energy > 0 ? 2 * TonePower(pcm, hz) / (energy * double(pcm.size())) : 0;
}

std::vector<double> ToneShares(std::span<const std::int16_t> pcm,
                               const std::vector<double>& frequenciesHz)
{
    std::vector<double> shares;
    for (double hz : frequenciesHz)
        shares.push_back(ToneShare(pcm, hz));
    return shares;
}

std::vector<std::int16_t> SineTone(int ms, double hz, int amplitude)
{
    // There are 8 samples per millisecond, so 20 ms makes 160.
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(ms * 8));
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<std::int16_t>(amplitude *
                                           std::sin(2 * std::numbers::pi * hz * double(i) / 8000));
    return pcm;
}

double BestSecondShare(std::span<const std::int16_t> pcm, double hz, std::size_t from)
{
    double best = 0;
    // Only full windows of 8000 samples count: 16000 samples from 0 give windows at 0, 4000 and
    // 8000, while fewer than 8000 leave the result at 0.
    for (std::size_t at = from; at + 8000 <= pcm.size(); at += 4000)
        best = std::max(best, ToneShare(pcm.subspan(at, 8000), hz));
    return best;
}
