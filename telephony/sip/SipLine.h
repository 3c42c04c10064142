#pragma once

#include "base/AudioService.h"
#include "telephony/sip/SipCallerId.h"
#include "telephony/sip/SipConfig.h"

#include <QString>
#include <cstdint>
#include <deque>
#include <map>
#include <utility>
#include <vector>

// One SIP account as a line: its calls (at most one current), what the line
// has heard and not yet handed to the wave-in device, and what it plays.
struct SipLine {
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
        QString calledId; // dialled on a house phone of an exchange line: the number
        // A house phone's call out shown connected on its early audio (the
        // provider's announcement), not answered yet.
        bool early = false;
    };
    // One piece of audio for the line: a wave-out buffer or a generated tone.
    struct TxItem {
        std::uint32_t waveHandle = 0; // 0: a tone of call `hCall`
        WaveHeader* header = nullptr;
        std::uint32_t hCall = 0;
        std::int64_t endPos = 0; // played position of the stack when it is done
    };

    int index = 0;
    SipAccount account;
    std::uint32_t hLine = 0;
    std::uint32_t instance = 0;
    std::uint32_t lineStates = 0;
    std::map<std::uint32_t, Call> calls;
    std::uint32_t currentCall = 0;
    // A call that came while the current one was still being put down: it
    // rings at the caller's end and is offered when the line is free.
    std::uint32_t waitingCall = 0;
    std::uint32_t waveIn = 0;
    std::uint32_t waveOut = 0;
    std::vector<std::int16_t> rxFifo;
    std::deque<TxItem> tx;
    std::int64_t queued = 0;               // samples handed to the stack in the current call
    QString registration;                  // the last registration state journaled
    std::pair<int, QString> pendingStatus; // said when the line opens
    std::int64_t lastRefusedMs = -1;
    // Calls turned away: journaled one by one up to a number a minute, the
    // rest counted.
    std::int64_t turnedAwaySinceMs = -1;
    int turnedAwayNamed = 0;
    int turnedAwayUnnamed = 0;
    bool registered = false;
    Call* current()
    {
        auto it = calls.find(currentCall);
        return it == calls.end() ? nullptr : &it->second;
    }
};
