#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace truespeech {

// FFmpeg's own TrueSpeech decoder behind a small interface. It is the independent judge of what
// our encoder writes (tests, benchmark) and keeps its state across calls like a player does.
class FfmpegTrueSpeechDecoder {
public:
    FfmpegTrueSpeechDecoder();
    ~FfmpegTrueSpeechDecoder();
    FfmpegTrueSpeechDecoder(const FfmpegTrueSpeechDecoder&) = delete;
    FfmpegTrueSpeechDecoder& operator=(const FfmpegTrueSpeechDecoder&) = delete;

    // False when libavcodec has no TrueSpeech decoder or it failed to open.
    bool isOpen() const;

    // Decodes whole 32-byte blocks; a trailing partial block is ignored, as players do.
    // Returns false on a decoder error.
    [[nodiscard]] bool decode(const uint8_t* bytes, size_t byteCount,
                              std::vector<int16_t>& samples);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace truespeech
