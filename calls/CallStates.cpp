#include "calls/CallStates.h"

#include "base/Core.h"
#include "base/NumericText.h"
#include "base/TelephonyService.h"
#include "calls/CallOperations.h"
#include "calls/RingCadence.h"
#include "records/NumberRecords.h"

#include <QDebug>
#include <exception>

namespace {

constexpr int kOutgoingRecordDelayMs = 1000;
constexpr int kDropDelayMs = 500;
constexpr int kToneReportMs = 2000;
constexpr int kBusyText = 1230;
// "Call dialled on a phone of the house:"
constexpr int kDialledOnExtensionText = 1151;
constexpr int kNoAnswerText = 1231;

QString LineName(int n)
{
    return QStringLiteral("Line") + QString::number(n);
}

} // namespace

CallStates::CallStates(Core& core, RingCadence& rings) : m_core(core), m_rings(rings)
{
    for (int n = 0; n < kLineCount; ++n) {
        const auto i = static_cast<std::size_t>(n);
        m_timer4[i] = core.clock.createTimer([this, n] { Timer4_Timer(n); });
        m_timer4[i]->setInterval(kOutgoingRecordDelayMs);
        m_timDropCall[i] = core.clock.createTimer([this, n] { timDropCall_Timer(n); });
        m_timDropCall[i]->setInterval(kDropDelayMs);
        m_timToneDone[i] = core.clock.createTimer([this, n] { timToneDone_Timer(n); });
        m_timToneDone[i]->setInterval(kToneReportMs);
    }
}

CallStates::~CallStates() = default;

void CallStates::InstallHooks()
{
    m_core.hooks.EnableDropCall = [this](int n) { EnableDropCall(n); };
    m_core.hooks.SendStarTone = [this](int n, std::uint32_t hCall) { SendStarTone(n, hCall); };
}

void CallStates::LineCallback(std::uint32_t hDevice, std::uint32_t dwMsg, std::uint32_t,
                              std::uint32_t dwParam1, std::uint32_t dwParam2,
                              std::uint32_t dwParam3)
{
    try {
        switch (dwMsg) {
        case tapi::LINE_CALLINFO:
            // Only a pure caller-identity change: other bits mean the provider
            // is reporting something else that merely includes it.
            if (dwParam1 == tapi::LINECALLINFOSTATE_CALLERID) {
                const int n = m_core.lineTable.lineOfCall(hDevice);
                if (n >= 0)
                    m_core.hooks.OnCallerId(n);
            }
            break;
        case tapi::LINE_CALLSTATE:
            OnCallState(hDevice, dwParam1, dwParam2);
            break;
        case tapi::LINE_GENERATE:
            OnGenerateDone(hDevice);
            break;
        case tapi::LINE_LINEDEVSTATE:
            m_rings.OnRing(hDevice, dwParam1, dwParam3);
            break;
        case tapi::LINE_MONITORDIGITS: {
            const int n = m_core.lineTable.lineOfCall(hDevice);
            if (n >= 0)
                m_core.hooks.OnDigit(n, QChar(static_cast<char16_t>(static_cast<std::uint16_t>(
                                            LowWordToInteger(dwParam1)))));
            break;
        }
        default:
            break;
        }
    } catch (const std::exception& e) {
        qWarning("Line event %u ended early: %s", dwMsg, e.what());
    } catch (...) {
        qWarning("Line event %u ended early", dwMsg);
    }
}

void CallStates::OnCallState(std::uint32_t hCall, std::uint32_t callState, std::uint32_t mode)
{
    if (callState == tapi::LINECALLSTATE_OFFERING) {
        OnOffering(hCall);
        return;
    }
    const int n = m_core.lineTable.lineOfCall(hCall);
    if (n < 0) {
        if (callState == tapi::LINECALLSTATE_DIALING)
            OnDialledOnExtension(hCall);
        return;
    }
    switch (callState) {
    case tapi::LINECALLSTATE_CONNECTED:
        OnConnected(n);
        break;
    case tapi::LINECALLSTATE_BUSY:
        OnDialledFarEnd(n, kBusyText);
        break;
    case tapi::LINECALLSTATE_DISCONNECTED:
        if (mode == tapi::LINEDISCONNECTMODE_NOANSWER)
            OnDialledFarEnd(n, kNoAnswerText);
        OnDisconnected(n);
        break;
    case tapi::LINECALLSTATE_IDLE:
        OnIdle(n);
        break;
    default:
        break;
    }
}

