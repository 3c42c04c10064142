#pragma once

#include "base/AudioService.h"
#include "base/Clock.h"
#include "base/Result.h"
#include "base/TelephonyService.h"
#include "telephony/LineWaveDevices.h"
#include "telephony/PostedDeliveries.h"
#include "telephony/sip/SipCallerId.h"
#include "telephony/sip/SipConfig.h"
#include "telephony/sip/SipStack.h"

#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// SIP accounts as telephone lines, one line device per account, up to four.
// Each line is a small state machine driven by what the SIP stack reports and by
// time-outs on the clock: an INVITE rings the line at once and every 6 s while
// the call is offered, so ring counts and ring rules work as on a landline; the
// call's audio reaches the wave devices as 8 kHz 16-bit buffers, as a modem's
// does. Events are posted and delivered one at a time, never from inside an
// operation.
class SipLines final : public TelephonyService, public LineWaveDevices {
public:
    static constexpr int kRingEveryMs = 6000;
    // A far end that sends no audio this long has vanished (no BYE will come).
    static constexpr int kSilentFarEndMs = 30000;
    static constexpr int kTickMs = 20;
    // How long a call that arrives before the program has opened its line (a
    // start still under way) waits for it before it is refused as unavailable.
    static constexpr int kWaitForOpenMs = 20000;
    // A registered line journals refused INVITEs at most this often.
    static constexpr int kRefusedReportMs = 60000;

    SipLines(Clock& clock, SipConfig config);
    ~SipLines() override;
    SipLines(const SipLines&) = delete;
    SipLines& operator=(const SipLines&) = delete;

    // Binds the Listen address and registers the accounts.
    Result start();

    // One status line for the journal: the text id, the line, a detail. Posted
    // like events. Never holds a password.
    std::function<void(int textId, int line, const QString& detail)> onStatus;

    int deviceCount() const { return static_cast<int>(m_lines.size()); }
    const SipConfig& config() const { return m_config; }
    std::uint16_t boundPort() const { return m_stack.boundPort(); }
    // Whether the line's account is registered (or needs no registration).
    bool isRegistered(int device) const;

    // TelephonyService
    QString backendName() const override { return QStringLiteral("sip"); }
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

    struct Call {
        enum class State { Offering, Dialing, Connected, Disconnected, Idle };
        std::uint32_t handle = 0;
        int sip = 0; // the stack's id of the call
        State state = State::Offering;
        bool incoming = true;
        bool answering = false;
        int rings = 0;
        std::int64_t lastRingMs = -1;
        std::int64_t offeredMs = 0;
        bool callInfoSent = false;
        SipCallerId callerId;
        std::uint32_t monitor = 0;
        bool generating = false;
        bool keyEvents = false; // the far end takes keys as telephone events
        bool deallocated = false;
        std::uint64_t packets = 0;
        std::int64_t lastPacketMs = 0;
    };
    // One piece of audio for the line: a wave-out buffer or a generated tone.
    struct TxItem {
        std::uint32_t waveHandle = 0; // 0: a tone of call `hCall`
        WaveHeader* header = nullptr;
        std::uint32_t hCall = 0;
        std::int64_t endPos = 0; // played position of the stack when it is done
    };
    struct Line {
        int index = 0;
        SipAccount account;
        std::uint32_t hLine = 0;
        std::uint32_t instance = 0;
        std::uint32_t lineStates = 0;
        std::map<std::uint32_t, Call> calls;
        std::uint32_t currentCall = 0;
        std::uint32_t waveIn = 0;
        std::uint32_t waveOut = 0;
        std::vector<std::int16_t> rxFifo;
        std::deque<TxItem> tx;
        std::int64_t queued = 0;               // samples handed to the stack in the current call
        QString registration;                  // the last registration state journaled
        std::pair<int, QString> pendingStatus; // said when the line opens
        std::int64_t lastRefusedMs = -1;
        bool registered = false;
        Call* current();
    };

private:
    void tick();
    void handle(const SipEvent& e);
    Line* lineOfAccount(int account);
    Line* lineOfSipCall(int sip, Call** call);
    void offer(Line& l, Call& c);
    void ring(Line& l, Call& c);
    void endCall(Line& l, Call& c, std::uint32_t state, std::uint32_t mode);
    void cancelTone(Line& l, Call& c);
    void report(Line& l, const SipEvent& e);

    void post(std::function<void()> delivery);
    void postLineEvent(Line& l, std::uint32_t hCall, std::uint32_t msg, std::uint32_t p1,
                       std::uint32_t p2 = 0, std::uint32_t p3 = 0);
    void postRing(Line& l, std::uint32_t hCall, std::uint32_t count);
    void postStatus(int textId, int line, const QString& detail);
    Line* lineOfCall(std::uint32_t hCall);
    Line* lineOfHandle(std::uint32_t hLine);

    // Wave devices (SipLinesAudio.cpp).
    Sound waveSound(int device) override;
    int waveDeviceCount() const override { return deviceCount(); }
    void postWaveDelivery(std::function<void()> delivery) override { post(std::move(delivery)); }
    void playWaveBuffer(int device, std::uint32_t handle, WaveHeader* header,
                        std::vector<std::int16_t>&& pcm) override;
    void returnWaveBuffers(int device, std::uint32_t handle) override;
    bool waveBuffersQueued(int device, std::uint32_t handle) const override;
    void completePlayed(Line& l);
    void returnAllPlayback(Line& l, std::uint32_t onlyHandle);
    bool queueAudio(Line& l, std::vector<std::int16_t>&& pcm, TxItem item);

    Clock& m_clock;
    SipConfig m_config;
    SipStack m_stack;
    std::vector<std::unique_ptr<Line>> m_lines;
    LineCallbackFn m_callback;
    std::uint32_t m_hLineApp = 0;
    PostedDeliveries m_deliveries{m_clock};
    std::unique_ptr<Timer> m_tick;
    std::uint32_t m_nextLine = 0x300;
    std::uint32_t m_nextCall = 0x80000;
    std::int32_t m_nextRequest = 1;
};
