/*
 * Translates between the 32 bytes of a frame and the separate fields of TrueSpeechFrame, keeping
 * no state between calls; both directions share the reflection tables but spell out every other
 * bit position on their own, so a layout change must be made in both.
 */
#include "audio/truespeech/TrueSpeechFrame.h"

namespace truespeech {

namespace {

uint32_t loadWord(const uint8_t* p)
{
    // Widening before the shift matters: a byte promoted to int and shifted by 24 could run into
    // the sign bit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void storeWord(uint32_t w, uint8_t* p)
{
    p[0] = uint8_t(w);
    p[1] = uint8_t(w >> 8);
    p[2] = uint8_t(w >> 16);
    p[3] = uint8_t(w >> 24);
}

uint32_t field(uint32_t word, int lowBit, int width)
{
    // The width must stay below 32 for the shift to be defined; the widest field read here has 27
    // bits.
    return (word >> lowBit) & ((1u << width) - 1);
}

// Low bit and width of reflection index m-1 inside word 0.
constexpr int kReflectionLowBit[8] = {1, 6, 11, 15, 19, 23, 26, 29};
// The widths add up to 31, which leaves bit 0 of the word for the interpolation flag.
constexpr int kReflectionWidth[8] = {5, 5, 4, 4, 4, 3, 3, 3};

} // namespace

TrueSpeechFrame unpackFrame(const uint8_t* bytes)
{
    uint32_t w[8];
    for (int k = 0; k < 8; ++k)
        w[k] = loadWord(bytes + 4 * k);

    TrueSpeechFrame f;
    for (int m = 0; m < 8; ++m)
        f.reflectionIndex[m] = uint8_t(field(w[0], kReflectionLowBit[m], kReflectionWidth[m]));
    f.interpolate = (w[0] & 1) != 0;

    // The high nibble sits together in word 1, while the low four bits are spread over the top
    // bits of words 4 to 7: 0xA5 gives 10 in word 1 and sets bit 31 of words 4 and 6.
    uint32_t base0 = field(w[1], 28, 4) << 4;
    for (int q = 0; q < 4; ++q)
        base0 |= (w[4 + q] >> 31) << q;
    f.lagBase[0] = uint8_t(base0);
    f.lagBase[1] = uint8_t(field(w[2], 28, 4) | field(w[3], 28, 4) << 4);

    for (int q = 0; q < 4; ++q)
        f.lagCode[q] = uint8_t(field(w[1], 7 * q, 7));
    f.amplitudeCode[0] = uint16_t(field(w[2], 0, 14));
    f.amplitudeCode[1] = uint16_t(field(w[2], 14, 14));
    f.amplitudeCode[2] = uint16_t(field(w[3], 0, 14));
    f.amplitudeCode[3] = uint16_t(field(w[3], 14, 14));
    for (int q = 0; q < 4; ++q) {
        f.positionCode[q] = field(w[4 + q], 4, 27);
        f.gainIndex[q] = uint8_t(field(w[4 + q], 0, 4));
    }
    return f;
}

void packFrame(const TrueSpeechFrame& f, uint8_t* bytes)
{
    uint32_t w[8] = {};
    for (int m = 0; m < 8; ++m) {
        // An oversized index is cut to its width instead of spilling into its neighbour: 9 in a
        // 3-bit field is stored as 1.
        const uint32_t mask = (1u << kReflectionWidth[m]) - 1;
        w[0] |= (f.reflectionIndex[m] & mask) << kReflectionLowBit[m];
    }
    w[0] |= f.interpolate ? 1u : 0u;

    w[1] = uint32_t(f.lagBase[0] >> 4) << 28;
    for (int q = 0; q < 4; ++q)
        w[1] |= uint32_t(f.lagCode[q] & 0x7F) << (7 * q);
    w[2] = uint32_t(f.lagBase[1] & 0x0F) << 28 | uint32_t(f.amplitudeCode[1] & 0x3FFF) << 14 |
           uint32_t(f.amplitudeCode[0] & 0x3FFF);
    w[3] = uint32_t(f.lagBase[1] >> 4) << 28 | uint32_t(f.amplitudeCode[3] & 0x3FFF) << 14 |
           uint32_t(f.amplitudeCode[2] & 0x3FFF);
    for (int q = 0; q < 4; ++q) {
        // The 27-bit mask ends the position code at bit 30, so it cannot overwrite the lag bit
        // above it.
        w[4 + q] = uint32_t((f.lagBase[0] >> q) & 1) << 31 | (f.positionCode[q] & 0x7FFFFFF) << 4 |
                   uint32_t(f.gainIndex[q] & 0x0F);
    }
    for (int k = 0; k < 8; ++k)
        storeWord(w[k], bytes + 4 * k);
}

} // namespace truespeech
