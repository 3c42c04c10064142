#pragma once

#include "base/Clock.h"
#include "base/LineTable.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

struct Core;
class RingCadence;

// The line callback and the call-state machine. Every event of the opened lines
// reaches `LineCallback`, one at a time on the UI thread; the call-state handler
// follows each call from OFFERING to IDLE and, when a call connects, decides
// between the greeting (answered by ring count), the delayed recording of an
// outgoing call (`Timer4`, kind "O") and an immediate recording (kind "M",
// picked up on an extension). A line has no state variable of its own: its state
// is hCall, autoAnswered, dialOutPending, recording, the running timers and which
// call is connected.
//
// Events for a call or line handle that no line holds are ignored (except
// OFFERING, which finds its line through the call's hLine).
class CallStates {
public:
    CallStates(Core& core, RingCadence& rings);
    ~CallStates();

    // Given to lineInitialize. dwCallbackInstance is not read. An exception out
    // of a handler ends that handler only; the next event is handled normally.
    void LineCallback(std::uint32_t hDevice, std::uint32_t dwMsg, std::uint32_t dwCallbackInstance,
                      std::uint32_t dwParam1, std::uint32_t dwParam2, std::uint32_t dwParam3);
    // `mode` is dwParam2: the busy or disconnect mode.
    void OnCallState(std::uint32_t hCall, std::uint32_t callState, std::uint32_t mode = 0);
    // LINE_GENERATE, whatever its termination reason: the star tone after the
    // greeting is done, the answered call's recording (kind "A") starts.
    void OnGenerateDone(std::uint32_t hCall);

    // 1000 ms after an outgoing call connected: its recording starts.
    Timer& Timer4(int n) { return *m_timer4[static_cast<std::size_t>(n)]; }
    void Timer4_Timer(int n);
    // 500 ms after a recording was ended: the call is dropped.
    Timer& timDropCall(int n) { return *m_timDropCall[static_cast<std::size_t>(n)]; }
    void timDropCall_Timer(int n);
    // Arms timDropCall(n); also installed as core.hooks.EnableDropCall.
    void EnableDropCall(int n);
    // Asks for the "*" tone after the greeting played to call hCall; installed as
    // core.hooks.SendStarTone. The answered call's recording starts when
    // LINE_GENERATE reports the tone, at once when the line refuses it, or when
    // `timToneDone` (2000 ms) sees no report: the caller's message must not wait
    // on a tone. A greeted call that has disconnected, or left the line, gets
    // neither tone nor recording.
    void SendStarTone(int n, std::uint32_t hCall);
    Timer& timToneDone(int n) { return *m_timToneDone[static_cast<std::size_t>(n)]; }
    void timToneDone_Timer(int n);

    // Installs the hooks this subsystem offers the others (EnableDropCall,
    // SendStarTone).
    void InstallHooks();

    // Asked once an answered call's greeting has played: true (and journaled)
    // when the disk is too full to take a message, and the greeting was all the
    // call gets. Set by the assembly; empty, every greeted call is recorded.
    std::function<bool(int n)> diskAnnounceOnly;

private:
    void OnOffering(std::uint32_t hCall);
    // DIALING of a call the program did not make: dialled on a phone of the
    // line's own, it is followed as a call of the dial-out window.
    void OnDialledOnExtension(std::uint32_t hCall);
    void OnConnected(int n);
    // BUSY, or DISCONNECTED for want of an answer: on a dialled call still
    // waiting to connect, journaled and shown in the dial-out window.
    void OnDialledFarEnd(int n, int textId);
    void OnDisconnected(int n);
    void OnIdle(int n);
    void StartRecordingOfKind(int n, const QString& kind);
    void StartAnsweredRecording(int n);
    // Below the disk's last limit: no tone, no recording, the call hung up.
    bool AnnounceOnlyForDisk(int n) const;
    void CancelOutgoingRecording(int n);

    Core& m_core;
    RingCadence& m_rings;
    std::array<std::unique_ptr<Timer>, kLineCount> m_timer4;
    std::array<std::unique_ptr<Timer>, kLineCount> m_timDropCall;
    std::array<std::unique_ptr<Timer>, kLineCount> m_timToneDone;
    // The tone's report was given up on and the recording started without it; the
    // report, if it still comes, is not a second start.
    std::array<bool, kLineCount> m_toneGivenUp{};
    // The line's call from CONNECTED until DISCONNECTED or IDLE; 0 otherwise.
    std::array<std::uint32_t, kLineCount> m_connectedCall{};
};
