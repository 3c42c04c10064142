#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Waveform and spectral distances between a reference recording and a coded version of it, as
// used to compare speech codecs. All inputs are 8 kHz mono 16-bit samples.
namespace speechquality {

struct Figures {
    double snrDb = 0;          // over the whole overlap
    double segmentalSnrDb = 0; // 160-sample segments clamped to [-10, 35] dB
    double logSpectralDistanceDb = 0;
    int alignmentLag = 0; // test[n + lag] lines up with reference[n]
};

// Lag in [-maxLag, maxLag] that maximises the cross-correlation of test against reference.
int findAlignment(const std::vector<int16_t>& reference, const std::vector<int16_t>& test,
                  int maxLag);

// Figures with test shifted by `lag` samples; only the overlapping part counts. Segments and
// spectral frames whose reference RMS is below 100 are skipped: silence has no meaningful ratio.
Figures measure(const std::vector<int16_t>& reference, const std::vector<int16_t>& test, int lag);

} // namespace speechquality
