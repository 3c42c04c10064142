#pragma once

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <optional>
#include <vector>

// The sample formats a voice modem offers (AT+VSM=?) and their conversion to and
// from the line format of the program: 8 kHz, 16-bit, mono PCM.
enum class VoiceCoding {
    Linear16,        // signed, little-endian
    Linear8Unsigned, // 0x80 is silence
    Linear8Signed,
    MuLaw,
    ALaw,
    ImaAdpcm, // 4 bits a sample, low nibble first
};

const char* VoiceCodingName(VoiceCoding coding);

struct VoiceFormatOffer {
    int id = 0; // the method number for AT+VSM
    VoiceCoding coding = VoiceCoding::Linear8Unsigned;
    QByteArray name; // as the modem spells it
    bool offers8k = false;
};

// One offer per line of the modem's answer that names a method we can convert
// ("+VSM: " prefixes and rate lists of either form are taken); the rest is left out.
std::vector<VoiceFormatOffer> ParseVsmOffers(const QList<QByteArray>& lines);
// Offers at 8000 samples a second, best first: 16-bit linear, mu-law, A-law,
// 8-bit linear, IMA ADPCM. Wider samples keep more of the caller's voice.
std::vector<VoiceFormatOffer> RankOffers(const std::vector<VoiceFormatOffer>& offers);

// Stateful: a 16-bit sample or an ADPCM predictor may span two reads.
class VoiceDecoder {
public:
    explicit VoiceDecoder(VoiceCoding coding = VoiceCoding::Linear8Unsigned) : m_coding(coding) {}
    void decode(const char* data, qsizetype size, std::vector<std::int16_t>& out);
    VoiceCoding coding() const { return m_coding; }

private:
    VoiceCoding m_coding;
    bool m_haveLow = false;
    std::uint8_t m_low = 0;
    int m_predictor = 0;
    int m_index = 0;
};

class VoiceEncoder {
public:
    explicit VoiceEncoder(VoiceCoding coding = VoiceCoding::Linear8Unsigned) : m_coding(coding) {}
    // An odd ADPCM sample waits for its partner in the next call.
    void encode(const std::int16_t* samples, std::size_t count, QByteArray& out);
    // Bytes one second of audio takes.
    static int BytesPerSecond(VoiceCoding coding);

private:
    VoiceCoding m_coding;
    int m_predictor = 0;
    int m_index = 0;
    bool m_haveNibble = false;
    std::uint8_t m_nibble = 0;
};

std::int16_t MuLawToLinear(std::uint8_t code);
std::uint8_t LinearToMuLaw(std::int16_t sample);
std::int16_t ALawToLinear(std::uint8_t code);
std::uint8_t LinearToALaw(std::int16_t sample);
