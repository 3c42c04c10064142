/*
 * Records each query, then answers it from the device list, using the device number as the index.
 */
#include "tests/support/DevCapsTelephony.h"

std::int32_t DevCapsTelephony::lineGetDevCaps(std::uint32_t hLineApp, std::uint32_t device,
                                              std::uint32_t apiVersion, LineDevCaps& caps)
{
    // Recorded before the checks, so refused queries are counted too.
    devCapsCalls.push_back({hLineApp, device, apiVersion});
    if (device >= devices.size())
        return tapi::LINEERR_BADDEVICEID;
    const Device& d = devices[device];
    // A device set to fail leaves `caps` untouched.
    if (d.result != 0)
        return d.result;
    caps.lineName = d.lineName;
    caps.mediaModes = d.mediaModes;
    caps.ringCadenceMs = d.ringCadenceMs;
    caps.playsWhileRecording = d.playsWhileRecording;
    return 0;
}
