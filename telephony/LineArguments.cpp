#include "telephony/LineArguments.h"

#include "audio/DtmfTone.h"
#include "base/TelephonyService.h"

#include <algorithm>

namespace tapi {

namespace {

// LINECALLPRIVILEGE_OWNER: the application answers the calls, not only watches.
constexpr std::uint32_t kOwnerPrivilege = 0x4;
constexpr std::uint32_t kLongestToneMs = 10000;

} // namespace

std::int32_t CheckLineApp(std::uint32_t hLineApp, std::uint32_t initialisedApp)
{
    return initialisedApp == 0 || hLineApp != initialisedApp ? LINEERR_INVALAPPHANDLE : 0;
}

std::int32_t CheckLineDevice(std::uint32_t hLineApp, std::uint32_t initialisedApp,
                             std::uint32_t device, std::size_t deviceCount)
{
    if (std::int32_t r = CheckLineApp(hLineApp, initialisedApp))
        return r;
    return device >= deviceCount ? LINEERR_BADDEVICEID : 0;
}

std::int32_t NegotiateLineApiVersion(std::uint32_t lowVersion, std::uint32_t highVersion,
                                     std::uint32_t highestServed, std::uint32_t& apiVersion)
{
    if (lowVersion > highVersion || highestServed < lowVersion)
        return LINEERR_INCOMPATIBLEAPIVERSION;
    apiVersion = std::min(highVersion, highestServed);
    return 0;
}

std::int32_t CheckLineApiVersion(std::uint32_t apiVersion, std::uint32_t highestServed)
{
    return apiVersion < kLowestLineApiVersion || apiVersion > highestServed
               ? LINEERR_INCOMPATIBLEAPIVERSION
               : 0;
}

std::int32_t CheckOwnerMediaModes(std::uint32_t privileges, std::uint32_t mediaModes,
                                  std::uint32_t offered)
{
    if ((privileges & kOwnerPrivilege) && (mediaModes == 0 || (mediaModes & ~offered) != 0))
        return LINEERR_INVALMEDIAMODE;
    return 0;
}

std::int32_t CheckCallSelect(std::uint32_t select)
{
    return select != LINECALLSELECT_CALL && select != LINECALLSELECT_LINE ? LINEERR_INVALPARAM : 0;
}

std::int32_t UnknownSelectedHandle(std::uint32_t select)
{
    return select == LINECALLSELECT_CALL ? LINEERR_INVALCALLHANDLE : LINEERR_INVALLINEHANDLE;
}

std::int32_t CheckWaveDeviceClass(const QString& deviceClass)
{
    if (deviceClass.compare(QLatin1String("wave/in"), Qt::CaseInsensitive) != 0 &&
        deviceClass.compare(QLatin1String("wave/out"), Qt::CaseInsensitive) != 0)
        return LINEERR_INVALDEVICECLASS;
    return 0;
}

std::int32_t CheckDtmfDigits(std::uint32_t digitMode, const QString& digits)
{
    if (digitMode != LINEDIGITMODE_DTMF)
        return LINEERR_INVALPARAM;
    for (QChar key : digits)
        if (!IsDtmfKey(key.toUpper()))
            return LINEERR_INVALDIGITS;
    return 0;
}

int GeneratedToneMs(std::uint32_t durationMs, int defaultMs)
{
    return durationMs == 0 ? defaultMs
                           : static_cast<int>(std::min<std::uint32_t>(durationMs, kLongestToneMs));
}

} // namespace tapi
