#pragma once

#include <cstdint>
#include <vector>

// The recorder warning tone that tells the other party a conversation is being
// recorded: 1400 Hz for half a second, as telephone regulations give it.
constexpr double kNoticeToneHz = 1400.0;
constexpr int kNoticeToneMs = 500;
// About 12 dB below full scale: plainly heard over speech, and far enough from
// the top that no codec of the line clips it.
constexpr int kNoticeToneAmplitude = 8000;
// Rise and fall of the tone's edges, so that it starts and stops without a click.
constexpr int kNoticeToneRampMs = 5;

// The tone as 8 kHz 16-bit mono samples: `ms` long at `hz`, peaking at
// `amplitude` (clamped to 0..32767), its edges shaped over kNoticeToneRampMs
// (or half its length, when shorter). Empty for a length of 0 or less.
std::vector<std::int16_t> MakeNoticeTone(int ms = kNoticeToneMs, double hz = kNoticeToneHz,
                                         int amplitude = kNoticeToneAmplitude);
