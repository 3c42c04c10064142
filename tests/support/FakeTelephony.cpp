/*
 * Answers line operations from scripted result maps and sends call events to the callback that a
 * successful lineInitialize stored. A call lives in m_calls from offer, dialledOnExtension or
 * lineMakeCall until lineDeallocateCall removes it; answer, drop and the digit operations refuse a
 * handle outside that span. Those that promise a later event schedule it through later(), which
 * runs the same injection method a test would call. Where an operation is noted in the trace, the
 * note comes before any refusal.
 */
#include "tests/support/FakeTelephony.h"

void FakeTelephony::deliver(std::uint32_t hDevice, std::uint32_t msg, std::uint32_t p1,
                            std::uint32_t p2, std::uint32_t p3)
{
    // Until lineInitialize has succeeded there is no callback, and the event is dropped although
    // the injecting method has already noted it.
    if (m_callback)
        m_callback(hDevice, msg, 0, p1, p2, p3);
}

void FakeTelephony::offer(int device, std::uint32_t hCall)
{
    LineCallInfo info;
    info.hLine = lineHandle(device);
    // Stored before the event goes out, because the callback runs inside deliver() and may call
    // lineGetCallInfo or lineAnswer on this handle at once.
    m_calls[hCall] = info;
    m_trace.add(QStringLiteral("offering"));
    deliver(hCall, tapi::LINE_CALLSTATE, tapi::LINECALLSTATE_OFFERING);
}

void FakeTelephony::dialledOnExtension(int device, std::uint32_t hCall, const QString& number)
{
    LineCallInfo info;
    info.hLine = lineHandle(device);
    info.calledId = number;
    m_calls[hCall] = info;
    m_trace.add(QStringLiteral("dialling"));
    deliver(hCall, tapi::LINE_CALLSTATE, tapi::LINECALLSTATE_DIALING);
}

void FakeTelephony::ring(int device, std::uint32_t count)
{
    m_trace.add(QStringLiteral("ring") + QString::number(count));
    // The event belongs to the line, not to a call: device 2 is reported under handle 0x102, with
    // the ring count in the last parameter.
    deliver(lineHandle(device), tapi::LINE_LINEDEVSTATE, tapi::LINEDEVSTATE_RINGING, 0, count);
}

void FakeTelephony::connected(std::uint32_t hCall)
{
    // Noted before delivery, so whatever the callback does in response comes after "connected" in
    // the trace. The handle is not checked against m_calls.
    m_trace.add(QStringLiteral("connected"));
    deliver(hCall, tapi::LINE_CALLSTATE, tapi::LINECALLSTATE_CONNECTED);
}

void FakeTelephony::disconnected(std::uint32_t hCall)
{
    m_trace.add(QStringLiteral("disconnected"));
    deliver(hCall, tapi::LINE_CALLSTATE, tapi::LINECALLSTATE_DISCONNECTED);
}

void FakeTelephony::idle(std::uint32_t hCall)
{
    m_trace.add(QStringLiteral("idle"));
    deliver(hCall, tapi::LINE_CALLSTATE, tapi::LINECALLSTATE_IDLE);
}

void FakeTelephony::generateDone(std::uint32_t hCall)
{
    m_trace.add(QStringLiteral("generated"));
    deliver(hCall, tapi::LINE_GENERATE, 0);
}

void FakeTelephony::digit(std::uint32_t hCall, QChar key)
{
    m_trace.add(QStringLiteral("key") + key);
    deliver(hCall, tapi::LINE_MONITORDIGITS, key.unicode(), tapi::LINEDIGITMODE_DTMF);
}

void FakeTelephony::callerId(std::uint32_t hCall, std::uint32_t infoState)
{
    m_trace.add(QStringLiteral("callerid"));
    deliver(hCall, tapi::LINE_CALLINFO, infoState);
}

void FakeTelephony::noteCallOp(const QString& op, std::uint32_t hCall)
{
    // A deallocated handle counts as unknown again, so a second release of call 101 is noted as
    // "dealloc:101".
    m_trace.add(m_calls.count(hCall) ? op : op + u':' + QString::number(hCall));
}

void FakeTelephony::later(int delayMs, std::function<void()> work)
{
    if (!clock || delayMs < 0)
        return;
    std::erase_if(m_later, [](const OneShot& shot) { return !shot.isPending(); });
    m_later.push_back(clock->singleShot(delayMs, std::move(work)));
}

std::int32_t FakeTelephony::lineInitialize(LineCallbackFn callback, const QString& name,
                                           std::uint32_t& hLineApp, std::uint32_t& count)
{
    m_trace.add(QStringLiteral("init"));
    appName = name;
    // A refused start leaves the callback unset and both output parameters untouched, so
    // initialized() stays as it was.
    if (initResult != 0)
        return initResult;
    m_callback = std::move(callback);
    hLineApp = 0x10;
    count = deviceCount;
    return 0;
}

std::int32_t FakeTelephony::lineNegotiateAPIVersion(std::uint32_t, std::uint32_t device,
                                                    std::uint32_t lowVersion,
                                                    std::uint32_t highVersion,
                                                    std::uint32_t& apiVersion)
{
    m_trace.add(QStringLiteral("negotiate") + QString::number(device));
    negotiatedDevices.push_back(device);
    if (device >= deviceCount)
        return tapi::LINEERR_BADDEVICEID;
    // A scripted 0 does not end the negotiation; it falls through to the version check like an
    // absent entry.
    if (const auto it = negotiateResult.find(device); it != negotiateResult.end() && it->second)
        return it->second;
    // The device has one version and never settles for a lower one: 0x20000 fits a range of
    // 0x10004 to 0x30000, but a range ending at 0x10004 is refused.
    const auto v = deviceVersion.count(device) ? deviceVersion.at(device) : 0x20000u;
    if (v < lowVersion || v > highVersion)
        return tapi::LINEERR_INCOMPATIBLEAPIVERSION;
    apiVersion = v;
    return 0;
}

