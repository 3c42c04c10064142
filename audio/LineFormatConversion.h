#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>

// The "fmt " fields of a WAVE file that decide how its samples are laid out.
struct WaveFileFormat {
    std::uint16_t formatTag = 0; // 1 PCM, 3 IEEE float, 0xFFFE extensible
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t subFormatTag = 0; // for 0xFFFE: 1 PCM or 3 float, from the GUID
};

// True when the samples are already the line's own 8 kHz 16-bit mono PCM.
bool IsLineFormat(const WaveFileFormat& format);

// Converts PCM or float samples of any rate, width (8, 16, 24, 32 bits; float
// 32 or 64) and channel count to 8 kHz 16-bit mono PCM with libswresample;
// channels are mixed down. Only whole sample frames are used. Empty when the
// format is compressed or not understood.
[[nodiscard]] std::optional<QByteArray> ConvertToLineFormat(const WaveFileFormat& format,
                                                            const QByteArray& data);
