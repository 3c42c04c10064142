#pragma once

#include "base/AudioService.h"
#include "base/Clock.h"
#include "base/TelephonyService.h"
#include "telephony/modem/ModemCallerId.h"
#include "telephony/modem/ModemConstants.h"
#include "telephony/modem/ModemProbe.h"
#include "telephony/modem/SerialPort.h"
#include "telephony/modem/V253Stream.h"
#include "telephony/modem/VoiceCoding.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// One voice modem's state machine: setting it up, rings and caller identity,
// answering, dialling, the audio streams of a call, hanging up and faults. It
// knows its modem and its calls, and tells its owner (ModemLines) what happened
// through the Events it was made with.
class ModemLine : public ModemConstants {
public:
    // What the line tells the backend that owns it. Every call comes from inside
    // the line's own work; the owner posts what the program must see, so nothing
    // reaches the program from inside an operation.
    struct Events {
        // A line event of call `hCall` (LINE_CALLSTATE, LINE_CALLINFO,
        // LINE_GENERATE, LINE_MONITORDIGITS) with its parameters.
        std::function<void(std::uint32_t hCall, std::uint32_t msg, std::uint32_t p1,
                           std::uint32_t p2)>
            lineEvent;
        // Ring `count` of call `hCall`.
        std::function<void(std::uint32_t hCall, std::uint32_t count)> ring;
        // A status line: a text id (ModemConstants) and a detail.
        std::function<void(int textId, const QString& detail)> status;
        // The line played this far into the call (-1: the audio went nowhere);
        // the owner returns the wave-out buffers that are done.
        std::function<void(std::int64_t playedSamples)> played;
        // Audio from the line waits in rxFifo for the call's wave-in buffers.
        std::function<void()> captured;
        // A handle for a new call, unique across the owner's lines.
        std::function<std::uint32_t()> nextCallHandle;
    };
    struct Traffic {
        std::int64_t bytesIn = 0;
        std::int64_t bytesOut = 0;
    };

    enum class Phase {
        Closed,       // not opened by the program
        Init,         // setting the modem up
        Idle,         // on hook, waiting for rings
        Answering,    // going off hook
        Dialing,      // ATD sent
        Command,      // off hook, between streams
        StartingRx,   // AT+VRX sent
        Receiving,    // audio from the line
        StoppingRx,   // DLE ! sent
        StartingTx,   // AT+VTX sent
        Transmitting, // audio into the line
        EndingTx,     // DLE ETX sent
        HangingUp,
        Lost, // the port failed; reopened every few seconds
    };
    struct Call {
        enum class State { Offering, Dialing, Connected, Disconnected, Idle };
        std::uint32_t handle = 0;
        State state = State::Offering;
        bool incoming = true;
        int rings = 0;
        std::int64_t lastRingMs = -1;
        int intervalMs = 0;
        bool callInfoSent = false;
        ModemCallerId callerId;
        std::uint32_t monitor = 0;
        bool generating = false;
        bool dtmfPress = false;    // between DLE / and DLE ~
        bool dtmfReported = false; // the key of this press was reported
        bool deallocated = false;
        // Audio went from the computer into the call (a greeting, a tone): the
        // machine answered it, so the caller is leaving a message.
        bool machineSpoke = false;
        // A message may end on a short silence; a conversation goes on through
        // one, as for a caller on hold.
        bool isMessage() const { return incoming && machineSpoke; }
    };
    // One piece of audio for the line: a wave-out buffer or a generated tone.
    struct TxItem {
        std::vector<std::int16_t> pcm;
        std::uint32_t waveHandle = 0; // 0: a tone of call `hCall`
        WaveHeader* header = nullptr;
        std::uint32_t hCall = 0;
        std::size_t sent = 0;
        std::int64_t startPos = -1; // stream position of its first sample
    };
    struct Step {
        QByteArray command; // sent with a CR unless raw
        bool raw = false;
        int timeoutMs = kCommandMs;
        bool optional = false; // an ERROR is no failure
        QString feature;       // named once in the status when refused
        // Called with the final reply; returning false fails the script.
        std::function<bool(v253::Reply)> check;
        // Called instead of failing when no reply came in time; it carries the
        // script on.
        std::function<void()> noAnswer;
    };

