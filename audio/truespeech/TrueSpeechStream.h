#pragma once

#include "audio/truespeech/TrueSpeechEncoder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace truespeech {

// PCM to TrueSpeech conversion as a stream: 8 kHz 16-bit little-endian mono bytes in, whole
// 32-byte blocks of 240 samples out. Input that does not fill a block (and the encoder's
// lookahead) stays in the stream and leads the next call, so buffers can be cut anywhere, even
// inside a sample, without losing audio: two buffers of 10000 samples give 83 blocks.
class TrueSpeechStream {
public:
    // Encodes every block the input completes and appends it to `blocks`; returns how many
    // blocks were appended. `pcm` may be null when byteCount is 0; an odd last byte is kept
    // until its partner arrives.
    int convert(const uint8_t* pcm, size_t byteCount, std::vector<uint8_t>& blocks);

    // Encodes what is still pending, padded with silence, so the end of a recording is heard;
    // afterwards the stream starts over from silence. Returns the blocks appended.
    int flush(std::vector<uint8_t>& blocks);

    // Samples received but not yet inside an emitted block.
    int pendingSamples() const { return m_pendingCount; }

private:
    void encodePending(std::vector<uint8_t>& blocks);

    TrueSpeechEncoder m_encoder;
    std::array<int16_t, TrueSpeechEncoder::kInputSamples> m_pending{};
    int m_pendingCount = 0;
    bool m_hasOddByte = false;
    uint8_t m_oddByte = 0;
};

} // namespace truespeech