void CallStates::OnOffering(std::uint32_t hCall)
{
    if (!m_core.telephony)
        return;
    LineCallInfo info;
    if (m_core.telephony->lineGetCallInfo(hCall, info) != 0)
        return;
    const int n = m_core.lineTable.lineOfLine(info.hLine);
    if (n < 0)
        return;
    LineState& line = m_core.lineTable.line[n];
    line.hCall = hCall;
    m_rings.CallOffered(n);
    m_core.LogStatus(LineName(n) + QStringLiteral("Ring..."));
    line.callerSuffix.clear();
    line.blocked = 0;
    line.announceOnly = 0;
    // The flag of the call before is cleared by the pickup timer of a line that
    // has one. A line that rings on its own clock has none, and reports a phone
    // of the house answering as a connect the program never asked for: left
    // set, that connect would greet the conversation and record it as a message.
    if (line.ownRingCadence > 0)
        line.autoAnswered = 0;
    m_core.lineTable.ringsToAnswer = ToWhole32(NumericValue(m_core.txtRings()));
    m_core.hooks.ApplyRingRules();
}

void CallStates::OnDialledOnExtension(std::uint32_t hCall)
{
    if (!m_core.telephony)
        return;
    LineCallInfo info;
    if (m_core.telephony->lineGetCallInfo(hCall, info) != 0 || info.calledId.isEmpty())
        return;
    const int n = m_core.lineTable.lineOfLine(info.hLine);
    if (n < 0 || m_core.lineTable.line[n].hCall != 0)
        return;
    // As a call of the dial-out window: recorded once connected, named by the
    // number dialled, which the numbers made keep.
    LineState& line = m_core.lineTable.line[n];
    line.hCall = hCall;
    line.dialOutPending = -1;
    line.callerSuffix = u'~' + info.calledId;
    line.autoAnswered = 0;
    line.blocked = 0;
    AddMadeNumber(m_core.settings, info.calledId);
    m_core.LogStatus(LineName(n) + m_core.LoadText(kDialledOnExtensionText) + u' ' + info.calledId);
}

void CallStates::OnConnected(int n)
{
    LineState& line = m_core.lineTable.line[n];
    m_connectedCall[static_cast<std::size_t>(n)] = line.hCall;
    if (line.blocked != 0) {
        // Blocked.wav first when the setting asks for it; its end drops the call.
        if (line.autoAnswered != 0)
            m_core.hooks.StartGreeting(n);
        else
            EnableDropCall(n);
        return;
    }
    // A line that will not watch for keys costs the caller the keypad only; the
    // call is answered and recorded all the same.
    (void)StartDigitMonitor(m_core, n);
    if (line.autoAnswered != 0) {
        m_core.hooks.StartGreeting(n);
        return;
    }
    if (line.dialOutPending != 0) {
        Timer4(n).start(kOutgoingRecordDelayMs);
        line.dialOutPending = 0;
        return;
    }
    StartRecordingOfKind(n, QStringLiteral("M"));
}

void CallStates::OnDialledFarEnd(int n, int textId)
{
    // A caller who gives up ringing is no news; only a dialled call that has not
    // connected tells the person at the computer why nothing happens.
    if (m_core.lineTable.line[n].dialOutPending == 0)
        return;
    const QString text = m_core.LoadText(textId);
    m_core.LogStatus(LineName(n) + text);
    m_core.hooks.ShowDialOutFarEnd(n, text);
}

void CallStates::OnDisconnected(int n)
{
    LineState& line = m_core.lineTable.line[n];
    m_core.LogStatus(LineName(n) + m_core.LoadText(1063));
    m_connectedCall[static_cast<std::size_t>(n)] = 0;
    line.digits.clear();
    // A dialled call that ends before it connects (busy, given up, dropped) must
    // not make the line's next call, picked up on an extension, an outgoing one.
    line.dialOutPending = 0;
    if (line.recording == 1)
        m_core.hooks.StopRecording(n);
    CancelOutgoingRecording(n);
    EnableDropCall(n);
}

void CallStates::OnIdle(int n)
{
    LineState& line = m_core.lineTable.line[n];
    m_rings.Timer1(n).stop();
    m_rings.CallEnded(n);
    m_core.hooks.DisableTimer2(n);
    // The greeting and its tone belong to this call; left running, they would
    // reach whatever call the line has next.
    m_core.hooks.StopGreeting(n);
    timToneDone(n).stop();
    m_toneGivenUp[static_cast<std::size_t>(n)] = false;
    m_connectedCall[static_cast<std::size_t>(n)] = 0;
    // Not every dialled call that ends reports DISCONNECTED first.
    line.dialOutPending = 0;
    line.blocked = 0;
    line.announceOnly = 0;
    // A capture that was started after the disconnect (a cancelled star tone
    // reported after DISCONNECTED) has no one left to end it once Timer2 is off.
    if (line.recording == 1)
        m_core.hooks.StopRecording(n);
    CancelOutgoingRecording(n);
    // The handle is forgotten either way; a refusal leaves nothing of ours behind.
    if (m_core.telephony)
        (void)m_core.telephony->lineDeallocateCall(line.hCall);
    line.hCall = 0;
}

