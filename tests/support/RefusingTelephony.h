#pragma once

#include "base/TelephonyService.h"

// The base of every telephony test double: each operation refuses with
// LINEERR_OPERATIONUNAVAIL and leaves its out-parameters alone, so a double
// overrides only what its tests exercise and a call it did not expect shows as
// a refusal rather than as a silent success.
class RefusingTelephony : public TelephonyService {
public:
    static constexpr std::int32_t kRefused = tapi::LINEERR_OPERATIONUNAVAIL;

    QString backendName() const override { return QStringLiteral("refusing"); }
    std::int32_t lineInitialize(LineCallbackFn, const QString&, std::uint32_t&,
                                std::uint32_t&) override
    {
        return kRefused;
    }
    std::int32_t lineNegotiateAPIVersion(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                         std::uint32_t&) override
    {
        return kRefused;
    }
    std::int32_t lineGetDevCaps(std::uint32_t, std::uint32_t, std::uint32_t, LineDevCaps&) override
    {
        return kRefused;
    }
    std::int32_t lineOpen(std::uint32_t, std::uint32_t, std::uint32_t&, std::uint32_t,
                          std::uint32_t, std::uint32_t, std::uint32_t) override
    {
        return kRefused;
    }
    std::int32_t lineSetStatusMessages(std::uint32_t, std::uint32_t, std::uint32_t) override
    {
        return kRefused;
    }
    std::int32_t lineGetCallInfo(std::uint32_t, LineCallInfo&) override { return kRefused; }
    std::int32_t lineGetID(std::uint32_t, std::uint32_t, std::uint32_t, const QString&,
                           std::int32_t&) override
    {
        return kRefused;
    }
    std::int32_t lineAnswer(std::uint32_t) override { return kRefused; }
    std::int32_t lineDrop(std::uint32_t) override { return kRefused; }
    std::int32_t lineMakeCall(std::uint32_t, std::uint32_t&, const QString&, std::uint32_t) override
    {
        return kRefused;
    }
    std::int32_t lineMonitorDigits(std::uint32_t, std::uint32_t) override { return kRefused; }
    std::int32_t lineGenerateDigits(std::uint32_t, std::uint32_t, const QString&,
                                    std::uint32_t) override
    {
        return kRefused;
    }
    std::int32_t lineDeallocateCall(std::uint32_t) override { return kRefused; }
    std::int32_t lineClose(std::uint32_t) override { return kRefused; }
    std::int32_t lineShutdown(std::uint32_t) override { return kRefused; }
};
