#pragma once

#include <array>
#include <cstdint>

// The WAVE layout of a recording: RIFF, a 50-byte TrueSpeech fmt chunk, a fact chunk and the
// data chunk header, 90 bytes in all, followed by the 32-byte TrueSpeech blocks.
namespace recordingfile {

inline constexpr int kHeaderBytes = 90;
inline constexpr int kFormatRecordBytes = 50;
inline constexpr uint32_t kAverageBytesPerSecond = 1067;

// The TrueSpeech format record (WAVEFORMATEX plus its 32 extra bytes): wFormatTag 0x0022, mono,
// 8000 Hz, 1067 bytes/s, 32-byte blocks, 1 bit/sample, revision 1, 240 samples per block.
std::array<uint8_t, kFormatRecordBytes> trueSpeechFormatRecord();

// The fact chunk's sample count, derived from the byte rate rather than the block count (players
// expect it so), in 64-bit arithmetic so long recordings do not overflow: 1067 bytes give 8000.
uint32_t sampleCountForDataLength(uint32_t dataBytes);

// The 90-byte header for `dataBytes` of TrueSpeech blocks with the given fact sample count.
std::array<uint8_t, kHeaderBytes> recordingFileHeader(uint32_t dataBytes, uint32_t sampleCount);

// Same, with the sample count derived from the data length.
std::array<uint8_t, kHeaderBytes> recordingFileHeader(uint32_t dataBytes);

} // namespace recordingfile
