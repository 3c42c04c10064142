#pragma once

#include "base/AudioService.h"
#include "base/Clock.h"
#include "base/TelephonyService.h"
#include "telephony/PostedDeliveries.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// A line device as the setup dialog sees it. An empty name makes the device one
// whose capabilities are not usable ("Invalid type of line"); media modes without
// 0x8 or 0x4 make a line that does not support voice.
struct SimDeviceConfig {
    QString name;
    std::uint32_t mediaModes = 0;
    // The highest API version the device accepts (negotiation and lineOpen).
    std::uint32_t apiVersion = 0x30000;
};

// What the far end of the next outgoing call on a line does.
struct SimOutgoing {
    enum class Kind { Answer, Never, Busy };
    Kind kind = Kind::Answer;
    // Delay from lineMakeCall to CONNECTED or BUSY; for Never, to DISCONNECTED
    // with LINEDISCONNECTMODE_NOANSWER, and 0 (or less) for a call that rings on.
    int afterMs = 3000;
};

enum class SimCallState { Offering, Dialing, Busy, Connected, Disconnected, Idle };

// Everything the simulation knows about one call, kept after the call is
// deallocated so tests can ask what happened on it.
struct SimCallRecord {
    std::uint32_t handle = 0;
    int device = 0;
    bool incoming = true;
    QString dialledNumber;
    SimCallState state = SimCallState::Offering;
    bool deallocated = false;

    // Incoming ringing.
    int ringCount = 0;
    int ringIntervalMs = 0;
    int ringsSent = 0;
    // Clock milliseconds of ring 1; later rings keep to this grid, as an
    // exchange's cadence does, however late a single ring was delivered.
    std::int64_t firstRingAtMs = 0;
    bool ringing = false;

    // Caller identity, visible to lineGetCallInfo once LINE_CALLINFO was sent.
    bool callerIdKnown = false;
    bool callerIdWaitsForRing = false;
    QString callerNumber, callerName;
    std::uint32_t callerIdFlags = 0;

    std::uint32_t monitorModes = 0;
    bool generating = false;

    // Clock milliseconds; -1 until it happened.
    std::int64_t connectedAtMs = -1;
    std::int64_t disconnectedAtMs = -1;
    // The far end speaks from the later of the audio event and the connection.
    std::shared_ptr<const std::vector<std::int16_t>> farAudio;
    std::int64_t farAudioAtMs = 0;

    // What the system sent into the call: 8 kHz mono PCM in the order it was
    // played, and one entry per piece ("audio:<ms>" for a played wave-out buffer,
    // "tone:<digits>" for generated keypad tones).
    std::vector<std::int16_t> heardPcm;
    QStringList heardEvents;

    // The call as its far end lived it, in order, with the clock milliseconds of
    // each step: "offered", "dialled", "number <the dial string the far end
    // received>" (right after "dialled"), "far audio" (the far end starts speaking
    // from here, or from the connection if later), "ring <n>", "pickup", "answer", "connected",
    // "busy", "hangup", "disconnected", "idle", "heard <heardEvents entry>".
    std::vector<std::pair<std::int64_t, QString>> timeline;
    bool heardSaved = false;
};

// Simulated telephone lines, in process: up to eight devices (the program uses 0
// to 3), each with a line and the call's wave-in and wave-out devices. Every
// event and callback is posted to the clock and delivered one at a time, in the
// order it was raised, never from inside an operation; on a FakeClock a whole
// call runs deterministically in test time.
//
// Far-end actions (ring, callerId, pickup, farEndAudio, keys, hangup) play the
// other side of the line; a scenario drives them (ScenarioRunner), tests call
// them directly. Any operation can be made to fail with failOperation.
class SimLines final : public TelephonyService, public AudioService {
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

