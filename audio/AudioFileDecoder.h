#pragma once

#include "base/ResultOr.h"

#include <QString>
#include <cstdint>
#include <vector>

// The line's own audio format: 8000 samples per second, 16-bit signed, mono.
constexpr int kLineSampleRateHz = 8000;

// Decodes any audio file FFmpeg can read (RIFF WAVE of any codec, TrueSpeech
// included) and converts it to the line format: the whole file, or why not (the
// path is part of the text).
ResultOr<std::vector<std::int16_t>> DecodeToPcm8kMono(const QString& path);

// Converts interleaved PCM (8-bit unsigned or 16-bit signed little-endian, 1 to 8
// channels, any rate) to the line format, appending to `samples`. Trailing bytes
// that do not make a whole frame are ignored. Fails when the format is not one
// of those.
Result ConvertPcmTo8kMono(const char* data, std::size_t byteCount, int sampleRateHz, int channels,
                          int bitsPerSample, std::vector<std::int16_t>* samples);
