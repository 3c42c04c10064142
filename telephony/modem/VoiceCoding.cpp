/*
 * Converts between 16-bit samples and the codings a voice modem may offer, and works out which of
 * its offers can be used. ParseVsmOffers() reads the modem's format list into offers, and
 * RankOffers() puts the usable ones in order of preference. VoiceDecoder and VoiceEncoder then
 * translate the stream; they keep half-finished samples and the ADPCM predictor between calls, so
 * each stream needs its own object and its data in order.
 */
#include "telephony/modem/VoiceCoding.h"

#include <algorithm>

namespace {

constexpr int kImaSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Indexed by the whole nibble; both halves are equal because the sign bit has no effect on the
// step. Small magnitudes (0 to 3) move one step down, large ones (4 to 7) two to eight steps up.
constexpr int kImaIndex[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// Adds up the parts of the step that the bits select, plus an eighth. From predictor 0 and index 0
// (step 7), nibble 7 gives 0 + 7 + 3 + 1 = 11, and the index moves to 8. The clamps keep the
// sample in 16 bits and the index inside the 89 steps.
std::int16_t ImaDecodeNibble(std::uint8_t nibble, int& predictor, int& index)
{
    const int step = kImaSteps[index];
    int diff = step >> 3;
    if (nibble & 4)
        diff += step;
    if (nibble & 2)
        diff += step >> 1;
    if (nibble & 1)
        diff += step >> 2;
    predictor += (nibble & 8) ? -diff : diff;
    predictor = std::clamp(predictor, -32768, 32767);
    index = std::clamp(index + kImaIndex[nibble & 15], 0, 88);
    return static_cast<std::int16_t>(predictor);
}

// Picks the bits by successive subtraction. Sample 10 from predictor 0 and step 7: 10 >= 7 sets 4
// and leaves 3, 3 >= 3 sets 2 and leaves 0, so the nibble is 6. Decoding it gives exactly 10 and
// moves the index to 6.
std::uint8_t ImaEncodeSample(std::int16_t sample, int& predictor, int& index)
{
    const int step = kImaSteps[index];
    int diff = sample - predictor;
    std::uint8_t nibble = 0;
    if (diff < 0) {
        nibble = 8;
        diff = -diff;
    }
    if (diff >= step) {
        nibble |= 4;
        diff -= step;
    }
    if (diff >= step >> 1) {
        nibble |= 2;
        diff -= step >> 1;
    }
    if (diff >= step >> 2)
        nibble |= 1;
    // The encoder follows exactly what the decoder at the far side will compute.
    ImaDecodeNibble(nibble, predictor, index);
    return nibble;
}

// Higher is better. The two 8-bit linear forms tie, so the modem's own order decides between them.
int Rank(VoiceCoding c)
{
    switch (c) {
    case VoiceCoding::Linear16:
        return 5;
    case VoiceCoding::MuLaw:
        return 4;
    case VoiceCoding::ALaw:
        return 3;
    case VoiceCoding::Linear8Unsigned:
    case VoiceCoding::Linear8Signed:
        return 2;
    case VoiceCoding::ImaAdpcm:
        return 1;
    }
    return 0;
}

} // namespace

const char* VoiceCodingName(VoiceCoding coding)
{
    switch (coding) {
    case VoiceCoding::Linear16:
        return "16-bit linear";
    case VoiceCoding::Linear8Unsigned:
        return "8-bit linear";
    case VoiceCoding::Linear8Signed:
        return "8-bit signed linear";
    case VoiceCoding::MuLaw:
        return "mu-law";
    case VoiceCoding::ALaw:
        return "A-law";
    case VoiceCoding::ImaAdpcm:
        return "IMA ADPCM";
    }
    return "?";
}

// The code travels inverted, hence the first step. 0xFF becomes 0, whose magnitude 132 less the
// bias 132 is silence; 0x00 becomes 0xFF and gives -(252 * 128 - 132) = -32124.
std::int16_t MuLawToLinear(std::uint8_t code)
{
    code = static_cast<std::uint8_t>(~code);
    const int exponent = (code >> 4) & 7;
    const int mantissa = code & 15;
    const int magnitude = ((mantissa << 3) + 132) << exponent;
    return static_cast<std::int16_t>((code & 0x80) ? 132 - magnitude : magnitude - 132);
}

// Sample 1000 plus the bias is 1132; its top bit is 1024, so the exponent is 3 and the mantissa 1,
// and the inverted 0x31 is 0xCE. MuLawToLinear() turns that into 988.
std::uint8_t LinearToMuLaw(std::int16_t sample)
{
    int s = sample;
    std::uint8_t sign = 0;
    if (s < 0) {
        s = -s;
        sign = 0x80;
    }
    // Clipping at 32635 keeps the biased value within 32767, so bit 14 is the highest that can be
    // set. The bias also makes the value at least 132, so a top bit is found even for silence.
    s = std::min(s, 32635) + 132;
    int exponent = 7;
    for (int mask = 0x4000; (s & mask) == 0 && exponent > 0; mask >>= 1)
        --exponent;
    const int mantissa = (s >> (exponent + 3)) & 15;
    return static_cast<std::uint8_t>(~(sign | (exponent << 4) | mantissa));
}

// The 8 in both forms puts the result in the middle of its 16-wide step, before any shift. No code
// therefore decodes to 0: 0xD5 gives 8 and 0x55 gives -8.
std::int16_t ALawToLinear(std::uint8_t code)
{
    code ^= 0x55;
    const int seg = (code >> 4) & 7;
    const int mant = code & 15;
    int value = seg == 0 ? mant * 16 + 8 : (mant * 16 + 264) << (seg - 1);
    return static_cast<std::int16_t>((code & 0x80) ? value : -value);
}

// Sample 1000 falls in segment 2 with mantissa 15, so 0xAF is formed and sent as 0xFA, which
// decodes to 1008.
std::uint8_t LinearToALaw(std::int16_t sample)
{
    int s = sample;
    std::uint8_t sign = 0x80; // set means positive
    if (s < 0) {
        // The extra -1 maps -1 to 0 and -32768 to 32767, so the negative side fills the same steps
        // as the positive one and cannot overflow.
        s = -s - 1;
        sign = 0;
    }
    s = std::min(s, 32767);
    int seg = 0;
    if (s >= 256) {
        seg = 1;
        for (int v = s >> 8; v > 1 && seg < 7; v >>= 1)
            ++seg;
    }
    const int mant = seg == 0 ? (s >> 4) & 15 : (s >> (seg + 3)) & 15;
    return static_cast<std::uint8_t>((sign | (seg << 4) | mant) ^ 0x55);
}

// Reads one offer per line and passes over lines without a number, a quoted name or a coding known
// here. `+VSM: 5,"G.711",8,0,8000` gives id 5, 8 bits and, as the name does not say which law,
// A-law because of the id.
std::vector<VoiceFormatOffer> ParseVsmOffers(const QList<QByteArray>& lines)
{
    std::vector<VoiceFormatOffer> offers;
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (line.startsWith("+VSM:"))
            line = line.mid(5).trimmed();
        // id,"name",bits,timing,rates,...
        const qsizetype q1 = line.indexOf('"');
        const qsizetype q2 = q1 < 0 ? -1 : line.indexOf('"', q1 + 1);
        // A quote at position 0 leaves no room for the id, so that line is skipped like one
        // without quotes.
        if (q1 < 1 || q2 < 0)
            continue;
        bool ok = false;
        const int id = line.left(q1).trimmed().chopped(1).trimmed().toInt(&ok);
        if (!ok)
            continue;
        const QByteArray name = line.mid(q1 + 1, q2 - q1 - 1);
        // A missing or unreadable bit count becomes 0, which rules out the linear and ADPCM forms
        // but not the two laws, which are known by name.
        const QList<QByteArray> rest = line.mid(q2 + 1).split(',');
        // rest[0] is empty (the comma after the name), then bits, timing, rates.
        const int bits = rest.size() > 1 ? rest[1].trimmed().toInt() : 0;
        const QByteArray tail = line.mid(q2 + 1);
        const QByteArray upper = name.toUpper();
        VoiceFormatOffer offer;
        offer.id = id;
        offer.name = name;
        offer.offers8k = tail.contains("8000");
        // The name decides; ids 4 and 5 only help when it says just "711". "UNSIGNED" contains
        // "SIGNED", so the signed test must exclude it, and 8-bit linear without either word is
        // taken as unsigned.
        if (upper.contains("ULAW") || upper.contains("U-LAW") || upper.contains("MU-LAW") ||
            upper.contains("G.711U") || (id == 4 && upper.contains("711")))
            offer.coding = VoiceCoding::MuLaw;
        else if (upper.contains("ALAW") || upper.contains("A-LAW") || upper.contains("G.711A") ||
                 (id == 5 && upper.contains("711")))
            offer.coding = VoiceCoding::ALaw;
        else if (upper.contains("ADPCM") && bits == 4 && !upper.contains("2 BIT"))
            offer.coding = VoiceCoding::ImaAdpcm;
        else if ((upper.contains("PCM") || upper.contains("LINEAR")) && bits == 16 &&
                 !upper.contains("UNSIGNED"))
            offer.coding = VoiceCoding::Linear16;
        else if ((upper.contains("PCM") || upper.contains("LINEAR")) && bits == 8)
            offer.coding = (upper.contains("SIGNED") && !upper.contains("UNSIGNED"))
                               ? VoiceCoding::Linear8Signed
                               : VoiceCoding::Linear8Unsigned;
        else
            continue;
        offers.push_back(offer);
    }
    return offers;
}

