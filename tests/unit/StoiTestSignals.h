#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// Speech-like test signals for the intelligibility measure, made the same way wherever they are
// made: the reference values of its test were computed on these signals by a published
// implementation.
namespace stoitest {

// Uniform in [-1, 1) from a 32-bit linear congruential generator.
class Noise {
public:
    explicit Noise(uint32_t seed) : m_state(seed) {}
    double next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return double(m_state >> 8) / double(1u << 23) - 1.0;
    }

private:
    uint32_t m_state;
};

// Voiced "syllables" at about 4 per second with pauses between words: harmonics of a gliding
// pitch whose band levels move independently, so every third-octave band has its own envelope.
inline std::vector<double> speechLike(int rateHz, double seconds)
{
    const double pi = std::acos(-1.0);
    const int length = int(rateHz * seconds);
    std::vector<double> x(size_t(length), 0.0);
    double phase = 0;
    for (int n = 0; n < length; ++n) {
        const double t = double(n) / rateHz;
        const double pitch = 120 + 25 * std::sin(2 * pi * 0.7 * t);
        phase += 2 * pi * pitch / rateHz;
        const double syllable = std::max(0.0, std::sin(2 * pi * 4.1 * t));
        const double word = std::fmod(t, 1.3) < 1.0 ? 1.0 : 0.0;
        double sum = 0;
        for (int h = 1; pitch * h < 0.45 * rateHz; ++h) {
            const double level = 1 + 0.8 * std::sin(2 * pi * (0.9 + 0.37 * h) * t + h);
            sum += level / std::sqrt(double(h)) * std::sin(h * phase);
        }
        x[size_t(n)] = 3000 * syllable * word * sum;
    }
    return x;
}

// The clean signal with white noise added at `noiseLevel` (peak amplitude).
inline std::vector<double> withNoise(const std::vector<double>& clean, double noiseLevel,
                                     uint32_t seed)
{
    Noise noise(seed);
    std::vector<double> y = clean;
    for (double& v : y)
        v += noiseLevel * noise.next();
    return y;
}

// The clean signal muted for 40 ms of every 100 ms: a crude time-frequency weighting.
inline std::vector<double> chopped(const std::vector<double>& clean, int rateHz)
{
    std::vector<double> y = clean;
    for (size_t n = 0; n < y.size(); ++n) {
        if (n % size_t(rateHz / 10) < size_t(rateHz / 25))
            y[n] = 0;
    }
    return y;
}

} // namespace stoitest
