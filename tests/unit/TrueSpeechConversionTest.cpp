/*
 * Drives the driver lookup and TrueSpeechConversion from open through convert to close, and
 * compares return codes, output size and message texts. The lookup result lives outside the
 * conversion object, so a test runs FindTrueSpeechDriver before it opens a stream. The fixture
 * catches messages in a list, which lets a test demand silence or an exact sequence of errors.
 */
#include "audio/TrueSpeechConversion.h"
#include "base/MessageBox.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class TrueSpeechConversionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The presenter captures this fixture, so TearDown has to replace it before the fixture is
        // destroyed.
        SetMessagePresenter([this](const MessageRequest& r) { shown.push_back(r.text); });
    }
    void TearDown() override
    {
        SetMessagePresenter({});
        // Puts back the default lookup result, since a test may leave the id at 0, which makes
        // opening fail.
        truespeechconversion::FindTrueSpeechDriver();
    }

    QStringList shown;
};

TEST_F(TrueSpeechConversionTest, FindsTheDriverByShortNameInAnyCase)
{
    using truespeechconversion::FindTrueSpeechDriver;
    using truespeechconversion::TrueSpeechDriverId;
    // The id is the 1-based position of the first name containing "truespeech" in any case, and 0
    // means no match.
    const struct {
        QStringList names;
        int expected;
    } cases[] = {
        {{"MS-ADPCM", "DSP Group TrueSpeech(TM)"}, 2},
        {{"truespeech"}, 1},
        {{"xTrUeSpEeChx", "TrueSpeech"}, 1}, // the first match wins
        {{"GSM 6.10", "True Speech"}, 0},
        {{}, 0},
    };
    for (const auto& c : cases) {
        FindTrueSpeechDriver(c.names);
        EXPECT_EQ(TrueSpeechDriverId(), c.expected) << c.names.join(',').toStdString();
    }
    FindTrueSpeechDriver();
    EXPECT_EQ(TrueSpeechDriverId(), 1);
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(TrueSpeechConversionTest, ConvertsCaptureBuffersWithCarryOver)
{
    truespeechconversion::FindTrueSpeechDriver();
    TrueSpeechConversion conversion;
    conversion.OpenTrueSpeechStream(2);
    std::vector<char> pcm(20000, 0);
    // Only high bytes are set: 25 samples of 0x1000 (4096), then 25 of 0xF000 (-4096).
    for (size_t i = 0; i < pcm.size(); i += 2)
        pcm[i + 1] = char((i / 2) % 50 < 25 ? 0x10 : 0xF0);
    std::vector<uint8_t> output;
    const int32_t first = conversion.ConvertCaptureBuffer(2, pcm.data(), 20000, output);
    EXPECT_EQ(output.size(), TrueSpeechConversion::kOutputBlockBytes);
    const int32_t second = conversion.ConvertCaptureBuffer(2, pcm.data(), 20000, output);
    // Two buffers hold 20000 samples; 83 frames of 240 use 19920, and 80 wait.
    EXPECT_EQ((first + second) / 32, 83);
    EXPECT_EQ(first % 32, 0);
    EXPECT_EQ(conversion.ConvertCaptureBuffer(2, pcm.data(), 0, output), 0);
    EXPECT_EQ(conversion.ConvertCaptureBuffer(2, pcm.data(), 3, output), 0);
    conversion.CloseTrueSpeechStream(2);
    EXPECT_FALSE(conversion.isStreamOpen(2));
    EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
}

TEST_F(TrueSpeechConversionTest, ReportsEachFailureWithItsText)
{
    // No name matches, so the id is 0 and the calls below fail.
    truespeechconversion::FindTrueSpeechDriver(QStringList{"GSM 6.10"});
    TrueSpeechConversion conversion;
    conversion.OpenTrueSpeechStream(0);
    std::vector<uint8_t> output;
    EXPECT_LT(conversion.ConvertCaptureBuffer(0, "ab", 2, output), 0);
    conversion.CloseTrueSpeechStream(0);
    const QStringList expected = {
        "TrueSpeech Driver Open  Error: 5",
        "Stream Open Error: 512",
        "ACM Convert Failed",
        "Stram Close Error: 5",
        "Driver Close Error: 5",
    };
    EXPECT_EQ(shown, expected);
}

} // namespace