// Offers not marked for 8000 are dropped, since the coders here do not change the sample rate. The
// result may be empty.
std::vector<VoiceFormatOffer> RankOffers(const std::vector<VoiceFormatOffer>& offers)
{
    std::vector<VoiceFormatOffer> ranked;
    for (const auto& o : offers)
        if (o.offers8k)
            ranked.push_back(o);
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return Rank(a.coding) > Rank(b.coding); });
    return ranked;
}

void VoiceDecoder::decode(const char* data, qsizetype size, std::vector<std::int16_t>& out)
{
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<std::uint8_t>(data[i]);
        switch (m_coding) {
        case VoiceCoding::Linear16:
            // The low byte comes first and may be the last of a read: 0x34 now and 0x12 in the
            // next call still make 0x1234.
            if (!m_haveLow) {
                m_low = b;
                m_haveLow = true;
            } else {
                out.push_back(static_cast<std::int16_t>(m_low | (b << 8)));
                m_haveLow = false;
            }
            break;
        case VoiceCoding::Linear8Unsigned:
            out.push_back(static_cast<std::int16_t>((b - 128) * 256));
            break;
        case VoiceCoding::Linear8Signed:
            // The cast to a signed byte must come before scaling: 0xFF is -1 and gives -256, not
            // 65280.
            out.push_back(static_cast<std::int16_t>(static_cast<std::int8_t>(b) * 256));
            break;
        case VoiceCoding::MuLaw:
            out.push_back(MuLawToLinear(b));
            break;
        case VoiceCoding::ALaw:
            out.push_back(ALawToLinear(b));
            break;
        case VoiceCoding::ImaAdpcm:
            // The low nibble is the earlier sample, matching how encode() packs them; swapped, the
            // predictor would follow the wrong path.
            out.push_back(ImaDecodeNibble(b & 15, m_predictor, m_index));
            out.push_back(ImaDecodeNibble(b >> 4, m_predictor, m_index));
            break;
        }
    }
}

