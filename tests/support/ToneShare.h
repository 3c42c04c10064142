#pragma once

#include <cstdint>
#include <span>
#include <vector>

// How strongly one frequency sounds in 8 kHz line audio (the Goertzel
// recurrence), for the tests that tell which tone a line sent or heard.

// The power of `hz` over the whole of `pcm`: (A n / 2)^2 for a sine of amplitude
// A over n samples. Absolute, so it also tells a tone from the silence around it.
double TonePower(std::span<const std::int16_t> pcm, double hz);

// The share of the energy of `pcm` that is `hz`, 0 to 1 (1 for a pure sine at
// `hz`); 0 for silence and for no samples.
double ToneShare(std::span<const std::int16_t> pcm, double hz);

// ToneShare of each of `frequenciesHz`, in that order.
std::vector<double> ToneShares(std::span<const std::int16_t> pcm,
                               const std::vector<double>& frequenciesHz);

// `ms` of a sine of `hz` at `amplitude`, 8 kHz: what a far end says in a test.
std::vector<std::int16_t> SineTone(int ms, double hz, int amplitude = 9000);

// The best ToneShare of `hz` in any whole second of `pcm` from sample `from` on,
// the seconds half a second apart: whether a party was heard at all.
double BestSecondShare(std::span<const std::int16_t> pcm, double hz, std::size_t from = 0);
