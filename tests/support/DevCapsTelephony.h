#pragma once

#include "telephony/TelephonyService.h"

#include <vector>

// A telephony service that only answers lineGetDevCaps, from a list of devices,
// and records the calls it gets. Every other operation refuses, so a test that
// reaches one by mistake sees it.
class DevCapsTelephony final : public TelephonyService {
public:
    struct Device {
        QString lineName;
        std::uint32_t mediaModes = 0;
        std::int32_t result = 0; // what lineGetDevCaps returns for it
    };
    struct Call {
        std::uint32_t hLineApp;
        std::uint32_t device;
        std::uint32_t apiVersion;
    };

    std::vector<Device> devices;
    std::vector<Call> devCapsCalls;

    QString backendName() const override { return QStringLiteral("devcaps"); }
    std::int32_t lineInitialize(LineCallbackFn, const QString&, std::uint32_t& hLineApp,
                                std::uint32_t& deviceCount) override;
    std::int32_t lineNegotiateAPIVersion(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                         std::uint32_t&) override;
    std::int32_t lineGetDevCaps(std::uint32_t hLineApp, std::uint32_t device,
                                std::uint32_t apiVersion, LineDevCaps& caps) override;
    std::int32_t lineOpen(std::uint32_t, std::uint32_t, std::uint32_t&, std::uint32_t,
                          std::uint32_t, std::uint32_t, std::uint32_t) override;
    std::int32_t lineSetStatusMessages(std::uint32_t, std::uint32_t, std::uint32_t) override;
    std::int32_t lineGetCallInfo(std::uint32_t, LineCallInfo&) override;
    std::int32_t lineGetID(std::uint32_t, std::uint32_t, std::uint32_t, const QString&,
                           std::int32_t&) override;
    std::int32_t lineAnswer(std::uint32_t) override;
    std::int32_t lineDrop(std::uint32_t) override;
    std::int32_t lineMakeCall(std::uint32_t, std::uint32_t&, const QString&,
                              std::uint32_t) override;
    std::int32_t lineMonitorDigits(std::uint32_t, std::uint32_t) override;
    std::int32_t lineGenerateDigits(std::uint32_t, std::uint32_t, const QString&,
                                    std::uint32_t) override;
    std::int32_t lineDeallocateCall(std::uint32_t) override;
    std::int32_t lineClose(std::uint32_t) override;
    std::int32_t lineShutdown(std::uint32_t) override;
};
