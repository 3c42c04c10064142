#include "audio/truespeech/TrueSpeechStream.h"

#include <algorithm>

namespace truespeech {

void TrueSpeechStream::encodePending(std::vector<uint8_t>& blocks)
{
    const size_t at = blocks.size();
    blocks.resize(at + kBytesPerFrame);
    m_encoder.encodeFrame(m_pending.data(), blocks.data() + at);
    std::copy(m_pending.begin() + kSamplesPerFrame, m_pending.end(), m_pending.begin());
    m_pendingCount -= kSamplesPerFrame;
}

int TrueSpeechStream::convert(const uint8_t* pcm, size_t byteCount, std::vector<uint8_t>& blocks)
{
    int emitted = 0;
    size_t offset = 0;
    auto push = [&](int16_t sample) {
        m_pending[size_t(m_pendingCount++)] = sample;
        if (m_pendingCount == TrueSpeechEncoder::kInputSamples) {
            encodePending(blocks);
            ++emitted;
        }
    };
    if (m_hasOddByte && byteCount > 0) {
        push(int16_t(uint16_t(m_oddByte) | uint16_t(pcm[0]) << 8));
        m_hasOddByte = false;
        offset = 1;
    }
    for (; offset + 1 < byteCount; offset += 2)
        push(int16_t(uint16_t(pcm[offset]) | uint16_t(pcm[offset + 1]) << 8));
    if (offset < byteCount) {
        m_oddByte = pcm[offset];
        m_hasOddByte = true;
    }
    return emitted;
}

int TrueSpeechStream::flush(std::vector<uint8_t>& blocks)
{
    int emitted = 0;
    // A half sample cannot be played; it is dropped with the padding.
    m_hasOddByte = false;
    for (int real = m_pendingCount; real > 0; real -= kSamplesPerFrame) {
        std::fill(m_pending.begin() + m_pendingCount, m_pending.end(), int16_t(0));
        m_pendingCount = TrueSpeechEncoder::kInputSamples;
        encodePending(blocks);
        ++emitted;
    }
    m_pendingCount = 0;
    m_encoder = TrueSpeechEncoder();
    return emitted;
}

} // namespace truespeech
