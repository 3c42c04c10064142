/*
 * Scores synthetic speech against damaged copies of itself and holds the results to reference
 * figures, at 10 kHz in doubles and at 8 kHz in 16-bit samples. Each table row damages the clean
 * signal in one way and is scored at both rates. Two further tests fix the score of a signal that
 * is too short and the effect of the lag argument.
 */
#include "audio/ShortTimeIntelligibility.h"
#include "tests/unit/StoiTestSignals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

enum class Processing { None, LightNoise, MediumNoise, HeavyNoise, Chopped };

std::vector<double> processed(const std::vector<double>& clean, Processing p, int rateHz)
{
    switch (p) {
    case Processing::None:
        return clean;
    case Processing::LightNoise:
        return stoitest::withNoise(clean, 2000, 1);
    case Processing::MediumNoise:
        return stoitest::withNoise(clean, 8000, 2);
    case Processing::HeavyNoise:
        return stoitest::withNoise(clean, 20000, 3);
    case Processing::Chopped:
        return stoitest::chopped(clean, rateHz);
    }
    // Reached only by a value outside the enumerators, which leaves the signal unchanged.
    return clean;
}

struct Case {
    const char* name;
    Processing processing;
    double reference10k; // pystoi 0.4 (Python port of the authors' MATLAB code) on these signals
    double reference8k;  // the same at 8 kHz, through pystoi's own resampler
};

// At 10 kHz the method has no free choice and the values agree to rounding. At 8 kHz both sides
// resample to 10 kHz with different filters, which moves the figure in the third decimal.
const Case kCases[] = {
    {"identical", Processing::None, 1.0, 1.0},
    {"light noise", Processing::LightNoise, 0.9775660127232846, 0.9671936055697564},
    {"medium noise", Processing::MediumNoise, 0.737043183664169, 0.7057889203542189},
    {"heavy noise", Processing::HeavyNoise, 0.4820759955673032, 0.4854561598044785},
    {"muted 40 ms in 100", Processing::Chopped, 0.6446710283364567, 0.6517342847950789},
};

TEST(ShortTimeIntelligibilityTest, MatchesThePublishedImplementation)
{
    const std::vector<double> clean10k = stoitest::speechLike(10000, 4.0);
    const std::vector<double> clean8k = stoitest::speechLike(8000, 4.0);
    std::vector<int16_t> clean8kSamples;
    for (double v : clean8k)
        clean8kSamples.push_back(int16_t(std::lround(std::clamp(v, -32768.0, 32767.0))));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(speechquality::stoi10k(clean10k, processed(clean10k, c.processing, 10000)),
                    c.reference10k, 1e-6);
        std::vector<int16_t> degraded;
        // Added noise can lift peaks beyond 16 bits; clamping before the cast keeps them from
        // wrapping to the opposite sign.
        for (double v : processed(clean8k, c.processing, 8000))
            degraded.push_back(int16_t(std::lround(std::clamp(v, -32768.0, 32767.0))));
        // 0.01 is still well below the smallest gap between two 8 kHz references, about 0.033 from
        // identical to light noise, so no row passes with another row's score.
        EXPECT_NEAR(speechquality::stoi8k(clean8kSamples, degraded), c.reference8k, 0.01);
    }
}

TEST(ShortTimeIntelligibilityTest, TooLittleSpeechGivesTheFloor)
{
    const std::vector<double> clean = stoitest::speechLike(10000, 0.3);
    // Identical signals would otherwise score 1, so exactly 1e-5 shows the fixed floor for these
    // 3000 samples.
    EXPECT_EQ(speechquality::stoi10k(clean, clean), 1e-5);
}

TEST(ShortTimeIntelligibilityTest, DelayedSignalIsAlignedByTheLag)
{
    const std::vector<double> clean = stoitest::speechLike(8000, 3.0);
    std::vector<int16_t> x;
    for (double v : clean)
        x.push_back(int16_t(std::lround(v)));
    // 60 zeros at 8 kHz make the copy 7.5 ms late: x[n] is found at delayed[n + 60], hence the lag
    // of 60 below.
    std::vector<int16_t> delayed(60, 0);
    delayed.insert(delayed.end(), x.begin(), x.end());
    EXPECT_NEAR(speechquality::stoi8k(x, delayed, 60), 1.0, 1e-9);
    EXPECT_LT(speechquality::stoi8k(x, delayed, 0), 0.99);
}

} // namespace
