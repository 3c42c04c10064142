#pragma once

#include "base/AudioService.h"
#include "base/Clock.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <utility>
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
    using State = SimCallState;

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
    struct CallerId {
        QString number, name;
        std::uint32_t flags = 0;
    };
    CallerId callerId;
    bool callInfoSent = false;
    bool callerIdWaitsForRing = false;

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

// One simulated line as the shared line half sees it (TapiLineSet,
// LineWaveDevices), with what the far end set up for its next call and the
// state of its wave devices. Its calls are the live ones; a released call's
// record moves to the backend's ended calls and keeps its address.
struct SimLine {
    using Call = SimCallRecord;

    int index = 0;
    SimDeviceConfig config;
    std::uint32_t hLine = 0; // 0 while closed
    std::uint32_t instance = 0;
    std::uint32_t lineStates = 0; // from lineSetStatusMessages
    std::map<std::uint32_t, SimCallRecord> calls;
    std::uint32_t currentCall = 0;
    std::uint32_t lastCall = 0;

    // Far-end settings given before the call they belong to.
    std::optional<SimCallRecord::CallerId> pendingCallerId;
    std::shared_ptr<const std::vector<std::int16_t>> pendingAudio;
    std::optional<SimOutgoing> nextOutgoing;

    // Wave devices: the open handles, and the far end's sound made up to
    // captureCursor (line-time sample index, clock ms x 8) that waits in rxFifo.
    std::uint32_t waveIn = 0;
    std::uint32_t waveOut = 0;
    std::vector<std::int16_t> rxFifo;
    std::int64_t captureCursor = 0;
    OneShot fill; // the front capture buffer due full

    struct Playing {
        std::uint32_t waveHandle = 0;
        WaveHeader* header = nullptr;
        std::vector<std::int16_t> pcm; // in the line format
    };
    std::deque<Playing> playing;
    std::int64_t headStartMs = 0;
    OneShot play; // the front buffer done playing
};
