/*
 * Adapts TrueSpeechConversion to the CaptureConversion interface by passing each call on
 * unchanged. The per-line streams live in the one member, so a line must be opened, converted and
 * closed through the same object.
 */
#pragma once

#include "audio/CaptureConversion.h"
#include "audio/TrueSpeechConversion.h"

// The capture's conversion steps on our TrueSpeech encoder streams.
class TrueSpeechCaptureConversion final : public CaptureConversion {
public:
    void OpenTrueSpeechStream(int line) override { m_streams.OpenTrueSpeechStream(line); }
    std::int32_t ConvertCaptureBuffer(int line, const char* pcm, std::uint32_t byteCount,
                                      std::vector<std::uint8_t>& output) override
    {
        return m_streams.ConvertCaptureBuffer(line, pcm, byteCount, output);
    }
    void CloseTrueSpeechStream(int line) override { m_streams.CloseTrueSpeechStream(line); }

private:
    TrueSpeechConversion m_streams;
};
