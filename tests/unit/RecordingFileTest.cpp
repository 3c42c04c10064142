/*
 * Checks the recording file format from three sides: the 90 header bytes, the copying of a capture
 * behind them, and the file names that carry kind, start time, caller number and copy number. The
 * header tests work in memory, while the capture tests write into the fixture's folders and read
 * the saved file back.
 */
#include "audio/RecordingName.h"
#include "tests/unit/RecordingTestFixture.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace {

TEST(RecordingHeader, IsByteForByteTheTrueSpeechLayout)
{
    const QByteArray expected = QByteArray::fromHex(
        "52494646"
        "92130000"
        "57415645" // RIFF, 4928 + 82, WAVE
        "666d7420"
        "32000000" // "fmt ", 50
        "2200"
        "0100"
        "401f0000"
        "2b040000" // TrueSpeech, mono, 8000, 1067
        "2000"
        "0100"
        "2000"
        "0100"
        "f000" // align 32, 1 bit, cbSize 32, rev 1, 240
        "00000000000000000000000000000000000000000000000000000000" // 28 reserved
        "66616374"
        "04000000"
        "54900000" // fact, 4, 36948 samples
        "64617461"
        "40130000"); // data, 4928
    EXPECT_EQ(MakeRecordingHeader(4928).toHex().toStdString(), expected.toHex().toStdString());
    EXPECT_EQ(MakeRecordingHeader(0).size(), kRecordingHeaderBytes);
}

struct CountCase {
    std::uint32_t dataLength;
    std::uint32_t samples;
};

class SampleCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(SampleCount, FromTheAverageByteRateInWideArithmetic)
{
    EXPECT_EQ(RecordingSampleCount(GetParam().dataLength), GetParam().samples);
    const QByteArray h = MakeRecordingHeader(GetParam().dataLength);
    // Offset 78 is the sample count in the fact chunk: 12 bytes of RIFF head, 8 + 50 of fmt, then
    // 8 for the fact id and size.
    EXPECT_EQ(qFromLittleEndian<std::uint32_t>(h.constData() + 78), GetParam().samples);
}

// The count is dataLength x 8000 / 1067, rounded down: 32 bytes give 256000 / 1067 = 239.9, so
// 239. The last case has a product of 4e12, which needs 64 bits although the result still fits the
// 32-bit field.
INSTANTIATE_TEST_SUITE_P(Lengths, SampleCount,
                         ::testing::Values(CountCase{1067, 8000}, CountCase{32, 239},
                                           CountCase{0, 0},
                                           // 5 minutes: 320100 x 8000 no longer fits in 31 bits.
                                           CountCase{320100, 2400000}, CountCase{268448, 2012731},
                                           CountCase{500000000u, 3748828491u}));

struct LengthCase {
    int captureBytes;
    bool written;
};

class CaptureLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(CaptureLength, ThresholdAndExactCopy)
{
    RecordingFixture f;
    QByteArray capture(GetParam().captureBytes, '\0');
    // i * 7 alone repeats after 256 bytes; adding i / 256 shifts the next run by one (byte 0 is 0,
    // byte 256 is 1), so a piece copied to the wrong place shows.
    for (int i = 0; i < capture.size(); ++i)
        capture[i] = static_cast<char>(i * 7 + i / 256);
    WriteAll(f.capturePath(0), capture);
    const RecordingFileResult r = WriteRecordingFromCapture(
        f.capturePath(0), f.core.lineTable.saveFolder, "M2001-09-06~10-00-00.wav", {});
    if (!GetParam().written) {
        EXPECT_EQ(r.status, RecordingFileResult::Status::TooShort);
        EXPECT_TRUE(f.savedFiles().isEmpty());
        return;
    }
    ASSERT_EQ(r.status, RecordingFileResult::Status::Written) << r.error.toStdString();
    const QByteArray file = ReadAll(f.savePath(r.name));
    EXPECT_EQ(file.left(90), MakeRecordingHeader(capture.size()));
    EXPECT_EQ(file.mid(90), capture);
    EXPECT_EQ(f.savedFiles(), QStringList{r.name}) << "no temporary file left behind";
}

