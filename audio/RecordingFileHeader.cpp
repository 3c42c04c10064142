/*
 * Builds the bytes that stand before a recording's sound data, each field at a fixed offset. The
 * one-argument recordingFileHeader derives the sample count and hands it to the other, which
 * copies in the record from trueSpeechFormatRecord. The put helpers write the low byte first
 * whatever the machine's own order, and rely on the caller for an offset that fits the array.
 */
#include "audio/RecordingFileHeader.h"

#include <cstring>

namespace recordingfile {

namespace {

template <size_t N> void put16(std::array<uint8_t, N>& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

template <size_t N> void put32(std::array<uint8_t, N>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

template <size_t N> void putTag(std::array<uint8_t, N>& b, size_t at, const char* tag)
{
    std::memcpy(b.data() + at, tag, 4);
}

} // namespace

std::array<uint8_t, kFormatRecordBytes> trueSpeechFormatRecord()
{
    std::array<uint8_t, kFormatRecordBytes> f{};
    put16(f, 0, 0x0022);
    put16(f, 2, 1);
    put32(f, 4, 8000);
    put32(f, 8, kAverageBytesPerSecond);
    put16(f, 12, 32);
    put16(f, 14, 1);
    put16(f, 16, 32); // cbSize: the TrueSpeech extra bytes that follow
    put16(f, 18, 1);  // wRevision
    put16(f, 20, 240);
    return f; // 28 reserved bytes stay zero
}

uint32_t sampleCountForDataLength(uint32_t dataBytes)
{
    // A 32-bit product would wrap above 536870 bytes, about eight minutes of sound. The division
    // drops the fraction, so one 32-byte block gives 239, not 240.
    return uint32_t(uint64_t(dataBytes) * 8000 / kAverageBytesPerSecond);
}

std::array<uint8_t, kHeaderBytes> recordingFileHeader(uint32_t dataBytes, uint32_t sampleCount)
{
    std::array<uint8_t, kHeaderBytes> h{};
    putTag(h, 0, "RIFF");
    // RIFF counts what follows its own tag and size, so 1067 data bytes give 1149.
    put32(h, 4, dataBytes + kHeaderBytes - 8);
    putTag(h, 8, "WAVE");
    putTag(h, 12, "fmt ");
    put32(h, 16, kFormatRecordBytes);
    const auto format = trueSpeechFormatRecord();
    // The record fills bytes 20 to 69; a change of its size moves every offset below.
    std::memcpy(h.data() + 20, format.data(), format.size());
    putTag(h, 70, "fact");
    put32(h, 74, 4);
    put32(h, 78, sampleCount);
    putTag(h, 82, "data");
    put32(h, 86, dataBytes);
    return h;
}

std::array<uint8_t, kHeaderBytes> recordingFileHeader(uint32_t dataBytes)
{
    return recordingFileHeader(dataBytes, sampleCountForDataLength(dataBytes));
}

} // namespace recordingfile
