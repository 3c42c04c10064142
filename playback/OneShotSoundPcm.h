#pragma once

#include <QByteArray>
#include <cstdint>
#include <vector>

// The line-format samples of a decoded sound (8 kHz, 16-bit, mono) as interleaved
// 16-bit little-endian PCM at `rateHz` with `channels` identical channels, for a
// sound output that does not take 8 kHz mono itself. Linear interpolation: the
// prompts are speech band-limited to 4 kHz, so nothing is gained by a costlier
// filter. A rate or channel count below 1 gives an empty result.
[[nodiscard]] QByteArray OneShotSoundPcm(const std::vector<std::int16_t>& samples8k, int rateHz,
                                         int channels);
