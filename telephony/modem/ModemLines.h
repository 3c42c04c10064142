#pragma once

#include "base/AudioService.h"
#include "base/Clock.h"
#include "base/TelephonyService.h"
#include "telephony/LineWaveDevices.h"
#include "telephony/TapiLineSet.h"
#include "telephony/modem/ModemConstants.h"
#include "telephony/modem/ModemLine.h"
#include "telephony/modem/ModemProbe.h"

#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// Real telephone lines: one voice modem (ITU-T V.253 voice commands over a
// serial port) per line device, up to four, in the order given. Each line is a
// small state machine driven by what its modem sends and by time-outs on the
// clock; the program sees the same events and call audio as on simulated lines.
//
// A modem is half duplex: while audio goes into the line (greeting, tones) it
// records nothing, so the call's wave-in device gets silence for that time and
// the recording keeps its length. Events are posted and delivered one at a time,
// never from inside an operation.
class ModemLines final : public TapiLineSet<ModemLine>,
                         public LineWaveDevices,
                         public ModemConstants {
public:
    ModemLines(Clock& clock, std::vector<ModemInfo> modems);
    ~ModemLines() override;
    ModemLines(const ModemLines&) = delete;
    ModemLines& operator=(const ModemLines&) = delete;

    const ModemInfo& modem(int device) const;
    // Statistics of the serial path (benchmarks, diagnostics).
    using Traffic = ModemLine::Traffic;
    Traffic traffic(int device) const;
    // Whether the line's port is open and its modem set up (tests wait for it).
    bool isReady(int device) const;

    // TelephonyService
    QString backendName() const override { return QStringLiteral("modem"); }
    std::int32_t lineGetDevCaps(std::uint32_t hLineApp, std::uint32_t device,
                                std::uint32_t apiVersion, LineDevCaps& caps) override;
    std::int32_t lineOpen(std::uint32_t hLineApp, std::uint32_t device, std::uint32_t& hLine,
                          std::uint32_t apiVersion, std::uint32_t instance,
                          std::uint32_t privileges, std::uint32_t mediaModes) override;
    std::int32_t lineAnswer(std::uint32_t hCall) override;
    std::int32_t lineDrop(std::uint32_t hCall) override;
    std::int32_t lineMakeCall(std::uint32_t hLine, std::uint32_t& hCall, const QString& number,
                              std::uint32_t countryCode) override;
    std::int32_t lineMonitorDigits(std::uint32_t hCall, std::uint32_t digitModes) override;
    std::int32_t lineGenerateDigits(std::uint32_t hCall, std::uint32_t digitMode,
                                    const QString& digits, std::uint32_t durationMs) override;
    std::int32_t lineClose(std::uint32_t hLine) override;

    using Line = ModemLine;

private:
    ModemLine::Events eventsOf(int index);

    // Wave devices (ModemLinesAudio.cpp).
    Sound waveSound(int device) override;
    int waveDeviceCount() const override { return deviceCount(); }
    void postWaveDelivery(std::function<void()> delivery) override { post(std::move(delivery)); }
    void waveCaptureStarted(int device) override;
    void waveCaptureClosed(int device) override;
    void playWaveBuffer(int device, std::uint32_t handle, WaveHeader* header,
                        std::vector<std::int16_t>&& pcm) override;
    void returnWaveBuffers(int device, std::uint32_t handle) override;
    bool waveBuffersQueued(int device, std::uint32_t handle) const override;
    void completePlayed(Line& l, std::int64_t playedSamples);
    void returnAllPlayback(Line& l, std::uint32_t onlyHandle);

    std::uint32_t m_nextLine = 0x200;
    std::uint32_t m_nextCall = 0x20000;
    std::int32_t m_nextRequest = 1;
};
