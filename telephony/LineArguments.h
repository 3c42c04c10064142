#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

// The argument checks every line device makes the same way, with the results a
// telephony provider gives: each is 0 when the argument passes and the LINEERR
// code otherwise. A device keeps its own order of checks, so that the first
// fault it meets is the one it reports.
namespace tapi {

// The oldest line API version a line device serves.
constexpr std::uint32_t kLowestLineApiVersion = 0x10003;

// `hLineApp` against the handle lineInitialize gave (0 while not initialised).
std::int32_t CheckLineApp(std::uint32_t hLineApp, std::uint32_t initialisedApp);

// The application handle, then `device` against the `deviceCount` devices.
std::int32_t CheckLineDevice(std::uint32_t hLineApp, std::uint32_t initialisedApp,
                             std::uint32_t device, std::size_t deviceCount);

// lineNegotiateAPIVersion with a device that serves versions up to
// `highestServed`: the highest version both sides accept goes to `apiVersion`.
std::int32_t NegotiateLineApiVersion(std::uint32_t lowVersion, std::uint32_t highVersion,
                                     std::uint32_t highestServed, std::uint32_t& apiVersion);

// A version handed back to lineGetDevCaps or lineOpen: from the lowest served to
// `highestServed`.
std::int32_t CheckLineApiVersion(std::uint32_t apiVersion, std::uint32_t highestServed);

// lineOpen's media modes: an owner must name the modes it takes calls for, and
// the device must offer all of them (`offered`); a monitor names none.
std::int32_t CheckOwnerMediaModes(std::uint32_t privileges, std::uint32_t mediaModes,
                                  std::uint32_t offered);

// lineGetID's select: a call or a line, nothing else.
std::int32_t CheckCallSelect(std::uint32_t select);

// lineGetID's result when the selected call or line does not exist.
std::int32_t UnknownSelectedHandle(std::uint32_t select);

// lineGetID's device class: only the line's wave devices, named in any case.
std::int32_t CheckWaveDeviceClass(const QString& deviceClass);

// lineGenerateDigits: DTMF, and only keys a telephone has.
std::int32_t CheckDtmfDigits(std::uint32_t digitMode, const QString& digits);

// lineGenerateDigits' duration of each key: 0 asks for `defaultMs`, and no key
// sounds longer than 10 s.
int GeneratedToneMs(std::uint32_t durationMs, int defaultMs);

} // namespace tapi
