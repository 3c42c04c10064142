/*
 * Tests the sample codings used with voice modems and the choice among those a modem offers.
 * Encoder and decoder objects work on a stream, keeping partial bytes and predictor state between
 * calls and appending to the caller's buffer. The offer tests go from raw reply lines through
 * ParseVsmOffers, which drops what cannot be used, to RankOffers, which puts the preferred coding
 * first.
 */
#include "telephony/modem/VoiceCoding.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(VoiceCoding, G711KnownPairs)
{
    // A-law: 0xD5 is +8, 0x55 is -8; mu-law: 0xFF and 0x7F are the two zeros,
    // 0x80 and 0x00 the extremes.
    EXPECT_EQ(ALawToLinear(0xD5), 8);
    // A-law has no zero code: its smallest values are 8 and -8. In both laws a set top bit marks
    // the positive side.
    EXPECT_EQ(ALawToLinear(0x55), -8);
    EXPECT_EQ(ALawToLinear(0xAA), 32256);
    EXPECT_EQ(ALawToLinear(0x2A), -32256);
    EXPECT_EQ(MuLawToLinear(0xFF), 0);
    EXPECT_EQ(MuLawToLinear(0x7F), 0);
    EXPECT_EQ(MuLawToLinear(0x80), 32124);
    EXPECT_EQ(MuLawToLinear(0x00), -32124);
    EXPECT_EQ(LinearToALaw(8), 0xD5);
    EXPECT_EQ(LinearToALaw(-8), 0x55);
    EXPECT_EQ(LinearToMuLaw(0), 0xFF);
    // Every code survives decode then encode.
    for (int c = 0; c < 256; ++c) {
        // A-law codes stand for 256 different values, so the code itself must come back. For
        // mu-law only the decoded value can be compared.
        EXPECT_EQ(LinearToALaw(ALawToLinear(static_cast<std::uint8_t>(c))), c) << c;
        const std::uint8_t mu = LinearToMuLaw(MuLawToLinear(static_cast<std::uint8_t>(c)));
        // The two zeros of mu-law come back as one.
        EXPECT_EQ(MuLawToLinear(mu), MuLawToLinear(static_cast<std::uint8_t>(c))) << c;
    }
}

TEST(VoiceCoding, EveryFormatCarriesSpeechWithinItsPrecision)
{
    std::vector<std::int16_t> tone(800);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 440 * double(i) / 8000));
    const struct {
        VoiceCoding coding;
        int bytes; // for the 800 samples
        // Root of error energy over signal energy, so 0.03 allows an RMS error of three percent of
        // the tone. Linear16 must be exact.
        double maxRelativeError;
    } table[] = {
        {VoiceCoding::Linear16, 1600, 0.0},      {VoiceCoding::Linear8Unsigned, 800, 0.03},
        {VoiceCoding::Linear8Signed, 800, 0.03}, {VoiceCoding::MuLaw, 800, 0.03},
        {VoiceCoding::ALaw, 800, 0.03},          {VoiceCoding::ImaAdpcm, 400, 0.10},
    };
    for (const auto& row : table) {
        VoiceEncoder enc(row.coding);
        QByteArray bytes;
        // In two pieces of odd length: state carries across calls.
        enc.encode(tone.data(), 333, bytes);
        // 333 samples leave the 4-bit coding in the middle of a byte, which this call has to
        // complete; 467 samples remain.
        enc.encode(tone.data() + 333, tone.size() - 333, bytes);
        ASSERT_EQ(bytes.size(), row.bytes) << VoiceCodingName(row.coding);
        VoiceDecoder dec(row.coding);
        std::vector<std::int16_t> back;
        // 101 bytes end inside a 16-bit sample, so the decoder has to keep the odd byte for the
        // next call.
        dec.decode(bytes.constData(), 101, back);
        dec.decode(bytes.constData() + 101, bytes.size() - 101, back);
        ASSERT_EQ(back.size(), tone.size()) << VoiceCodingName(row.coding);
        double err = 0, energy = 0;
        // The first 100 samples are left out because ADPCM starts with a small step and needs time
        // to adapt to the tone.
        for (std::size_t i = 100; i < tone.size(); ++i) {
            err += std::pow(back[i] - tone[i], 2);
            energy += std::pow(tone[i], 2);
        }
        // The small addition absorbs floating-point rounding where the limit is zero.
        EXPECT_LE(std::sqrt(err / energy), row.maxRelativeError + 1e-9)
            << VoiceCodingName(row.coding);
    }
}

