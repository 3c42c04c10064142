#pragma once

#include "base/LineTable.h"

#include <cstdint>

struct Core;

// The four small call operations the telephony code and the audio code share.
// Each acts on hCall of line n through core.telephony. Their results are not
// examined by the callers: a failure during a call is ignored, and an operation
// on a line without a call (hCall 0) fails quietly in the service. The result is
// returned anyway, and a line outside 0..3 or a core without a telephony service
// gives LINEERR_INVALPARAM / LINEERR_UNINITIALIZED without touching anything.
[[nodiscard]] std::int32_t AnswerCall(Core& core, int n);
[[nodiscard]] std::int32_t DropCall(Core& core, int n);
// Keypad tones of the call then arrive as LINE_MONITORDIGITS.
[[nodiscard]] std::int32_t StartDigitMonitor(Core& core, int n);
// The "*" tone, at the provider's default duration; LINE_GENERATE reports the end.
[[nodiscard]] std::int32_t SendStarTone(Core& core, int n);

// The low 16 bits of value as a signed 16-bit integer (0x8000..0xFFFF give
// -32768..-1): how a LINE_MONITORDIGITS key is read.
std::int16_t LowWordToInteger(std::uint32_t value);

inline bool IsLineIndex(int n)
{
    return n >= 0 && n < kLineCount;
}
