#pragma once

#include "base/AudioService.h"
#include "base/Clock.h"
#include "base/TelephonyService.h"
#include "telephony/LineWaveDevices.h"
#include "telephony/TapiLineSet.h"
#include "telephony/sim/SimLine.h"

#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// Simulated telephone lines, in process: up to eight devices (the program uses 0
// to 3), each with a line and the call's wave-in and wave-out devices. What the
// program sees of a line (handles, results, caller identity, the order of
// events, the wave devices) is the shared line half's, as on modems and SIP
// accounts; the simulation adds the far end, the ring cadence and what was heard.
// Every event and callback is posted to the clock and delivered one at a time,
// in the order it was raised, never from inside an operation; on a FakeClock a
// whole call runs deterministically in test time.
//
// Far-end actions (ring, callerId, pickup, farEndAudio, keys, hangup) play the
// other side of the line; a scenario drives them (ScenarioRunner), tests call
// them directly. Any operation can be made to fail with failOperation.
class SimLines final : public TapiLineSet<SimLine>, public LineWaveDevices {
public:
    static constexpr int kMaxDevices = 8;
    // Ringing that runs out unanswered: the caller has given up, and the line
    // reports DISCONNECTED this many ring intervals after the last ring.
    static constexpr int kGiveUpIntervals = 2;
    // Keypad tones generated with duration 0.
    static constexpr int kDefaultToneMs = 250;
    static constexpr int kDefaultKeyGapMs = 250;
    // How much far-end sound a wave-in device keeps while no buffer is queued.
    static constexpr int kWaveInHoldMs = 500;

    // One voice line, "Simulated voice line 0", automated and interactive voice.
    static std::vector<SimDeviceConfig> DefaultDevices();

    explicit SimLines(Clock& clock, std::vector<SimDeviceConfig> devices = DefaultDevices());
    ~SimLines() override;
    SimLines(const SimLines&) = delete;
    SimLines& operator=(const SimLines&) = delete;

    // Makes `operation` (the interface function's name, "lineOpen", "waveInOpen"...)
    // return `result` (negative) on `device` (-1: any) for the next `times` calls
    // (-1: until cleared). The first matching rule wins.
    void failOperation(const QString& operation, std::int32_t result, int device = -1,
                       int times = -1);
    void clearFailures();

    // With a folder, each call's far-end record (SimHeardRecord.h) is saved there
    // once the program deallocates the call, and at destruction for the calls it
    // never did; a record that cannot be written is reported on standard error.
    void setHeardFolder(const QString& folder) { m_heardFolder = folder; }

    // Far end. Each returns false when the line is in no state to do it (no
    // device, a call already on the line for ring, no call for the others).
    // Offers a call: OFFERING, ring 1 at once, then one ring per interval up to
    // `count`; caller identity given before ring 1 follows ring 1.
    [[nodiscard]] bool ring(int device, int count, int intervalMs);
    // Without a call on the line, kept for the next incoming call.
    [[nodiscard]] bool callerId(int device, const QString& number, const QString& name,
                                std::optional<std::uint32_t> flags = std::nullopt);
    // Someone answered on an extension: the rings stop and nothing else is seen.
    [[nodiscard]] bool pickup(int device);
    // Without a call on the line, kept for the next call.
    [[nodiscard]] bool farEndAudio(int device,
                                   std::shared_ptr<const std::vector<std::int16_t>> samples);
    // Keys pressed at the far end, `gapMs` apart; reported while the call is
    // connected and lineMonitorDigits asked for DTMF.
    [[nodiscard]] bool keys(int device, const QString& digits, int gapMs = kDefaultKeyGapMs);
    [[nodiscard]] bool hangup(int device);
    // Consumed by the next lineMakeCall on the line; without one, the far end
    // answers after 3000 ms.
    [[nodiscard]] bool setNextOutgoing(int device, SimOutgoing outgoing);

    std::uint32_t currentCall(int device) const;
    std::uint32_t lastCall(int device) const;
    // The record of a call; of the calls that have ended (deallocated) only the
    // last kKeptEndedCalls are kept.
    static constexpr std::size_t kKeptEndedCalls = 8;
    const SimCallRecord* findCall(std::uint32_t hCall) const;

    // TelephonyService
    QString backendName() const override { return QStringLiteral("sim"); }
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

    // AudioService (LineWaveDevices): device ids are the line device indexes
    // that lineGetID gives. Wave-in takes only the line format (8 kHz, 16-bit,
    // mono PCM); the far end's sound is made on the clock as it is captured.

private:
    // The work pending for one call; dropping a handle cancels its work.
    struct CallTimers {
        OneShot ring;     // the next ring, or the caller giving up after the last
        OneShot outgoing; // the far end answering or being busy
        OneShot generate; // the end of the tones lineGenerateDigits sounds
        std::vector<OneShot> keys;
    };
    struct Failure {
        QString operation;
        std::int32_t result = 0;
        int device = -1;
        int remaining = -1;
    };

    // The shared line half's steps (TapiLineSet, LineWaveDevices).
    std::int32_t injected(const char* operation, int device) override;
    std::uint32_t highestApiVersion(std::uint32_t device) const override;
    void callReleased(SimLine& l, std::uint32_t hCall) override;
    void closeLine(SimLine& l) override;
    Sound waveSound(int device) override;
    int waveDeviceCount() const override { return deviceCount(); }
    void postWaveDelivery(std::function<void()> delivery) override { post(std::move(delivery)); }
    void waveCaptureStarted(int device) override;
    void waveCaptureCatchUp(int device) override;
    void waveCaptureQueued(int device) override;
    void playWaveBuffer(int device, std::uint32_t handle, WaveHeader* header,
                        std::vector<std::int16_t>&& pcm) override;
    void returnWaveBuffers(int device, std::uint32_t handle) override;
    bool waveBuffersQueued(int device, std::uint32_t handle) const override;

    SimLine* lineAt(int device) const;
    SimCallRecord* liveCall(std::uint32_t hCall);
    void releaseCall(SimLine& l, std::uint32_t hCall);
    void forgetOldCalls();
    SimCallRecord& newCall(SimLine& l, bool incoming);
    void sendRing(std::uint32_t hCall, int count);
    void giveUp(std::uint32_t hCall);
    void setState(SimCallRecord& call, SimCallState state, std::uint32_t tapiState,
                  std::uint32_t param2 = 0);
    void postCallEvent(const SimCallRecord& call, std::uint32_t msg, std::uint32_t p1,
                       std::uint32_t p2 = 0);
    void cancelGenerate(SimCallRecord& call);
    void endCall(SimCallRecord& call);
    void closeDevice(SimLine& l);
    void sendCallerId(SimCallRecord& call);
    std::int16_t farSample(const SimCallRecord* call, std::int64_t sampleIndex) const;
    void catchUpCapture(SimLine& l);
    void scheduleFill(SimLine& l);
    void schedulePlay(SimLine& l);
    void completePlay(SimLine& l);
    void recordHeard(SimLine& l, const std::vector<std::int16_t>& pcm);
    void note(SimCallRecord& call, const QString& what);
    void saveHeard(SimCallRecord& call);

    std::vector<Failure> m_failures;
    // Released calls, oldest first; at most kKeptEndedCalls.
    std::map<std::uint32_t, SimCallRecord> m_ended;
    // Until the call ends (dropped, or its line closed).
    std::map<std::uint32_t, CallTimers> m_callTimers;
    std::uint32_t m_nextLine = 0x100;
    std::uint32_t m_nextCall = 0x10000;
    std::int32_t m_nextRequest = 1;
    QString m_heardFolder;
};
