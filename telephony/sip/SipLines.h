#pragma once

#include "base/AudioService.h"
#include "base/Clock.h"
#include "base/Result.h"
#include "base/TelephonyService.h"
#include "telephony/LineWaveDevices.h"
#include "telephony/TapiLineSet.h"
#include "telephony/sip/SipConfig.h"
#include "telephony/sip/SipLine.h"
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
class SipLines final : public TapiLineSet<SipLine>, public LineWaveDevices {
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
    // Calls turned away are journaled one by one up to this many a minute.
    static constexpr int kTurnedAwayNamedPerMinute = 10;
    static constexpr int kTurnedAwayWindowMs = 60000;
    // Datagrams that are no call are counted, and said at most this often on
    // standard error.
    static constexpr int kStraysReportMs = 60000;

    SipLines(Clock& clock, SipConfig config);
    ~SipLines() override;
    SipLines(const SipLines&) = delete;
    SipLines& operator=(const SipLines&) = delete;

    // Binds the Listen address and registers the accounts.
    Result start();
    // The house's phones an exchange line rings; before start() only.
    void setPhoneDirectory(PhoneDirectory* directory) { m_stack.setPhoneDirectory(directory); }

    // Status lines (onStatus) never hold a password.
    const SipConfig& config() const { return m_config; }
    std::uint16_t boundPort() const { return m_stack.boundPort(); }
    // The house's phones of an exchange line; from any thread.
    std::vector<PhoneRegistration> phoneRegistrations() { return m_stack.phoneRegistrations(); }
    // Whether the line's account is registered (or needs no registration).
    bool isRegistered(int device) const;

    // TelephonyService
    QString backendName() const override { return QStringLiteral("sip"); }
    std::int32_t lineGetDevCaps(std::uint32_t hLineApp, std::uint32_t device,
                                std::uint32_t apiVersion, LineDevCaps& caps) override;
    std::int32_t lineOpen(std::uint32_t hLineApp, std::uint32_t device, std::uint32_t& hLine,
                          std::uint32_t apiVersion, std::uint32_t instance,
                          std::uint32_t privileges, std::uint32_t mediaModes) override;
    std::int32_t lineGetCallInfo(std::uint32_t hCall, LineCallInfo& info) override;
    std::int32_t lineAnswer(std::uint32_t hCall) override;
    std::int32_t lineDrop(std::uint32_t hCall) override;
    std::int32_t lineRingExtensions(std::uint32_t hCall, const QString& number,
                                    const QString& name) override;
    std::int32_t lineMakeCall(std::uint32_t hLine, std::uint32_t& hCall, const QString& number,
                              std::uint32_t countryCode) override;
    std::int32_t lineMonitorDigits(std::uint32_t hCall, std::uint32_t digitModes) override;
    std::int32_t lineGenerateDigits(std::uint32_t hCall, std::uint32_t digitMode,
                                    const QString& digits, std::uint32_t durationMs) override;
    std::int32_t lineClose(std::uint32_t hLine) override;

    using Line = SipLine;
    using Call = SipLine::Call;
    using TxItem = SipLine::TxItem;

private:
    // The line set (SipLines.cpp).
    Line* lineOfAccount(int account);
    Line* lineOfSipCall(int sip, Call** call);

    // Time (SipLinesTicks.cpp).
    void tick();
    void takeWaitingCall(Line& l);
    // Polls only while there is work: a call offered, waiting, dialled or connected,
    // or sound still to play. Otherwise the stack's wake or a report's minute
    // brings the next tick, so an idle line never wakes the program.
    void scheduleTicks();
    bool busy();

    // What the stack reports of the calls (SipLinesCalls.cpp).
    void handle(const SipEvent& e);
    void incoming(const SipEvent& e);
    void placedByPhone(const SipEvent& e);
    void offer(Line& l, Call& c);
    void ring(Line& l, Call& c);
    // The call is connected for the program: its audio is heard and sent from now.
    void connected(Line& l, Call& c, bool keyEvents);
    void endCall(Line& l, Call& c, std::uint32_t state, std::uint32_t mode);
    void cancelTone(Line& l, Call& c);
    void dropUnseen(Line& l, Call& c);

    // What the lines journal (SipLinesReports.cpp).
    void report(Line& l, const SipEvent& e);
    void turnedAway(Line& l, int text, const QString& number);
    void sayStrays();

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

    SipConfig m_config;
    SipStack m_stack;
    std::unique_ptr<Timer> m_tick;
    std::unique_ptr<Wake> m_wake;
    OneShot m_later;
    std::uint32_t m_nextLine = 0x300;
    std::uint32_t m_nextCall = 0x80000;
    std::int32_t m_nextRequest = 1;
    SipStack::Strays m_strays;
    std::int64_t m_straysSaidMs = -1;
};
