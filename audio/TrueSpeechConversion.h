#pragma once

#include "audio/truespeech/TrueSpeechStream.h"
#include "base/LineTable.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The TrueSpeech conversion steps of the recording pipeline: find the codec "driver" once, then
// per line open a PCM-to-TrueSpeech stream, convert each capture buffer through it and close it
// when the recording file is written. The codec is our own encoder; the steps keep the messages
// and result codes users and logs know. Every failure shows a message box and the caller goes on.
namespace truespeechconversion {

// Result codes as the platform's compression manager reported them.
inline constexpr int32_t kInvalidHandle = 5;  // no such driver, stream or handle
inline constexpr int32_t kNotPossible = 512;  // no driver can do the conversion
inline constexpr int32_t kConvertFailed = -1; // ConvertCaptureBuffer without an open stream

// Short names of the codec drivers on offer, in enumeration order.
QStringList DriverShortNames();

// Enumeration callback: true to go on, false once `driverId` (1-based) names a TrueSpeech driver,
// which it then stores as the chosen one.
bool DriverEnumCallback(int driverId, const QStringList& shortNames);

// Finds the first driver whose short name contains "TrueSpeech" in any case and remembers its id
// (0 when none). Called once at start-up.
void FindTrueSpeechDriver();
void FindTrueSpeechDriver(const QStringList& shortNames);
int TrueSpeechDriverId();

} // namespace truespeechconversion

// Per-line streams. Lines are 0..3.
class TrueSpeechConversion {
public:
    static constexpr int kLines = kLineCount;
    static constexpr uint32_t kOutputBlockBytes = 2000; // capture buffer / 10

    void OpenTrueSpeechStream(int line);
    // Converts `byteCount` bytes of 8 kHz 16-bit mono PCM (odd counts allowed). `output` is
    // resized to kOutputBlockBytes (more if the buffer was larger than a capture buffer),
    // zero-filled, and receives whole 32-byte blocks; returns how many bytes are used, or
    // kConvertFailed after showing "ACM Convert Failed".
    int32_t ConvertCaptureBuffer(int line, const char* pcm, uint32_t byteCount,
                                 std::vector<uint8_t>& output);
    void CloseTrueSpeechStream(int line);

    bool isStreamOpen(int line) const;

private:
    struct LineState {
        int acmDriver = 0; // the driver id it was opened with; 0 when not open
        std::unique_ptr<truespeech::TrueSpeechStream> acmStream;
        std::vector<uint8_t> scratch;
    };
    std::array<LineState, kLines> m_lines;
};
