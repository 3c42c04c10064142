// The line operations only the simulated lines answer in their own way: the
// far end's side of each call. What every line device answers alike (handles,
// caller identity, release, shutdown) is TapiLineSet's.

#include "audio/DtmfTone.h"
#include "base/Clock.h"
#include "telephony/LineArguments.h"
#include "telephony/sim/SimLines.h"

using namespace tapi;

std::uint32_t SimLines::highestApiVersion(std::uint32_t device) const
{
    return m_lines[device]->config.apiVersion;
}

std::int32_t SimLines::lineGetDevCaps(std::uint32_t hLineApp, std::uint32_t device,
                                      std::uint32_t apiVersion, LineDevCaps& caps)
{
    // A failure set with failOperation is tested before the real checks, here and in the
    // operations below, so a script can make a call fail whatever its arguments are.
    if (std::int32_t r = injected("lineGetDevCaps", static_cast<int>(device)))
        return r;
    if (std::int32_t r = CheckLineDevice(hLineApp, m_hLineApp, device, m_lines.size()))
        return r;
    const SimDeviceConfig& config = m_lines[device]->config;
    if (std::int32_t r = CheckLineApiVersion(apiVersion, config.apiVersion))
        return r;
    caps.lineName = config.name;
    caps.mediaModes = config.mediaModes;
    caps.playsWhileRecording = true;
    return 0;
}

std::int32_t SimLines::lineOpen(std::uint32_t hLineApp, std::uint32_t device, std::uint32_t& hLine,
                                std::uint32_t apiVersion, std::uint32_t instance,
                                std::uint32_t privileges, std::uint32_t mediaModes)
{
    if (std::int32_t r = injected("lineOpen", static_cast<int>(device)))
        return r;
    if (std::int32_t r = CheckLineDevice(hLineApp, m_hLineApp, device, m_lines.size()))
        return r;
    SimLine& l = *m_lines[device];
    if (std::int32_t r = CheckLineApiVersion(apiVersion, l.config.apiVersion))
        return r;
    if (std::int32_t r = CheckOwnerMediaModes(privileges, mediaModes, l.config.mediaModes))
        return r;
    // A device has one opener at a time: hLine stays nonzero until closeDevice clears it.
    if (l.hLine != 0)
        return LINEERR_ALLOCATED;
    // Numbers count up from 0x100, so a handle kept from before a close differs from the one the
    // next opening gets.
    l.hLine = m_nextLine++;
    l.instance = instance;
    l.lineStates = 0;
    hLine = l.hLine;
    return 0;
}

std::int32_t SimLines::lineAnswer(std::uint32_t hCall)
{
    SimCallRecord* call = liveCall(hCall);
    // The call is looked up first so that a failure rule for one device can match. An unknown
    // handle passes -1, which matches rules for any device but none tied to a particular one.
    if (std::int32_t r = injected("lineAnswer", call ? call->device : -1))
        return r;
    if (!call)
        return LINEERR_INVALCALLHANDLE;
    if (call->state != SimCallState::Offering)
        return LINEERR_INVALCALLSTATE;
    call->ringing = false;
    // setState stops this timer for Disconnected and Idle but not for Connected. The same slot
    // holds the caller's giving up after the last ring.
    m_callTimers[hCall].ring.cancel();
    note(*call, QStringLiteral("answer"));
    setState(*call, SimCallState::Connected, LINECALLSTATE_CONNECTED);
    return 0;
}

std::int32_t SimLines::lineDrop(std::uint32_t hCall)
{
    SimCallRecord* call = liveCall(hCall);
    if (std::int32_t r = injected("lineDrop", call ? call->device : -1))
        return r;
    if (!call)
        return LINEERR_INVALCALLHANDLE;
    if (call->state == SimCallState::Idle)
        return LINEERR_INVALCALLSTATE;
    // The order matters: the program is told that the tones were cancelled before it is told IDLE,
    // and endCall comes last because setState would create the timer entry anew. The record stays
    // with the line, in state Idle, until the call is released, so a second drop gets
    // LINEERR_INVALCALLSTATE.
    cancelGenerate(*call);
    setState(*call, SimCallState::Idle, LINECALLSTATE_IDLE);
    endCall(*call);
    return 0;
}

std::int32_t SimLines::lineMakeCall(std::uint32_t hLine, std::uint32_t& hCall,
                                    const QString& number, std::uint32_t countryCode)
{
    Q_UNUSED(countryCode);
    SimLine* l = lineOfHandle(hLine);
    if (std::int32_t r = injected("lineMakeCall", l ? l->index : -1))
        return r;
    if (!l)
        return LINEERR_INVALLINEHANDLE;
    // A busy or disconnected call still holds the line; currentCall is cleared by endCall, reached
    // through lineDrop or closeDevice.
    if (l->currentCall != 0)
        return LINEERR_CALLUNAVAIL;
    SimCallRecord& call = newCall(*l, false);
    call.dialledNumber = number;
    note(call, QStringLiteral("number ") + number);
    // Set directly, because newCall has already noted "dialled" and setState would write that step
    // a second time.
    call.state = SimCallState::Dialing;
    hCall = call.handle;
    postCallEvent(call, LINE_CALLSTATE, LINECALLSTATE_DIALING);
    postCallEvent(call, LINE_CALLSTATE, LINECALLSTATE_PROCEEDING);

    const SimOutgoing outgoing = l->nextOutgoing.value_or(SimOutgoing{});
    l->nextOutgoing.reset();
    // Such a call gets no timer and stays in Dialing until it is dropped, hung up or its line is
    // closed.
    const bool ringsOn = outgoing.kind == SimOutgoing::Kind::Never && outgoing.afterMs <= 0;
    if (!ringsOn) {
        const std::uint32_t handle = call.handle;
        const SimOutgoing::Kind kind = outgoing.kind;
        // The callback keeps the handle, not the record, and looks it up again, since the call may
        // have been dropped or released by then. A negative delay counts as 0.
        m_callTimers[handle].outgoing =
            m_clock.singleShot(std::max(outgoing.afterMs, 0), [this, handle, kind] {
                SimCallRecord* c = liveCall(handle);
                if (!c || c->state != SimCallState::Dialing)
                    return;
                switch (kind) {
                case SimOutgoing::Kind::Busy:
                    setState(*c, SimCallState::Busy, LINECALLSTATE_BUSY, LINEBUSYMODE_STATION);
                    break;
                case SimOutgoing::Kind::Never:
                    setState(*c, SimCallState::Disconnected, LINECALLSTATE_DISCONNECTED,
                             LINEDISCONNECTMODE_NOANSWER);
                    break;
                case SimOutgoing::Kind::Answer:
                    setState(*c, SimCallState::Connected, LINECALLSTATE_CONNECTED);
                    break;
                }
            });
    }
    return m_nextRequest++;
}

