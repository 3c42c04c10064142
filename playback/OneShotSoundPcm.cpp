/*
 * Resamples decoded speech to the rate of a sound output by walking the output samples and
 * interpolating between the two nearest input ones.
 */
#include "playback/OneShotSoundPcm.h"

#include "audio/AudioFileDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

QByteArray OneShotSoundPcm(const std::vector<std::int16_t>& samples8k, int rateHz, int channels)
{
    if (rateHz < 1 || channels < 1 || samples8k.empty())
        return {};
    const std::size_t inCount = samples8k.size();
    // Rounded up so the end is not cut: 3 samples at 44100 Hz give 16.5, so 17.
    const auto outCount = static_cast<std::size_t>(
        (static_cast<long double>(inCount) * rateHz + kLineSampleRateHz - 1) / kLineSampleRateHz);
    QByteArray out;
    out.resize(static_cast<qsizetype>(outCount * static_cast<std::size_t>(channels) * 2));
    char* p = out.data();
    const double step = double(kLineSampleRateHz) / rateHz;
    for (std::size_t i = 0; i < outCount; ++i) {
        const double at = double(i) * step;
        const auto k = static_cast<std::size_t>(at);
        const double frac = at - double(k);
        // Past the last input sample both indexes stay on it, which holds its value.
        const double a = samples8k[std::min(k, inCount - 1)];
        const double b = samples8k[std::min(k + 1, inCount - 1)];
        // A value between two 16-bit samples fits 16 bits, so the cast loses nothing.
        const auto v = static_cast<std::int16_t>(std::lround(a + (b - a) * frac));
        for (int c = 0; c < channels; ++c, p += 2)
            std::memcpy(p, &v, sizeof v);
    }
    return out;
}