TEST(VoiceCoding, EightBitLinearSilenceAndSign)
{
    std::vector<std::int16_t> out;
    VoiceDecoder u(VoiceCoding::Linear8Unsigned);
    // Unsigned samples are centred on 0x80 and scaled by 256: 0x80 gives 0, 0x00 gives -32768 and
    // 0xff gives 127 * 256 = 32512. The explicit length is needed because the data contains a zero
    // byte.
    u.decode("\x80\x00\xff", 3, out);
    EXPECT_EQ(out, (std::vector<std::int16_t>{0, -32768, 32512}));
    out.clear();
    VoiceDecoder s16(VoiceCoding::Linear16);
    s16.decode("\x01\x80\xff", 3, out); // little-endian; the odd byte waits
    // The waiting ff becomes the low byte and 7f the high byte, giving 0x7fff = 32767.
    s16.decode("\x7f", 1, out);
    EXPECT_EQ(out, (std::vector<std::int16_t>{-32767, 32767}));
}

TEST(VoiceCoding, OffersFromTheModemsListsAndTheBestChosen)
{
    // A host-processed Conexant list (with the prefix some firmwares print),
    // a USR list and an HCF list that offers only 8-bit and ADPCM.
    const QList<QByteArray> usr = {
        "1,\"UNSIGNED PCM\",8,0,8000,0,0",   "128,\"8-BIT LINEAR\",8,0,(7200,8000),0,0",
        "129,\"ADPCM\",4,0,(7200,8000),0,0", "131,\"ULAW\",8,0,8000,0,0",
        "132,\"ALAW\",8,0,8000,0,0",         "133,\"LINEAR\",16,0,(7200-8000),0,0",
        "140,\"2 Bit ADPCM\",2,0,8000,0,0",
    };
    auto offers = ParseVsmOffers(usr);
    // Seven lines give six offers, since the 2-bit ADPCM has no matching coding. A rate of 8000 is
    // accepted as a single value, as a list member or as the end of a range.
    ASSERT_EQ(offers.size(), 6u);
    auto ranked = RankOffers(offers);
    ASSERT_FALSE(ranked.empty());
    EXPECT_EQ(ranked.front().id, 133);
    EXPECT_EQ(ranked.front().coding, VoiceCoding::Linear16);
    EXPECT_EQ(ranked[1].coding, VoiceCoding::MuLaw);
    EXPECT_EQ(ranked[2].coding, VoiceCoding::ALaw);
    // Ranking goes by coding, not by id or list order: 16-bit linear, mu-law, A-law, 8-bit linear,
    // then ADPCM.
    EXPECT_EQ(ranked.back().coding, VoiceCoding::ImaAdpcm);

    const QList<QByteArray> hcf = {
        "+VSM: 1,\"UNSIGNED PCM\",8,0,8000,0,0",
        "+VSM: 129,\"IMA ADPCM\",4,0,8000,0,0",
        "+VSM: 130,\"UNSIGNED PCM\",8,0,11025,0,0",
    };
    ranked = RankOffers(ParseVsmOffers(hcf));
    ASSERT_EQ(ranked.size(), 2u); // 130 is not at 8000
    EXPECT_EQ(ranked[0].id, 1);
    EXPECT_EQ(ranked[0].coding, VoiceCoding::Linear8Unsigned);
    EXPECT_EQ(ranked[1].coding, VoiceCoding::ImaAdpcm);

    // Free text, a plain result code and an unsupported codec are skipped without an error, so an
    // empty list is a normal outcome.
    EXPECT_TRUE(ParseVsmOffers({"garbage", "OK", "3,\"G.729A\",0,10,8000,0,0"}).empty());
    // Signed and unsigned differ only in the quoted name here, as the other fields are the same.
    const auto signed8 = ParseVsmOffers({"0,\"SIGNED PCM\",8,0,8000,0,0"});
    ASSERT_EQ(signed8.size(), 1u);
    EXPECT_EQ(signed8[0].coding, VoiceCoding::Linear8Signed);
}
