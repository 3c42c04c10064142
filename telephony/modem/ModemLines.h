#pragma once

#include "base/Clock.h"
#include "base/AudioService.h"
#include "telephony/PostedDeliveries.h"
#include "base/TelephonyService.h"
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
class ModemLines final : public TelephonyService, public AudioService {
public:
    static constexpr int kCommandMs = 3000;      // an ordinary command's answer
    static constexpr int kAnswerMs = 5000;       // going off hook
    static constexpr int kDialMs = 90000;        // dialling until answered or refused
    static constexpr int kReopenMs = 3000;       // between attempts to reopen a lost port
    static constexpr int kReprobeMs = 30000;     // an awaited port there but with no modem
    static constexpr int kProbeAnswerMs = 400;   // an awaited modem's answers when it appears
    static constexpr int kStreamGapMs = 4000;    // receive stream silent this long: a fault
    static constexpr int kTickMs = 20;           // pacing of the audio going out
    static constexpr int kLeadMs = 300;          // audio kept queued in the modem ahead of time
    static constexpr int kFirstGiveUpMs = 10000; // ringing stopped when no ring came this long
    static constexpr int kCallerIdQuietMs = 300; // caller identity lines end when none follows
    // A modem known to report dial tones that are not there is believed only
    // when it reports one again this long after the first, while recording.
    static constexpr int kDialToneAgainMinMs = 1000;
    static constexpr int kDialToneAgainMaxMs = 8000;
    // Near-silence from the line this long ends a message, as the modem's own
    // silence detection (asked for with the same length) would: some modems
    // refuse it, some accept it and never report. A conversation (picked up on
    // an extension, or dialled) may go quiet far longer, a caller on hold
    // without music, and ends on the modem's reports or on a minute of quiet.
    static constexpr int kSilenceEndsCallMs = 7000;
    static constexpr int kSilenceEndsConversationMs = 60000;
    // Hanging up by DTR: held low this long, then the modem is given time to
    // come back before it is set up again (some hang up only seconds later).
    static constexpr int kDtrLowMs = 1000;
    static constexpr int kDtrSettleMs = 2000;
    static constexpr int kQuietRms = 200; // of 16-bit samples, about -44 dB of full scale

    // Status lines (TextTable ids) with the line and a detail.
    static constexpr int kTextFault = 1500;
    static constexpr int kTextBack = 1501;
    static constexpr int kTextFeatureMissing = 1502;
    static constexpr int kTextMissing = 1503;

    ModemLines(Clock& clock, std::vector<ModemInfo> modems);
    ~ModemLines() override;
    ModemLines(const ModemLines&) = delete;
    ModemLines& operator=(const ModemLines&) = delete;

    // One status line for the journal: the text id, the line, a detail. Posted
    // like events.
    std::function<void(int textId, int line, const QString& detail)> onStatus;

    int deviceCount() const { return static_cast<int>(m_lines.size()); }
    const ModemInfo& modem(int device) const;
    // Statistics of the serial path (benchmarks, diagnostics).
    struct Traffic {
        std::int64_t bytesIn = 0;
        std::int64_t bytesOut = 0;
    };
    Traffic traffic(int device) const;
    // Whether the line's port is open and its modem set up (tests wait for it).
    bool isReady(int device) const;

    // TelephonyService
    QString backendName() const override { return QStringLiteral("modem"); }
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

    // AudioService: device ids are line indexes (lineGetID). The mapper is not
    // offered: every call's audio belongs to its modem.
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

    struct Line;

private:
    friend struct Line;
    struct WaveIn;
    struct WaveOut;

    void post(std::function<void()> delivery);
    void postLineEvent(Line& l, std::uint32_t hCall, std::uint32_t msg, std::uint32_t p1,
                       std::uint32_t p2 = 0, std::uint32_t p3 = 0);
    void postStatus(int textId, int line, const QString& detail);
    void postWave(WaveCallbackFn callback, std::uint32_t handle, std::uint32_t msg,
                  WaveHeader* header);
    Line* lineOfCall(std::uint32_t hCall);
    Line* lineOfHandle(std::uint32_t hLine);

    // Audio half (ModemLinesAudio.cpp).
    void deliverCapture(Line& l);
    void completePlayed(Line& l, std::int64_t playedSamples);
    void returnAllPlayback(Line& l, std::uint32_t onlyHandle);

    Clock& m_clock;
    std::vector<std::unique_ptr<Line>> m_lines;
    LineCallbackFn m_callback;
    std::uint32_t m_hLineApp = 0;
    std::map<std::uint32_t, std::unique_ptr<WaveIn>> m_waveIns;
    std::map<std::uint32_t, std::unique_ptr<WaveOut>> m_waveOuts;
    PostedDeliveries m_deliveries{m_clock};
    std::uint32_t m_nextLine = 0x200;
    std::uint32_t m_nextCall = 0x20000;
    std::uint32_t m_nextWave = 1;
    std::int32_t m_nextRequest = 1;
};
