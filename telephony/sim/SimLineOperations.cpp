// The line operations of the simulated lines, with the checks and results a
// telephony provider gives.

#include "audio/DtmfTone.h"
#include "base/Clock.h"
#include "telephony/LineArguments.h"
#include "telephony/sim/SimLinesInternal.h"

using namespace tapi;

std::int32_t SimLines::lineInitialize(LineCallbackFn callback, const QString& appName,
                                      std::uint32_t& hLineApp, std::uint32_t& deviceCount)
{
    Q_UNUSED(appName);
    if (std::int32_t r = injected("lineInitialize", -1))
        return r;
    if (!callback)
        return LINEERR_INVALPARAM;
    m_callback = std::move(callback);
    m_hLineApp = 0x7A11;
    hLineApp = m_hLineApp;
    deviceCount = static_cast<std::uint32_t>(m_devices.size());
    return 0;
}

std::int32_t SimLines::lineNegotiateAPIVersion(std::uint32_t hLineApp, std::uint32_t device,
                                               std::uint32_t lowVersion, std::uint32_t highVersion,
                                               std::uint32_t& apiVersion)
{
    if (std::int32_t r = injected("lineNegotiateAPIVersion", static_cast<int>(device)))
        return r;
    if (std::int32_t r = CheckLineDevice(hLineApp, m_hLineApp, device, m_devices.size()))
        return r;
    return NegotiateLineApiVersion(lowVersion, highVersion, m_devices[device]->config.apiVersion,
                                   apiVersion);
}

std::int32_t SimLines::lineGetDevCaps(std::uint32_t hLineApp, std::uint32_t device,
                                      std::uint32_t apiVersion, LineDevCaps& caps)
{
    if (std::int32_t r = injected("lineGetDevCaps", static_cast<int>(device)))
        return r;
    if (std::int32_t r = CheckLineDevice(hLineApp, m_hLineApp, device, m_devices.size()))
        return r;
    const SimDeviceConfig& config = m_devices[device]->config;
    if (std::int32_t r = CheckLineApiVersion(apiVersion, config.apiVersion))
        return r;
    caps.lineName = config.name;
    caps.mediaModes = config.mediaModes;
    return 0;
}

std::int32_t SimLines::lineOpen(std::uint32_t hLineApp, std::uint32_t device, std::uint32_t& hLine,
                                std::uint32_t apiVersion, std::uint32_t instance,
                                std::uint32_t privileges, std::uint32_t mediaModes)
{
    if (std::int32_t r = injected("lineOpen", static_cast<int>(device)))
        return r;
    if (std::int32_t r = CheckLineDevice(hLineApp, m_hLineApp, device, m_devices.size()))
        return r;
    Device& d = *m_devices[device];
    if (std::int32_t r = CheckLineApiVersion(apiVersion, d.config.apiVersion))
        return r;
    if (std::int32_t r = CheckOwnerMediaModes(privileges, mediaModes, d.config.mediaModes))
        return r;
    if (d.hLine != 0)
        return LINEERR_ALLOCATED;
    d.hLine = m_nextLine++;
    d.instance = instance;
    d.lineStates = 0;
    hLine = d.hLine;
    return 0;
}

std::int32_t SimLines::lineSetStatusMessages(std::uint32_t hLine, std::uint32_t lineStates,
                                             std::uint32_t addressStates)
{
    Q_UNUSED(addressStates);
    const int device = deviceOfLine(hLine);
    if (std::int32_t r = injected("lineSetStatusMessages", device))
        return r;
    if (device < 0)
        return LINEERR_INVALLINEHANDLE;
    m_devices[device]->lineStates = lineStates;
    return 0;
}

std::int32_t SimLines::lineGetCallInfo(std::uint32_t hCall, LineCallInfo& info)
{
    SimCallRecord* call = liveCall(hCall);
    if (std::int32_t r = injected("lineGetCallInfo", call ? call->device : -1))
        return r;
    if (!call)
        return LINEERR_INVALCALLHANDLE;
    info.hLine = m_devices[call->device]->hLine;
    if (call->callerIdKnown) {
        info.callerIdFlags = call->callerIdFlags;
        info.callerId = call->callerNumber;
        info.callerIdName = call->callerName;
    } else {
        info.callerIdFlags = LINECALLPARTYID_UNKNOWN;
        info.callerId.clear();
        info.callerIdName.clear();
    }
    return 0;
}

std::int32_t SimLines::lineGetID(std::uint32_t hLine, std::uint32_t hCall, std::uint32_t select,
                                 const QString& deviceClass, std::int32_t& deviceId)
{
    int device = -1;
    if (select == LINECALLSELECT_CALL) {
        const SimCallRecord* call = liveCall(hCall);
        device = call ? call->device : -1;
    } else if (select == LINECALLSELECT_LINE) {
        device = deviceOfLine(hLine);
    }
    if (std::int32_t r = injected("lineGetID", device))
        return r;
    if (std::int32_t r = CheckCallSelect(select))
        return r;
    if (device < 0)
        return UnknownSelectedHandle(select);
    if (std::int32_t r = CheckWaveDeviceClass(deviceClass))
        return r;
    deviceId = device;
    return 0;
}