// Appends to `out`. With ADPCM an odd count leaves one nibble waiting in the encoder until the
// next call brings its partner.
void VoiceEncoder::encode(const std::int16_t* samples, std::size_t count, QByteArray& out)
{
    for (std::size_t i = 0; i < count; ++i) {
        const std::int16_t s = samples[i];
        switch (m_coding) {
        case VoiceCoding::Linear16:
            out.append(static_cast<char>(s & 0xFF));
            out.append(static_cast<char>((s >> 8) & 0xFF));
            break;
        case VoiceCoding::Linear8Unsigned:
            // Moves the range up by half: -32768 becomes 0, 0 becomes 128 and 32767 becomes 255.
            out.append(static_cast<char>((s >> 8) + 128));
            break;
        case VoiceCoding::Linear8Signed:
            out.append(static_cast<char>(s >> 8));
            break;
        case VoiceCoding::MuLaw:
            out.append(static_cast<char>(LinearToMuLaw(s)));
            break;
        case VoiceCoding::ALaw:
            out.append(static_cast<char>(LinearToALaw(s)));
            break;
        case VoiceCoding::ImaAdpcm: {
            const std::uint8_t nibble = ImaEncodeSample(s, m_predictor, m_index);
            if (!m_haveNibble) {
                m_nibble = nibble;
                m_haveNibble = true;
            } else {
                out.append(static_cast<char>(m_nibble | (nibble << 4)));
                m_haveNibble = false;
            }
            break;
        }
        }
    }
}

// Rates for 8000 samples a second: two bytes each, half a byte for ADPCM, else one. Bytes added by
// doubling DLEs are not counted.
int VoiceEncoder::BytesPerSecond(VoiceCoding coding)
{
    switch (coding) {
    case VoiceCoding::Linear16:
        return 16000;
    case VoiceCoding::ImaAdpcm:
        return 4000;
    default:
        return 8000;
    }
}