std::int32_t SimLines::lineMonitorDigits(std::uint32_t hCall, std::uint32_t digitModes)
{
    SimCallRecord* call = liveCall(hCall);
    if (std::int32_t r = injected("lineMonitorDigits", call ? call->device : -1))
        return r;
    if (!call)
        return LINEERR_INVALCALLHANDLE;
    if (call->state == SimCallState::Idle)
        return LINEERR_INVALCALLSTATE;
    // The function keys tests this at each press, so a new value counts from the next key on and 0
    // turns reporting off.
    call->monitorModes = digitModes;
    return 0;
}

std::int32_t SimLines::lineGenerateDigits(std::uint32_t hCall, std::uint32_t digitMode,
                                          const QString& digits, std::uint32_t durationMs)
{
    SimCallRecord* call = liveCall(hCall);
    if (std::int32_t r = injected("lineGenerateDigits", call ? call->device : -1))
        return r;
    if (!call)
        return LINEERR_INVALCALLHANDLE;
    if (std::int32_t r = CheckDtmfDigits(digitMode, digits))
        return r;
    if (call->state != SimCallState::Connected)
        return LINEERR_INVALCALLSTATE;
    // A new request ends the one still sounding; an empty one only does that.
    cancelGenerate(*call);
    if (digits.isEmpty())
        return 0;

    const int toneMs = GeneratedToneMs(durationMs, kDefaultToneMs);
    // Each key sounds for the duration and is followed by as much silence.
    std::vector<std::int16_t> pcm;
    // Silence goes before each key but the first, so none trails the last. At 8 samples per ms, a
    // 250 ms gap is 2000 zero samples.
    for (int i = 0; i < digits.size(); ++i) {
        if (i > 0)
            pcm.insert(pcm.end(), static_cast<std::size_t>(toneMs * 8), 0);
        AppendDtmfTone(digits[i].toUpper(), toneMs, pcm);
    }
    // This is n tones and n - 1 gaps: three keys of 250 ms take 3 * 250 * 2 - 250 = 1250 ms.
    const int totalMs = static_cast<int>(digits.size()) * toneMs * 2 - toneMs;
    call->generating = true;
    const QString what = QStringLiteral("tone:") + digits.toUpper();
    // The sound enters the record when the last tone ends, so tones cut short by cancelGenerate
    // leave neither samples nor a "heard" step.
    m_callTimers[hCall].generate =
        m_clock.singleShot(totalMs, [this, hCall, what, pcm = std::move(pcm)] {
            SimCallRecord* c = liveCall(hCall);
            if (!c || !c->generating)
                return;
            c->generating = false;
            c->heardPcm.insert(c->heardPcm.end(), pcm.begin(), pcm.end());
            c->heardEvents.push_back(what);
            note(*c, QStringLiteral("heard ") + what);
            postCallEvent(*c, LINE_GENERATE, LINEGENERATETERM_DONE);
        });
    return 0;
}

void SimLines::callReleased(SimLine& l, std::uint32_t hCall)
{
    releaseCall(l, hCall);
}

std::int32_t SimLines::lineClose(std::uint32_t hLine)
{
    SimLine* l = lineOfHandle(hLine);
    if (std::int32_t r = injected("lineClose", l ? l->index : -1))
        return r;
    if (!l)
        return LINEERR_INVALLINEHANDLE;
    closeDevice(*l);
    return 0;
}

// A shutdown closes every line whatever lineClose was made to answer.
void SimLines::closeLine(SimLine& l)
{
    closeDevice(l);
}

void SimLines::closeDevice(SimLine& l)
{
    // Closing a line drops and frees its calls without further events.
    if (SimCallRecord* call = liveCall(l.currentCall)) {
        // The fields are set by hand because setState would post an event. An unanswered call
        // keeps -1 in disconnectedAtMs, and one the far end hung up earlier keeps that time.
        note(*call, QStringLiteral("line closed"));
        call->generating = false;
        call->state = SimCallState::Idle;
        call->ringing = false;
        if (call->connectedAtMs >= 0 && call->disconnectedAtMs < 0)
            call->disconnectedAtMs = m_clock.nowMs();
        endCall(*call);
    }
    // Dropped calls not yet released are still in the map, so they go too. The loop ends because
    // releaseCall takes the entry it is given out of the map.
    while (!l.calls.empty())
        releaseCall(l, l.calls.begin()->first);
    l.hLine = 0;
    l.lineStates = 0;
}