// The limit lies between 153 blocks of 32 bytes (4896) and 154 (4928). 5119 is no multiple of 32
// and is still copied to the last byte.
INSTANTIATE_TEST_SUITE_P(Lengths, CaptureLength,
                         ::testing::Values(LengthCase{0, false}, LengthCase{4896, false},
                                           LengthCase{4928, true}, LengthCase{5119, true},
                                           LengthCase{5120, true}, LengthCase{10240, true},
                                           LengthCase{5120 * 40, true}));

TEST(RecordingHeader, MissingCaptureFileWritesNothing)
{
    RecordingFixture f;
    const auto r = WriteRecordingFromCapture(f.capturePath(2), f.core.lineTable.saveFolder,
                                             "M2001-09-06~10-00-00.wav", {});
    // A capture that does not exist gives the same status as one that is too small, not an error
    // of its own.
    EXPECT_EQ(r.status, RecordingFileResult::Status::TooShort);
}

struct ParseCase {
    const char* name;
    bool valid;
    const char* number;
    int copy;
};

class NameParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(NameParse, ReadsKindTimeNumberAndCopy)
{
    const RecordingNameParts p = ParseRecordingName(GetParam().name);
    EXPECT_EQ(p.valid, GetParam().valid);
    // Number and copy are not compared for an invalid name, so those columns are mere fillers in
    // the invalid cases.
    if (!p.valid)
        return;
    EXPECT_EQ(p.start, QDateTime(QDate(2002, 1, 31), QTime(18, 7, 5)));
    EXPECT_EQ(p.number, GetParam().number);
    EXPECT_EQ(p.copy, GetParam().copy);
}

// A name without a bracket reads as copy 1, an empty number may still have a copy, and a line feed
// after .wav makes the name invalid.
INSTANTIATE_TEST_SUITE_P(
    Names, NameParse,
    ::testing::Values(ParseCase{"M2002-01-31~18-07-05~5551234.wav", true, "5551234", 1},
                      ParseCase{"M2002-01-31~18-07-05.wav", true, "", 1},
                      ParseCase{"A2002-01-31~18-07-05~5551234(2).wav", true, "5551234", 2},
                      ParseCase{"O2002-01-31~18-07-05~(3).wav", true, "", 3},
                      ParseCase{"X2002-01-31~18-07-05.wav", false, "", 1},
                      ParseCase{"M2002-13-31~18-07-05.wav", false, "", 1},
                      ParseCase{"M2002-01-31~18-07-05", false, "", 1},
                      ParseCase{"M2002-01-31~18-07-05~.wav\n", false, "", 1},
                      ParseCase{"M2002-01-31~18-07-05~555(2).wav\n", false, "", 1}));

TEST(RecordingName, CopiesKeepThePattern)
{
    EXPECT_EQ(RecordingNameCopy("M2002-01-31~18-07-05~555.wav", 2),
              "M2002-01-31~18-07-05~555(2).wav");
    // With no number a tilde is put in before the bracket, which gives the form ParseRecordingName
    // reads as an empty number with a copy.
    EXPECT_EQ(RecordingNameCopy("M2002-01-31~18-07-05.wav", 3), "M2002-01-31~18-07-05~(3).wav");
    EXPECT_EQ(RecordingNameCopy("M2002-01-31~18-07-05.wav", 1), "M2002-01-31~18-07-05.wav");
    // The leading tilde does not count towards the number's limit, hence the 1.
    EXPECT_EQ(SafeCallerSuffix("~" + QString(100, u'9')).size(), 1 + kMaxNumberChars);
    EXPECT_EQ(SafeCallerSuffix("5551234"), "~5551234");
}

} // namespace