std::int32_t SimLines::lineAnswer(std::uint32_t hCall)
{
    SimCallRecord* call = liveCall(hCall);
    if (std::int32_t r = injected("lineAnswer", call ? call->device : -1))
        return r;
    if (!call)
        return LINEERR_INVALCALLHANDLE;
    if (call->state != SimCallState::Offering)
        return LINEERR_INVALCALLSTATE;
    call->ringing = false;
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
    cancelGenerate(*call);
    setState(*call, SimCallState::Idle, LINECALLSTATE_IDLE);
    endCall(*call);
    return 0;
}

std::int32_t SimLines::lineMakeCall(std::uint32_t hLine, std::uint32_t& hCall,
                                    const QString& number, std::uint32_t countryCode)
{
    Q_UNUSED(countryCode);
    const int device = deviceOfLine(hLine);
    if (std::int32_t r = injected("lineMakeCall", device))
        return r;
    if (device < 0)
        return LINEERR_INVALLINEHANDLE;
    Device& d = *m_devices[device];
    if (d.currentCall != 0)
        return LINEERR_CALLUNAVAIL;
    SimCallRecord& call = newCall(device, false);
    call.dialledNumber = number;
    note(call, QStringLiteral("number ") + number);
    call.state = SimCallState::Dialing;
    hCall = call.handle;
    postLineEvent(call.handle, LINE_CALLSTATE, LINECALLSTATE_DIALING);
    postLineEvent(call.handle, LINE_CALLSTATE, LINECALLSTATE_PROCEEDING);

    const SimOutgoing outgoing = d.nextOutgoing.value_or(SimOutgoing{});
    d.nextOutgoing.reset();
    const bool ringsOn = outgoing.kind == SimOutgoing::Kind::Never && outgoing.afterMs <= 0;
    if (!ringsOn) {
        const std::uint32_t handle = call.handle;
        const SimOutgoing::Kind kind = outgoing.kind;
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
    for (int i = 0; i < digits.size(); ++i) {
        if (i > 0)
            pcm.insert(pcm.end(), static_cast<std::size_t>(toneMs * 8), 0);
        AppendDtmfTone(digits[i].toUpper(), toneMs, pcm);
    }
    const int totalMs = static_cast<int>(digits.size()) * toneMs * 2 - toneMs;
    call->generating = true;
    const QString what = QStringLiteral("tone:") + digits.toUpper();
    m_callTimers[hCall].generate =
        m_clock.singleShot(totalMs, [this, hCall, what, pcm = std::move(pcm)] {
            SimCallRecord* c = liveCall(hCall);
            if (!c || !c->generating)
                return;
            c->generating = false;
            c->heardPcm.insert(c->heardPcm.end(), pcm.begin(), pcm.end());
            c->heardEvents.push_back(what);
            note(*c, QStringLiteral("heard ") + what);
            postLineEvent(hCall, LINE_GENERATE, LINEGENERATETERM_DONE);
        });
    return 0;
}

std::int32_t SimLines::lineDeallocateCall(std::uint32_t hCall)
{
    SimCallRecord* call = liveCall(hCall);
    if (std::int32_t r = injected("lineDeallocateCall", call ? call->device : -1))
        return r;
    if (!call)
        return LINEERR_INVALCALLHANDLE;
    if (call->state != SimCallState::Idle)
        return LINEERR_INVALCALLSTATE;
    call->deallocated = true;
    saveHeard(*call);
    forgetOldCalls();
    return 0;
}

std::int32_t SimLines::lineClose(std::uint32_t hLine)
{
    const int device = deviceOfLine(hLine);
    if (std::int32_t r = injected("lineClose", device))
        return r;
    if (device < 0)
        return LINEERR_INVALLINEHANDLE;
    closeDevice(*m_devices[device]);
    return 0;
}

void SimLines::closeDevice(Device& d)
{
    // Closing a line drops and frees its call without further events.
    if (SimCallRecord* call = liveCall(d.currentCall)) {
        note(*call, QStringLiteral("line closed"));
        call->generating = false;
        call->state = SimCallState::Idle;
        call->ringing = false;
        if (call->connectedAtMs >= 0 && call->disconnectedAtMs < 0)
            call->disconnectedAtMs = m_clock.nowMs();
        call->deallocated = true;
        endCall(*call);
    }
    d.hLine = 0;
    d.lineStates = 0;
}

std::int32_t SimLines::lineShutdown(std::uint32_t hLineApp)
{
    if (std::int32_t r = injected("lineShutdown", -1))
        return r;
    if (std::int32_t r = CheckLineApp(hLineApp, m_hLineApp))
        return r;
    for (auto& d : m_devices)
        closeDevice(*d);
    m_hLineApp = 0;
    m_callback = nullptr;
    return 0;
}
