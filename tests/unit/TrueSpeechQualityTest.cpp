#include "audio/SpeechQuality.h"
#include "audio/truespeech/FfmpegTrueSpeechDecoder.h"
#include "audio/truespeech/TrueSpeechStream.h"
#include "tests/unit/TrueSpeechTestSpeech.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Speech through our encoder and FFmpeg's decoder, against the input. The floors sit a little
// under what the encoder measures (SNR 14.4, segmental SNR 13.2, LSD 6.19 dB) and above what
// FFmpeg's G.723.1 and GSM 06.10 encoders reach on the same corpus, in SNR and segmental SNR.
TEST(TrueSpeechQualityTest, SpeechCorpusMeetsTheQualityFloors)
{
    std::string error;
    const std::vector<int16_t> speech = truespeechtest::loadCorpus(error);
    ASSERT_FALSE(speech.empty()) << error;

    truespeech::TrueSpeechStream stream;
    std::vector<uint8_t> bytes;
    stream.convert(reinterpret_cast<const uint8_t*>(speech.data()), speech.size() * 2, bytes);
    stream.flush(bytes);
    truespeech::FfmpegTrueSpeechDecoder judge;
    std::vector<int16_t> decoded;
    ASSERT_TRUE(judge.decode(bytes.data(), bytes.size(), decoded));

    EXPECT_EQ(speechquality::findAlignment(speech, decoded, 200), 0);
    const auto figures = speechquality::measure(speech, decoded, 0);
    EXPECT_GE(figures.snrDb, 14.0);
    EXPECT_GE(figures.segmentalSnrDb, 13.1);
    EXPECT_LE(figures.logSpectralDistanceDb, 6.6);
}

} // namespace
