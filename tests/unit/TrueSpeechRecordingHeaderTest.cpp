/*
 * Compares the recording header with hand-computed bytes and checks the sample count derived from
 * the data length. Only three 32-bit fields depend on that length: the RIFF size, the fact sample
 * count and the data size. The format record is checked against the header as well, so the two
 * cannot drift apart.
 */
#include "audio/RecordingFileHeader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace recordingfile;

namespace {

// Assembles the value byte by byte, so the result does not depend on the host's byte order.
uint32_t read32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

TEST(TrueSpeechRecordingHeaderTest, WritesTheNinetyBytesFieldByField)
{
    const auto h = recordingFileHeader(4928);
    const uint8_t expected[90] = {
        'R', 'I', 'F', 'F',  0x92, 0x13, 0,  0,   'W', 'A',  'V',  'E',  'f',  'm',  't',
        ' ', 50,  0,   0,    0,    0x22, 0,  1,   0,   0x40, 0x1F, 0,    0,    0x2B, 0x04,
        0,   0,   32,  0,    1,    0,    32, 0,   1,   0,    0xF0, 0,    0,    0,    0,
        0,   0,   0,   0,    0,    0,    0,  0,   0,   0,    0,    0,    0,    0,    0,
        0,   0,   0,   0,    0,    0,    0,  0,   0,   0,    'f',  'a',  'c',  't',  4,
        0,   0,   0,   0x54, 0x90, 0,    0,  'd', 'a', 't',  'a',  0x40, 0x13, 0,    0};
    // 4928 + 82 = 5010; 4928 * 8000 / 1067 = 36948
    EXPECT_EQ(read32(h.data() + 4), 5010u);
    // The 50-byte format body ends at offset 70, and eight bytes of fact id and size follow, which
    // puts the count at 78.
    EXPECT_EQ(read32(h.data() + 78), 36948u);
    EXPECT_EQ(read32(h.data() + 86), 4928u);
    EXPECT_EQ(std::memcmp(h.data(), expected, sizeof expected), 0);
}

TEST(TrueSpeechRecordingHeaderTest, SampleCountFollowsTheByteRate)
{
    EXPECT_EQ(sampleCountForDataLength(1067), 8000u);
    // 32 * 8000 / 1067 is 239.9 and is cut to 239, although a block decodes to 240 samples.
    EXPECT_EQ(sampleCountForDataLength(32), 239u);
    EXPECT_EQ(sampleCountForDataLength(0), 0u);
    // Beyond 31 bits in the product: over four minutes of speech.
    EXPECT_EQ(sampleCountForDataLength(1067u * 300), 2400000u);
    // Here the quotient itself exceeds 32 bits, and the cast keeps its low 32 bits.
    EXPECT_EQ(sampleCountForDataLength(4000000000u), uint32_t(4000000000ull * 8000 / 1067));
}

TEST(TrueSpeechRecordingHeaderTest, FormatRecordIsTheFmtChunkBody)
{
    const auto f = trueSpeechFormatRecord();
    const auto h = recordingFileHeader(0);
    // Offset 20 is just behind the RIFF header and the fmt id and size.
    EXPECT_EQ(std::memcmp(h.data() + 20, f.data(), f.size()), 0);
}

} // namespace
