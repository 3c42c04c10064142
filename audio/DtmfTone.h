#pragma once

#include <QChar>
#include <cstdint>
#include <vector>

// Keypad tones as a telephone sends them: the sum of one low-group and one
// high-group sine (ITU-T Q.23), at the line's 8 kHz.

// True for the sixteen keys 0-9 * # A-D (upper case).
bool IsDtmfKey(QChar key);

// Appends `durationMs` of the key's tone to `pcm`; nothing for a key that is not one.
void AppendDtmfTone(QChar key, int durationMs, std::vector<std::int16_t>& pcm);
