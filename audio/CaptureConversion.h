#pragma once

#include <cstdint>
#include <vector>

// The TrueSpeech conversion steps as capture and the writer drive them: one
// stream per line, opened when a capture starts, fed each returned capture
// buffer in order, closed when the recording file is written. Samples that do
// not fill a 240-sample block stay in the stream and lead the next buffer.
// Failures are reported by the implementation itself (its message boxes); the
// capture goes on whatever they return.
class CaptureConversion {
public:
    static constexpr std::uint32_t kOutputBlockBytes = 2000; // capture buffer / 10

    virtual ~CaptureConversion() = default;

    virtual void OpenTrueSpeechStream(int line) = 0;
    // `pcm` holds `byteCount` bytes of 8 kHz 16-bit mono PCM (an odd count is
    // allowed). `output` is resized to kOutputBlockBytes and receives the
    // TrueSpeech bytes; the result is how many of them are used, or a negative
    // code when the conversion failed.
    [[nodiscard]] virtual std::int32_t ConvertCaptureBuffer(int line, const char* pcm,
                                                            std::uint32_t byteCount,
                                                            std::vector<std::uint8_t>& output) = 0;
    virtual void CloseTrueSpeechStream(int line) = 0;
};
