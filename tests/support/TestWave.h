#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// Plain 16-bit PCM RIFF WAVE files with the 44-byte header, as the tests hand
// them to the program and as the modem emulator writes what its far end heard.

// Writes such a file holding the interleaved `samples`.
void WriteTestWave(const QString& path, int sampleRateHz, int channels,
                   const std::vector<std::int16_t>& samples);

// The samples after the 44-byte header of such a file; empty when it cannot be
// read or holds no samples. The header is not checked.
std::vector<std::int16_t> ReadTestWaveSamples(const QString& path);