void CallStates::OnGenerateDone(std::uint32_t hCall)
{
    const int n = m_core.lineTable.lineOfCall(hCall);
    if (n < 0)
        return;
    if (m_toneGivenUp[static_cast<std::size_t>(n)]) {
        m_toneGivenUp[static_cast<std::size_t>(n)] = false;
        return;
    }
    StartAnsweredRecording(n);
}

void CallStates::StartAnsweredRecording(int n)
{
    timToneDone(n).stop();
    m_core.hooks.DisableTimer3(n);
    m_core.lineTable.line[n].autoAnswered = 1;
    StartRecordingOfKind(n, QStringLiteral("A"));
}

void CallStates::SendStarTone(int n, std::uint32_t hCall)
{
    if (!IsLineIndex(n))
        return;
    // A greeting can end just as its caller hangs up: a tone then reaches no one,
    // and an answered recording would capture silence on a line with no call
    // until the time limit, refusing the line's next call a recording meanwhile.
    if (hCall == 0 || m_core.lineTable.line[n].hCall != hCall ||
        m_connectedCall[static_cast<std::size_t>(n)] != hCall)
        return;
    m_toneGivenUp[static_cast<std::size_t>(n)] = false;
    // Blocked, an announcement-only greeting, or a disk too full to record:
    // the greeting was all this caller gets.
    if (m_core.lineTable.line[n].blocked != 0 || m_core.lineTable.line[n].announceOnly != 0 ||
        AnnounceOnlyForDisk(n)) {
        (void)DropCall(m_core, n); // a refusal: the caller's hang-up ends it
        return;
    }
    m_core.lineTable.line[n].ownToneMs = m_core.clock.nowMs();
    if (::SendStarTone(m_core, n) != 0) {
        StartAnsweredRecording(n);
        return;
    }
    timToneDone(n).start(kToneReportMs);
}

bool CallStates::AnnounceOnlyForDisk(int n) const
{
    return diskAnnounceOnly && diskAnnounceOnly(n);
}

void CallStates::timToneDone_Timer(int n)
{
    if (!IsLineIndex(n))
        return;
    timToneDone(n).stop();
    m_toneGivenUp[static_cast<std::size_t>(n)] = true;
    StartAnsweredRecording(n);
}

void CallStates::Timer4_Timer(int n)
{
    if (!IsLineIndex(n))
        return;
    Timer4(n).stop();
    // Drop Call pressed within the call's first second: the call is being hung
    // up, and a recording started now would hold nothing but its end.
    if (timDropCall(n).isEnabled())
        return;
    StartRecordingOfKind(n, QStringLiteral("O"));
    m_core.hooks.EnableDialOutTimer1(n);
}

void CallStates::timDropCall_Timer(int n)
{
    if (!IsLineIndex(n))
        return;
    timDropCall(n).stop();
    // A call the line will not drop ends when the far end hangs up; IDLE frees it.
    (void)DropCall(m_core, n);
}

void CallStates::EnableDropCall(int n)
{
    if (!IsLineIndex(n))
        return;
    timDropCall(n).start(kDropDelayMs);
}

void CallStates::StartRecordingOfKind(int n, const QString& kind)
{
    LineState& line = m_core.lineTable.line[n];
    const QString runningKind = line.recordKind;
    line.recordKind = kind;
    // A refused start leaves the running capture, and the kind it was named by, alone.
    const QString number =
        line.callerSuffix.startsWith(u'~') ? line.callerSuffix.mid(1) : line.callerSuffix;
    if (!m_core.hooks.StartRecording(n, kind, number)) {
        line.recordKind = runningKind;
        return;
    }
    m_core.LogStatus(LineName(n) + m_core.LoadText(1060));
}

void CallStates::CancelOutgoingRecording(int n)
{
    // An outgoing call that ends within its first second never gets a recording;
    // the dial-out window still learns that nothing is recording.
    if (!Timer4(n).isEnabled())
        return;
    Timer4(n).stop();
    m_core.hooks.EnableDialOutTimer1(n);
}
