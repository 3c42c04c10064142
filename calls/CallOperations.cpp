#include "calls/CallOperations.h"

#include "base/Core.h"
#include "base/TelephonyService.h"

namespace {

// Operations through a service that has not been installed, or on a line index
// that does not exist, end here instead of reaching into the table.
std::int32_t Refusal(const Core& core, int n)
{
    if (!IsLineIndex(n))
        return tapi::LINEERR_INVALPARAM;
    if (!core.telephony)
        return tapi::LINEERR_UNINITIALIZED;
    return 0;
}

} // namespace

std::int32_t AnswerCall(Core& core, int n)
{
    if (const std::int32_t r = Refusal(core, n))
        return r;
    return core.telephony->lineAnswer(core.lineTable.line[n].hCall);
}

std::int32_t DropCall(Core& core, int n)
{
    if (const std::int32_t r = Refusal(core, n))
        return r;
    return core.telephony->lineDrop(core.lineTable.line[n].hCall);
}

std::int32_t StartDigitMonitor(Core& core, int n)
{
    if (const std::int32_t r = Refusal(core, n))
        return r;
    return core.telephony->lineMonitorDigits(core.lineTable.line[n].hCall,
                                             tapi::LINEDIGITMODE_DTMF);
}

std::int32_t SendStarTone(Core& core, int n)
{
    if (const std::int32_t r = Refusal(core, n))
        return r;
    return core.telephony->lineGenerateDigits(core.lineTable.line[n].hCall,
                                              tapi::LINEDIGITMODE_DTMF, QStringLiteral("*"), 0);
}

std::int16_t LowWordToInteger(std::uint32_t value)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFFu));
}
