/*
 * Computes a sine tone in memory, with raised-cosine edges that bring its level smoothly up from
 * zero and back.
 */
#include "audio/NoticeTone.h"

#include "audio/AudioFileDecoder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

std::vector<std::int16_t> MakeNoticeTone(int ms, double hz, int amplitude)
{
    if (ms <= 0)
        return {};
    const std::size_t count = static_cast<std::size_t>(ms) * (kLineSampleRateHz / 1000);
    const double peak = std::clamp(amplitude, 0, 32767);
    // At 8 kHz, 500 ms give 4000 samples with 40 in each edge; 4 ms give 32 samples, so each edge
    // shrinks to 16 and the two do not overlap.
    const std::size_t ramp =
        std::min<std::size_t>(kNoticeToneRampMs * (kLineSampleRateHz / 1000), count / 2);
    std::vector<std::int16_t> pcm(count);
    const double step = 2.0 * std::numbers::pi * hz / kLineSampleRateHz;
    for (std::size_t i = 0; i < count; ++i) {
        double gain = 1.0;
        const std::size_t edge = std::min(i, count - 1 - i);
        if (edge < ramp)
            gain = 0.5 - 0.5 * std::cos(std::numbers::pi * double(edge) / double(ramp));
        pcm[i] = static_cast<std::int16_t>(std::lround(peak * gain * std::sin(step * double(i))));
    }
    return pcm;
}
