#pragma once

#include <array>
#include <cstdint>

namespace truespeech {

// The fields of one 32-byte frame, unpacked. Ranges are those of the bit widths; the decoder
// accepts every value, but an encoder must keep lags at most 145 and position codes below
// kFirstHalfCodes / kSecondHalfCodes (see TrueSpeechEncoder).
struct TrueSpeechFrame {
    std::array<uint8_t, 8> reflectionIndex{}; // [m-1] indexes codebook m
    bool interpolate = false;                 // subframes 0 and 1 mix old and new filters
    std::array<uint8_t, 2> lagBase{};         // coarse lag - 18 for subframes 0-1 and 2-3
    std::array<uint8_t, 4> lagCode{};         // 127: predictor off; else 25 * offset + pair
    std::array<uint16_t, 4> amplitudeCode{};  // 7 x 2 bits, first pulse in the top bits
    std::array<uint32_t, 4> positionCode{};   // 12 bits (3 of 0..29) then 15 bits (4 of 30..59)
    std::array<uint8_t, 4> gainIndex{};       // 0..15

    bool operator==(const TrueSpeechFrame&) const = default;
};

// Fields live in eight little-endian 32-bit words, read from bit 31 down; no field crosses a
// word, so both functions work word by word.
TrueSpeechFrame unpackFrame(const uint8_t* bytes);
void packFrame(const TrueSpeechFrame& frame, uint8_t* bytes);

} // namespace truespeech
