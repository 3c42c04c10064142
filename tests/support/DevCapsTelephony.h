#pragma once

#include "tests/support/RefusingTelephony.h"

#include <vector>

// A telephony service that only answers lineGetDevCaps, from a list of devices,
// and records the calls it gets. Every other operation refuses, so a test that
// reaches one by mistake sees it.
class DevCapsTelephony final : public RefusingTelephony {
public:
    struct Device {
        QString lineName;
        std::uint32_t mediaModes = 0;
        std::int32_t result = 0;          // what lineGetDevCaps returns for it
        std::int32_t ringCadenceMs = 0;   // a line ringing on its own clock (SIP)
        bool playsWhileRecording = false; // full-duplex voice (SIP, simulated lines)
    };
    struct Call {
        std::uint32_t hLineApp;
        std::uint32_t device;
        std::uint32_t apiVersion;
    };

    std::vector<Device> devices;
    std::vector<Call> devCapsCalls;

    std::int32_t lineGetDevCaps(std::uint32_t hLineApp, std::uint32_t device,
                                std::uint32_t apiVersion, LineDevCaps& caps) override;
};
