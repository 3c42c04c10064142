#include "tests/support/DevCapsTelephony.h"

namespace {
constexpr std::int32_t kRefused = tapi::LINEERR_OPERATIONUNAVAIL;
}

std::int32_t DevCapsTelephony::lineInitialize(LineCallbackFn, const QString&,
                                              std::uint32_t& hLineApp, std::uint32_t& deviceCount)
{
    hLineApp = 1;
    deviceCount = static_cast<std::uint32_t>(devices.size());
    return 0;
}

std::int32_t DevCapsTelephony::lineNegotiateAPIVersion(std::uint32_t, std::uint32_t, std::uint32_t,
                                                       std::uint32_t high,
                                                       std::uint32_t& apiVersion)
{
    apiVersion = high;
    return 0;
}

std::int32_t DevCapsTelephony::lineGetDevCaps(std::uint32_t hLineApp, std::uint32_t device,
                                              std::uint32_t apiVersion, LineDevCaps& caps)
{
    devCapsCalls.push_back({hLineApp, device, apiVersion});
    if (device >= devices.size())
        return tapi::LINEERR_BADDEVICEID;
    const Device& d = devices[device];
    if (d.result != 0)
        return d.result;
    caps.lineName = d.lineName;
    caps.mediaModes = d.mediaModes;
    return 0;
}

std::int32_t DevCapsTelephony::lineOpen(std::uint32_t, std::uint32_t, std::uint32_t&, std::uint32_t,
                                        std::uint32_t, std::uint32_t, std::uint32_t)
{
    return kRefused;
}
std::int32_t DevCapsTelephony::lineSetStatusMessages(std::uint32_t, std::uint32_t, std::uint32_t)
{
    return kRefused;
}
std::int32_t DevCapsTelephony::lineGetCallInfo(std::uint32_t, LineCallInfo&)
{
    return kRefused;
}
std::int32_t DevCapsTelephony::lineGetID(std::uint32_t, std::uint32_t, std::uint32_t,
                                         const QString&, std::int32_t&)
{
    return kRefused;
}
std::int32_t DevCapsTelephony::lineAnswer(std::uint32_t)
{
    return kRefused;
}
std::int32_t DevCapsTelephony::lineDrop(std::uint32_t)
{
    return kRefused;
}
std::int32_t DevCapsTelephony::lineMakeCall(std::uint32_t, std::uint32_t&, const QString&,
                                            std::uint32_t)
{
    return kRefused;
}
std::int32_t DevCapsTelephony::lineMonitorDigits(std::uint32_t, std::uint32_t)
{
    return kRefused;
}
std::int32_t DevCapsTelephony::lineGenerateDigits(std::uint32_t, std::uint32_t, const QString&,
                                                  std::uint32_t)
{
    return kRefused;
}
std::int32_t DevCapsTelephony::lineDeallocateCall(std::uint32_t)
{
    return kRefused;
}
std::int32_t DevCapsTelephony::lineClose(std::uint32_t)
{
    return kRefused;
}
std::int32_t DevCapsTelephony::lineShutdown(std::uint32_t)
{
    return kRefused;
}
