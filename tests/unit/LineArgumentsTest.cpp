/*
 * Calls the argument checks for the telephony functions directly with plain numbers and compares
 * the result, 0 for accepted or a LINEERR code. No service or line is set up for this. Where two
 * arguments are wrong at once, the tests also fix which error is reported.
 */
#include "telephony/LineArguments.h"

#include "base/TelephonyService.h"

#include <gtest/gtest.h>

using namespace tapi;

TEST(LineArguments, TheApplicationHandleMustBeTheOneGivenAndOnlyWhileInitialised)
{
    EXPECT_EQ(CheckLineApp(7, 7), 0);
    EXPECT_EQ(CheckLineApp(8, 7), LINEERR_INVALAPPHANDLE);
    // A given handle of 0 means not initialised, so even an equal 0 is refused.
    EXPECT_EQ(CheckLineApp(0, 0), LINEERR_INVALAPPHANDLE);
}

TEST(LineArguments, TheApplicationIsCheckedBeforeTheDevice)
{
    EXPECT_EQ(CheckLineDevice(7, 7, 1, 2), 0);
    // Devices count from 0, so with two of them number 2 is the first that does not exist.
    EXPECT_EQ(CheckLineDevice(7, 7, 2, 2), LINEERR_BADDEVICEID);
    EXPECT_EQ(CheckLineDevice(8, 7, 2, 2), LINEERR_INVALAPPHANDLE);
}

// The result is the lower of the two upper ends: 0x20000 when the caller goes up to 0x30000,
// 0x10004 when the caller stops there. It must not lie below the caller's lowest, and on failure
// the variable keeps its value, here 5.
TEST(LineArguments, NegotiationAgreesOnTheHighestVersionBothServe)
{
    std::uint32_t version = 0;
    EXPECT_EQ(NegotiateLineApiVersion(0x10003, 0x30000, 0x20000, version), 0);
    EXPECT_EQ(version, 0x20000u);
    EXPECT_EQ(NegotiateLineApiVersion(0x10003, 0x10004, 0x20000, version), 0);
    EXPECT_EQ(version, 0x10004u);
    version = 5;
    EXPECT_EQ(NegotiateLineApiVersion(0x20001, 0x30000, 0x20000, version),
              LINEERR_INCOMPATIBLEAPIVERSION);
    EXPECT_EQ(NegotiateLineApiVersion(0x20000, 0x10003, 0x20000, version),
              LINEERR_INCOMPATIBLEAPIVERSION);
    EXPECT_EQ(version, 5u);
}

TEST(LineArguments, AVersionHandedBackLiesBetweenTheLowestAndTheHighestServed)
{
    EXPECT_EQ(CheckLineApiVersion(kLowestLineApiVersion, 0x20000), 0);
    EXPECT_EQ(CheckLineApiVersion(0x20000, 0x20000), 0);
    EXPECT_EQ(CheckLineApiVersion(kLowestLineApiVersion - 1, 0x20000),
              LINEERR_INCOMPATIBLEAPIVERSION);
    EXPECT_EQ(CheckLineApiVersion(0x20001, 0x20000), LINEERR_INCOMPATIBLEAPIVERSION);
}

// An owner must name at least one mode, and each mode named must be among those offered; a single
// extra bit refuses the whole request.
TEST(LineArguments, AnOwnerNamesOfferedMediaModesAndAMonitorNeedNot)
{
    const std::uint32_t owner = 0x4, monitor = 0x2, voice = LINEMEDIAMODE_AUTOMATEDVOICE;
    EXPECT_EQ(CheckOwnerMediaModes(owner, voice, voice | LINEMEDIAMODE_INTERACTIVEVOICE), 0);
    EXPECT_EQ(CheckOwnerMediaModes(owner, 0, voice), LINEERR_INVALMEDIAMODE);
    EXPECT_EQ(CheckOwnerMediaModes(owner, voice | LINEMEDIAMODE_DATAMODEM, voice),
              LINEERR_INVALMEDIAMODE);
    EXPECT_EQ(CheckOwnerMediaModes(monitor, 0, voice), 0);
}

TEST(LineArguments, GetIdSelectsACallOrALineOfWaveDevices)
{
    EXPECT_EQ(CheckCallSelect(LINECALLSELECT_CALL), 0);
    EXPECT_EQ(CheckCallSelect(LINECALLSELECT_LINE), 0);
    EXPECT_EQ(CheckCallSelect(0x2), LINEERR_INVALPARAM);
    EXPECT_EQ(UnknownSelectedHandle(LINECALLSELECT_CALL), LINEERR_INVALCALLHANDLE);
    EXPECT_EQ(UnknownSelectedHandle(LINECALLSELECT_LINE), LINEERR_INVALLINEHANDLE);
    EXPECT_EQ(CheckWaveDeviceClass("wave/in"), 0);
    EXPECT_EQ(CheckWaveDeviceClass("Wave/Out"), 0);
    EXPECT_EQ(CheckWaveDeviceClass("comm/datamodem"), LINEERR_INVALDEVICECLASS);
}

TEST(LineArguments, GeneratedDigitsAreKeypadKeysInDtmfOfAtMostTenSecondsEach)
{
    EXPECT_EQ(CheckDtmfDigits(LINEDIGITMODE_DTMF, "0123456789*#abcd"), 0);
    EXPECT_EQ(CheckDtmfDigits(LINEDIGITMODE_DTMF, ""), 0);
    EXPECT_EQ(CheckDtmfDigits(LINEDIGITMODE_DTMF, "12e"), LINEERR_INVALDIGITS);
    // The mode is checked first, so the wrong digit "e" goes unreported.
    EXPECT_EQ(CheckDtmfDigits(0x1, "12e"), LINEERR_INVALPARAM);
    // A duration of 0 takes the default in the second argument; longer ones are cut to 10000 ms.
    EXPECT_EQ(GeneratedToneMs(0, 250), 250);
    EXPECT_EQ(GeneratedToneMs(80, 250), 80);
    EXPECT_EQ(GeneratedToneMs(60000, 250), 10000);
}
