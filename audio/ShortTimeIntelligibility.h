#pragma once

#include <cstdint>
#include <vector>

// Short-time objective intelligibility (STOI): C. H. Taal, R. C. Hendriks, R. Heusdens and
// J. Jensen, "An Algorithm for Intelligibility Prediction of Time-Frequency Weighted Noisy
// Speech", IEEE Transactions on Audio, Speech, and Language Processing 19(7), 2011. It sits
// beside the waveform and spectral distances that judge the TrueSpeech encoder against its peers:
// those reward matching the waveform, this one rewards keeping the speech envelopes in each
// third-octave band that listeners rely on to understand words.
namespace speechquality {

// The measure on signals sampled at 10 kHz, the rate the method is defined at. Both signals must
// be aligned; the longer one is cut to the shorter. Returns a value in about [-1, 1], higher is
// more intelligible, or 1e-5 when fewer than 30 frames (384 ms) of speech remain after the
// silent frames are dropped, as the published implementations do.
double stoi10k(const std::vector<double>& clean, const std::vector<double>& processed);

// 8 kHz 16-bit signals, brought to 10 kHz first; `lag` shifts the processed signal as in
// measure(): processed[n + lag] lines up with clean[n].
double stoi8k(const std::vector<int16_t>& clean, const std::vector<int16_t>& processed,
              int lag = 0);

// 8 kHz to 10 kHz (up 5, down 4) through a Kaiser-windowed sinc low-pass at 4 kHz, without delay.
std::vector<double> resample8kTo10k(const std::vector<double>& x);

} // namespace speechquality