    ModemLine(Clock& clock, int index, ModemInfo info, Events events);
    ModemLine(const ModemLine&) = delete;
    ModemLine& operator=(const ModemLine&) = delete;

    // Port and modem.
    bool openPort();
    void received(const char* data, qsizetype size);
    void handleLine(const QByteArray& text);
    void handleEvent(char code);
    void handleAudio(const QByteArray& bytes);
    void heardQuiet(const std::vector<std::int16_t>& pcm);
    void fault(const QString& reason);
    void missing();
    void scheduleReopen();
    void tryReopen();
    bool adoptProbed();

    // Commands: one script at a time, one step at a time.
    void run(std::vector<Step> steps, std::function<void(bool)> done);
    void nextStep();
    void endScript(bool ok);
    void finishStep(v253::Reply reply);
    bool busy() const { return m_scriptActive; }
    std::vector<Step> setupSteps(bool full);
    std::vector<Step> formatSteps();
    void setUp(bool afterFault);

    // Calls.
    Call* current();
    void ring();
    void callerIdComplete();
    void giveUpRinging();
    void answer();
    void dial(const QString& number);
    void farEndGone(std::uint32_t mode);
    void dialTone();
    void drop();
    void hangUp();
    void hangUpByDtr();
    void abandonStream();
    void setCallState(Call& c, Call::State s, std::uint32_t tapiState, std::uint32_t p2 = 0);
    void cancelTone(Call& c);

    // Audio.
    void steer();
    void startRx();
    void stopRx(std::function<void()> then);
    void startTx();
    void endTx(std::function<void()> then);
    void onTick();
    void updateTick();
    void sendAhead(std::int64_t played);
    std::int64_t playedPosition() const;
    bool streaming() const;

    Events events;
    Clock& clock;
    const int index;
    ModemInfo info;
    std::vector<VoiceFormatOffer> ranked;
    std::size_t formatIndex = 0;
    bool callerIdWorks = true;
    bool silenceWorks = true;
    bool dialToneDoubtful = false;     // reports dial tones while it plays or answers
    std::int64_t dialToneHeardMs = -1; // a first report waiting for its repeat
    std::int64_t quietSinceMs = -1;    // the line has been near-silent since
    QStringList featuresReported;

    SerialPort port;
    v253::StreamParser parser;
    VoiceDecoder decoder;
    VoiceEncoder encoder;
    Phase phase = Phase::Closed;
    bool faultReported = false;
    bool probeRefused = false; // an awaited modem's port answered the probe with no modem
    OneShot reopenTimer;
    Traffic traffic;

    // TAPI side.
    std::uint32_t hLine = 0;
    std::uint32_t instance = 0;
    std::uint32_t lineStates = 0;
    std::map<std::uint32_t, Call> calls;
    std::uint32_t currentCall = 0;
    CallerIdCollector callerId;
    OneShot callerIdClose;
    OneShot giveUp;
    OneShot dtrTimer;

    // Command engine.
    bool m_scriptActive = false;
    bool m_awaiting = false;
    std::deque<Step> m_steps;
    Step m_step;
    std::function<void(bool)> m_scriptDone;
    OneShot m_stepTimeout;
    std::vector<std::function<void()>> m_afterScript;

    // Audio.
    std::unique_ptr<Timer> tick;
    std::deque<TxItem> tx;
    std::int64_t txSent = 0; // stream position of the next sample to send
    std::int64_t txBase = 0; // stream position playing at txStartMs
    std::int64_t txStartMs = 0;
    std::vector<std::int16_t> rxFifo;
    std::int64_t lastFillMs = 0;
    std::int64_t lastRxMs = 0;
    std::uint32_t waveIn = 0;
    std::uint32_t waveOut = 0;
};