    int deviceCount() const { return static_cast<int>(m_devices.size()); }
    std::uint32_t currentCall(int device) const;
    std::uint32_t lastCall(int device) const;
    // The record of a call; of the calls that have ended (deallocated) only the
    // last kKeptEndedCalls are kept.
    static constexpr std::size_t kKeptEndedCalls = 8;
    const SimCallRecord* findCall(std::uint32_t hCall) const;

    // TelephonyService
    QString backendName() const override { return QStringLiteral("sim"); }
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
    std::int32_t lineDrop(std::uint32_t hCall) override;
    std::int32_t lineMakeCall(std::uint32_t hLine, std::uint32_t& hCall, const QString& number,
                              std::uint32_t countryCode) override;
    std::int32_t lineMonitorDigits(std::uint32_t hCall, std::uint32_t digitModes) override;
    std::int32_t lineGenerateDigits(std::uint32_t hCall, std::uint32_t digitMode,
                                    const QString& digits, std::uint32_t durationMs) override;
    std::int32_t lineDeallocateCall(std::uint32_t hCall) override;
    std::int32_t lineClose(std::uint32_t hLine) override;
    std::int32_t lineShutdown(std::uint32_t hLineApp) override;

    // AudioService. Device ids are the line device indexes that lineGetID gives;
    // WAVE_MAPPER opens a device on no line (silence in, output discarded).
    // Wave-in takes only the line format (8 kHz, 16-bit, mono PCM).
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
    struct Device;
    struct WaveIn;
    struct WaveOut;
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

    std::int32_t injected(const char* operation, int device);
    // Queues a delivery; deliveries run one per clock turn, in order.
    void post(std::function<void()> delivery);
    void postLineEvent(std::uint32_t hCall, std::uint32_t msg, std::uint32_t p1,
                       std::uint32_t p2 = 0, std::uint32_t p3 = 0);
    void postRing(int device, std::uint32_t hCall, int count);
    void postWave(WaveCallbackFn callback, std::uint32_t handle, std::uint32_t msg,
                  WaveHeader* header);

    SimCallRecord* liveCall(std::uint32_t hCall);
    void forgetOldCalls();
    int deviceOfLine(std::uint32_t hLine) const;
    SimCallRecord& newCall(int device, bool incoming);
    void sendRing(std::uint32_t hCall, int count);
    void giveUp(std::uint32_t hCall);
    void setState(SimCallRecord& call, SimCallState state, std::uint32_t tapiState,
                  std::uint32_t param2 = 0);
    void cancelGenerate(SimCallRecord& call);
    void endCall(SimCallRecord& call);
    void closeDevice(Device& d);
    void sendCallerId(SimCallRecord& call);
    std::int16_t farSample(const SimCallRecord* call, std::int64_t sampleIndex) const;
    void scheduleFill(std::uint32_t handle);
    void completeFill(std::uint32_t handle);
    void returnCapture(WaveIn& in, std::uint32_t handle, bool partial);
    void schedulePlay(std::uint32_t handle);
    void completePlay(std::uint32_t handle);
    void recordHeard(int device, const std::vector<std::int16_t>& pcm);
    void note(SimCallRecord& call, const QString& what);
    void saveHeard(SimCallRecord& call);

    Clock& m_clock;
    std::vector<std::unique_ptr<Device>> m_devices;
    std::vector<Failure> m_failures;
    LineCallbackFn m_callback;
    std::uint32_t m_hLineApp = 0;
    std::map<std::uint32_t, SimCallRecord> m_calls;
    // Until the call ends (dropped, or its line closed).
    std::map<std::uint32_t, CallTimers> m_callTimers;
    std::map<std::uint32_t, std::unique_ptr<WaveIn>> m_waveIns;
    std::map<std::uint32_t, std::unique_ptr<WaveOut>> m_waveOuts;
    PostedDeliveries m_deliveries{m_clock};
    std::uint32_t m_nextLine = 0x100;
    std::uint32_t m_nextCall = 0x10000;
    std::uint32_t m_nextWave = 1;
    std::int32_t m_nextRequest = 1;
    QString m_heardFolder;
};