std::int32_t FakeTelephony::lineOpen(std::uint32_t, std::uint32_t device, std::uint32_t& hLine,
                                     std::uint32_t apiVersion, std::uint32_t,
                                     std::uint32_t privileges, std::uint32_t mediaModes)
{
    m_trace.add(QStringLiteral("open") + QString::number(device));
    opens.push_back({device, apiVersion, privileges, mediaModes});
    if (const auto it = openResult.find(device); it != openResult.end())
        return it->second;
    if (device >= deviceCount)
        return tapi::LINEERR_BADDEVICEID;
    // Separate from negotiation, so a device can agree to 0x20000 there and still refuse to open
    // with it when its entry here is 0x10004.
    if (const auto it = deviceMaxVersion.find(device);
        it != deviceMaxVersion.end() && apiVersion > it->second)
        return tapi::LINEERR_INCOMPATIBLEAPIVERSION;
    hLine = lineHandle(static_cast<int>(device));
    return 0;
}

std::int32_t FakeTelephony::lineSetStatusMessages(std::uint32_t hLine, std::uint32_t lineStates,
                                                  std::uint32_t)
{
    const std::uint32_t device = hLine - 0x100u;
    // The device number is recovered by undoing lineHandle(). Asking for anything other than
    // exactly the ringing state adds a "?", as in "ringmsgs0?", so a trace comparison catches it.
    m_trace.add(QStringLiteral("ringmsgs") + QString::number(device) +
                (lineStates == tapi::LINEDEVSTATE_RINGING ? QString() : QStringLiteral("?")));
    if (const auto it = statusResult.find(device); it != statusResult.end())
        return it->second;
    return 0;
}

std::int32_t FakeTelephony::lineGetCallInfo(std::uint32_t hCall, LineCallInfo& info)
{
    if (const auto it = callInfoResult.find(hCall); it != callInfoResult.end() && it->second)
        return it->second;
    const auto it = m_calls.find(hCall);
    if (it == m_calls.end())
        return tapi::LINEERR_INVALCALLHANDLE;
    info = it->second;
    return 0;
}

std::int32_t FakeTelephony::lineAnswer(std::uint32_t hCall)
{
    noteCallOp(QStringLiteral("answer"), hCall);
    if (!m_calls.count(hCall))
        return tapi::LINEERR_INVALCALLHANDLE;
    if (const auto it = answerResult.find(hCall); it != answerResult.end() && it->second != 0)
        return it->second;
    // The handle is captured by value and the event is not withdrawn if the call is deallocated in
    // the meantime.
    later(connectAfterAnswerMs, [this, hCall] { connected(hCall); });
    return 0;
}

std::int32_t FakeTelephony::lineDrop(std::uint32_t hCall)
{
    noteCallOp(QStringLiteral("drop"), hCall);
    if (!m_calls.count(hCall))
        return tapi::LINEERR_INVALCALLHANDLE;
    later(idleAfterDropMs, [this, hCall] { idle(hCall); });
    return 0;
}

std::int32_t FakeTelephony::lineMakeCall(std::uint32_t, std::uint32_t& hCall, const QString&,
                                         std::uint32_t)
{
    hCall = 900 + static_cast<std::uint32_t>(m_calls.size());
    m_calls[hCall] = LineCallInfo{};
    m_trace.add(QStringLiteral("makecall"));
    // In TAPI a positive result is the id of an asynchronous request, not an error. No reply event
    // is sent from here.
    return 1;
}

std::int32_t FakeTelephony::lineMonitorDigits(std::uint32_t hCall, std::uint32_t digitModes)
{
    noteCallOp(digitModes == tapi::LINEDIGITMODE_DTMF ? QStringLiteral("monitor")
                                                      : QStringLiteral("monitor?"),
               hCall);
    return m_calls.count(hCall) ? 0 : tapi::LINEERR_INVALCALLHANDLE;
}

std::int32_t FakeTelephony::lineGenerateDigits(std::uint32_t hCall, std::uint32_t digitMode,
                                               const QString& digits, std::uint32_t durationMs)
{
    // The plain "tone" stands for exactly one DTMF star with duration 0; a "5" is noted as
    // "tone?5".
    const bool star =
        digitMode == tapi::LINEDIGITMODE_DTMF && digits == QStringLiteral("*") && durationMs == 0;
    noteCallOp(star ? QStringLiteral("tone") : QStringLiteral("tone?") + digits, hCall);
    if (!m_calls.count(hCall))
        return tapi::LINEERR_INVALCALLHANDLE;
    // Any entry ends the operation here, even a 0, and then no LINE_GENERATE is scheduled.
    if (const auto refused = generateResult.find(hCall); refused != generateResult.end())
        return refused->second;
    later(generateDoneAfterMs, [this, hCall] { generateDone(hCall); });
    return 0;
}

std::int32_t FakeTelephony::lineDeallocateCall(std::uint32_t hCall)
{
    // Must come before the erase, or a valid release would be noted as one on an unknown handle.
    noteCallOp(QStringLiteral("dealloc"), hCall);
    return m_calls.erase(hCall) ? 0 : tapi::LINEERR_INVALCALLHANDLE;
}
