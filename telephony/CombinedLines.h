#pragma once

#include "base/AudioService.h"
#include "base/TelephonyService.h"

#include <map>
#include <vector>

// Several line backends as one: the devices of the first part, then those of
// the next (voice modems first, SIP accounts after them). Each operation goes to
// the part that owns its device or handle; events and wave buffers come back
// unchanged but for wave handles, which carry their part in the top byte so two
// parts' handles never meet.
class CombinedLines final : public TelephonyService, public AudioService {
public:
    struct Part {
        TelephonyService* telephony = nullptr;
        AudioService* audio = nullptr;
    };
    explicit CombinedLines(std::vector<Part> parts);

    QString backendName() const override;
    std::int32_t lineInitialize(LineCallbackFn callback, const QString& appName,
                                std::uint32_t& hLineApp, std::uint32_t& deviceCount) override;
    std::int32_t lineNegotiateAPIVersion(std::uint32_t hLineApp, std::uint32_t device,
                                         std::uint32_t lowVersion, std::uint32_t highVersion,
                                         std::uint32_t& apiVersion) override;
    std::int32_t lineGetDevCaps(std::uint32_t hLineApp, std::uint32_t device,
                                std::uint32_t apiVersion, LineDevCaps& caps) override;
    std::int32_t lineOpen(std::uint32_t hLineApp, std::uint32_t device, std::uint32_t& hLine,
                          std::uint32_t apiVersion, std::uint32_t instance,
                          std::uint32_t privileges, std::uint32_t mediaModes) override;
    std::int32_t lineSetStatusMessages(std::uint32_t hLine, std::uint32_t lineStates,
                                       std::uint32_t addressStates) override;
    std::int32_t lineGetCallInfo(std::uint32_t hCall, LineCallInfo& info) override;
    std::int32_t lineGetID(std::uint32_t hLine, std::uint32_t hCall, std::uint32_t select,
                           const QString& deviceClass, std::int32_t& deviceId) override;
    std::int32_t lineAnswer(std::uint32_t hCall) override;
    std::int32_t lineRingExtensions(std::uint32_t hCall, const QString& number,
                                    const QString& name) override;
    std::int32_t lineDrop(std::uint32_t hCall) override;
    std::int32_t lineMakeCall(std::uint32_t hLine, std::uint32_t& hCall, const QString& number,
                              std::uint32_t countryCode) override;
    std::int32_t lineMonitorDigits(std::uint32_t hCall, std::uint32_t digitModes) override;
    std::int32_t lineGenerateDigits(std::uint32_t hCall, std::uint32_t digitMode,
                                    const QString& digits, std::uint32_t durationMs) override;
    std::int32_t lineDeallocateCall(std::uint32_t hCall) override;
    std::int32_t lineClose(std::uint32_t hLine) override;
    std::int32_t lineShutdown(std::uint32_t hLineApp) override;

    std::int32_t waveInOpen(std::uint32_t& handle, std::int32_t deviceId, const WaveFormat& format,
                            WaveCallbackFn callback) override;
    std::int32_t waveInPrepareHeader(std::uint32_t handle, WaveHeader* header) override;
    std::int32_t waveInAddBuffer(std::uint32_t handle, WaveHeader* header) override;
    std::int32_t waveInStart(std::uint32_t handle) override;
    std::int32_t waveInReset(std::uint32_t handle) override;
    std::int32_t waveInUnprepareHeader(std::uint32_t handle, WaveHeader* header) override;
    std::int32_t waveInClose(std::uint32_t handle) override;
    std::int32_t waveOutOpen(std::uint32_t& handle, std::int32_t deviceId, const WaveFormat& format,
                             WaveCallbackFn callback) override;
    std::int32_t waveOutPrepareHeader(std::uint32_t handle, WaveHeader* header) override;
    std::int32_t waveOutWrite(std::uint32_t handle, WaveHeader* header) override;
    std::int32_t waveOutReset(std::uint32_t handle) override;
    std::int32_t waveOutUnprepareHeader(std::uint32_t handle, WaveHeader* header) override;
    std::int32_t waveOutClose(std::uint32_t handle) override;

private:
    struct State {
        Part part;
        std::uint32_t hLineApp = 0;
        std::uint32_t first = 0; // its first device in the combined numbering
        std::uint32_t count = 0;
    };
    // The part of a combined device, with the device's number in that part.
    State* partOfDevice(std::uint32_t device, std::uint32_t& local);
    State* partOfCall(std::uint32_t hCall);
    AudioService* partOfWave(std::uint32_t handle, std::uint32_t& local);
    WaveCallbackFn wrap(std::size_t part, WaveCallbackFn callback);
    // Opens a wave device of the part that holds `deviceId` through `open`
    // (its waveInOpen or waveOutOpen) and tags the handle with that part.
    template <typename Open>
    std::int32_t openWave(std::uint32_t& handle, std::int32_t deviceId, WaveCallbackFn callback,
                          Open open);

    std::vector<State> m_parts;
    std::uint32_t m_hLineApp = 0;
    std::map<std::uint32_t, std::size_t> m_lineOwner;
    std::map<std::uint32_t, std::size_t> m_callOwner;
};
