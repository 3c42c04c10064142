/*
 * Plays the far end of the simulated lines and keeps the records of their calls. A far-end action
 * finds the line's current call, changes its record and posts the event that results, if there is
 * one; later rings, the caller's giving up and key presses wait as clock timers in m_callTimers.
 * Their callbacks carry a call handle and look it up again, so a call released meanwhile is passed
 * over. A call starts in newCall, changes through setState, frees its line in endCall and moves to
 * m_ended in releaseCall, which also has its record written.
 */
#include "telephony/sim/SimLines.h"

#include "audio/DtmfTone.h"
#include "base/Clock.h"
#include "telephony/sim/SimHeardRecord.h"

#include <QtGlobal>

using namespace tapi;

std::vector<SimDeviceConfig> SimLines::DefaultDevices()
{
    return {{QStringLiteral("Simulated voice line 0"),
             LINEMEDIAMODE_AUTOMATEDVOICE | LINEMEDIAMODE_INTERACTIVEVOICE, 0x30000}};
}

SimLines::SimLines(Clock& clock, std::vector<SimDeviceConfig> devices) : TapiLineSet(clock, 0x7A11)
{
    if (devices.size() > kMaxDevices)
        devices.resize(kMaxDevices);
    for (auto& config : devices) {
        auto l = std::make_unique<SimLine>();
        // The index is the position in m_lines, which lineAt and postCallEvent rely on to get from
        // a number back to the line.
        l->index = static_cast<int>(m_lines.size());
        l->config = std::move(config);
        m_lines.push_back(std::move(l));
    }
}

SimLines::~SimLines()
{
    for (auto& l : m_lines)
        for (auto& [handle, call] : l->calls)
            saveHeard(call);
    for (auto& [handle, call] : m_ended)
        saveHeard(call);
}

void SimLines::releaseCall(SimLine& l, std::uint32_t hCall)
{
    auto node = l.calls.extract(hCall);
    if (node.empty())
        return;
    // The record moves as a node, so what a test holds of it stays valid.
    SimCallRecord& call = node.mapped();
    call.deallocated = true;
    saveHeard(call);
    m_ended.insert(std::move(node));
    // This may erase the record just moved: the lowest handle goes first, not the earliest
    // release, so the reference must not be used after this line.
    forgetOldCalls();
}

void SimLines::forgetOldCalls()
{
    // Lines that run for months would otherwise keep every call they ever had,
    // with the sound sent into it. Handles only grow, so the oldest come first.
    while (m_ended.size() > kKeptEndedCalls) {
        saveHeard(m_ended.begin()->second);
        m_ended.erase(m_ended.begin());
    }
}

void SimLines::note(SimCallRecord& call, const QString& what)
{
    call.timeline.emplace_back(m_clock.nowMs(), what);
}

void SimLines::saveHeard(SimCallRecord& call)
{
    if (m_heardFolder.isEmpty() || call.heardSaved)
        return;
    // Set before the write, so a failure is reported once and not tried again. Without a folder
    // the flag stays clear, and a later pass, at the latest the destructor's, can still write the
    // record if it is kept.
    call.heardSaved = true;
    if (const Result saved = WriteSimHeardRecord(m_heardFolder, call); !saved)
        qWarning("%s", qPrintable(saved.error()));
}

void SimLines::failOperation(const QString& operation, std::int32_t result, int device, int times)
{
    // A result of 0 would read as no failure, and a rule for 0 calls would never run out, because
    // injected counts down from positive numbers.
    if (result < 0 && times != 0)
        m_failures.push_back({operation, result, device, times});
}

void SimLines::clearFailures()
{
    m_failures.clear();
}

std::int32_t SimLines::injected(const char* operation, int device)
{
    for (auto it = m_failures.begin(); it != m_failures.end(); ++it) {
        if (it->operation != QLatin1String(operation) || (it->device >= 0 && it->device != device))
            continue;
        // Copied first because the rule may be erased next. A rule for 2 calls goes from 2 to 1,
        // then to 0 and is gone; a negative count is left as it is and lasts until clearFailures.
        const std::int32_t result = it->result;
        if (it->remaining > 0 && --it->remaining == 0)
            m_failures.erase(it);
        return result;
    }
    return 0;
}

void SimLines::postCallEvent(const SimCallRecord& call, std::uint32_t msg, std::uint32_t p1,
                             std::uint32_t p2)
{
    postLineEvent(*m_lines[static_cast<std::size_t>(call.device)], call.handle, msg, p1, p2);
}

SimLine* SimLines::lineAt(int device) const
{
    return device >= 0 && device < deviceCount() ? m_lines[static_cast<std::size_t>(device)].get()
                                                 : nullptr;
}

// Finds calls that are not released yet. A dropped call is still among them, in state Idle, so
// callers check the state as well.
SimCallRecord* SimLines::liveCall(std::uint32_t hCall)
{
    SimLine* l = lineOfCall(hCall);
    return l ? &l->calls.at(hCall) : nullptr;
}

const SimCallRecord* SimLines::findCall(std::uint32_t hCall) const
{
    for (const auto& l : m_lines)
        if (auto it = l->calls.find(hCall); it != l->calls.end())
            return &it->second;
    auto it = m_ended.find(hCall);
    return it == m_ended.end() ? nullptr : &it->second;
}

std::uint32_t SimLines::currentCall(int device) const
{
    const SimLine* l = lineAt(device);
    return l ? l->currentCall : 0;
}

std::uint32_t SimLines::lastCall(int device) const
{
    const SimLine* l = lineAt(device);
    return l ? l->lastCall : 0;
}

// The caller must have made sure that currentCall is 0, because it is overwritten here. No event
// is posted; ring and lineMakeCall do that once they have filled in the record.
SimCallRecord& SimLines::newCall(SimLine& l, bool incoming)
{
    const std::uint32_t handle = m_nextCall++;
    SimCallRecord& call = l.calls[handle];
    call.handle = handle;
    call.device = l.index;
    call.incoming = incoming;
    call.callerId.flags = LINECALLPARTYID_UNKNOWN;
    l.currentCall = handle;
    l.lastCall = handle;
    note(call, incoming ? QStringLiteral("offered") : QStringLiteral("dialled"));
    if (l.pendingAudio) {
        // Moving leaves pendingAudio null, so the sound goes to one call, incoming or outgoing.
        call.farAudio = std::move(l.pendingAudio);
        call.farAudioAtMs = m_clock.nowMs();
        note(call, QStringLiteral("far audio"));
    }
    return call;
}

void SimLines::setState(SimCallRecord& call, SimCallState state, std::uint32_t tapiState,
                        std::uint32_t param2)
{
    call.state = state;
    // In the order of SimCallState, whose value is the index: Connected is 3 and gives
    // "connected". A new state needs its name at the same place.
    static const char* const names[] = {"offered",   "dialled",      "busy",
                                        "connected", "disconnected", "idle"};
    note(call, QLatin1String(names[static_cast<int>(state)]));
    if (state == SimCallState::Connected)
        call.connectedAtMs = m_clock.nowMs();
    if (state == SimCallState::Disconnected || state == SimCallState::Idle) {
        // The first end counts: a hangup at 5000 ms followed by a drop at 7000 ms leaves 5000. A
        // call that never connected keeps -1.
        if (call.connectedAtMs >= 0 && call.disconnectedAtMs < 0)
            call.disconnectedAtMs = m_clock.nowMs();
        call.ringing = false;
        CallTimers& timers = m_callTimers[call.handle];
        timers.ring.cancel();
        timers.outgoing.cancel();
    }
    postCallEvent(call, LINE_CALLSTATE, tapiState, param2);
}

void SimLines::cancelGenerate(SimCallRecord& call)
{
    if (!call.generating)
        return;
    call.generating = false;
    m_callTimers[call.handle].generate.cancel();
    postCallEvent(call, LINE_GENERATE, LINEGENERATETERM_CANCEL);
}

// Frees the line for its next call, while the record stays in l.calls until releaseCall. Erasing
// the entry drops the timer handles, which cancels the work still pending.
void SimLines::endCall(SimCallRecord& call)
{
    SimLine& l = *m_lines[static_cast<std::size_t>(call.device)];
    if (l.currentCall == call.handle)
        l.currentCall = 0;
    m_callTimers.erase(call.handle);
}

void SimLines::sendCallerId(SimCallRecord& call)
{
    call.callInfoSent = true;
    call.callerIdWaitsForRing = false;
    postCallEvent(call, LINE_CALLINFO, LINECALLINFOSTATE_CALLERID);
}

// ---- far end ----

bool SimLines::ring(int device, int count, int intervalMs)
{
    SimLine* l = lineAt(device);
    if (!l || count < 1 || intervalMs < 1 || l->currentCall != 0)
        return false;
    SimCallRecord& call = newCall(*l, true);
    call.ringCount = count;
    call.ringIntervalMs = intervalMs;
    call.ringing = true;
    if (l->pendingCallerId) {
        call.callerId = *l->pendingCallerId;
        call.callerIdWaitsForRing = true;
        l->pendingCallerId.reset();
    }
    postCallEvent(call, LINE_CALLSTATE, LINECALLSTATE_OFFERING);
    sendRing(call.handle, 1);
    return true;
}

void SimLines::sendRing(std::uint32_t hCall, int count)
{
    SimCallRecord* call = liveCall(hCall);
    if (!call || !call->ringing)
        return;
    call->ringsSent = count;
    note(*call, QStringLiteral("ring %1").arg(count));
    postRing(*m_lines[static_cast<std::size_t>(call->device)], hCall,
             static_cast<std::uint32_t>(count));
    if (count == 1 && call->callerIdWaitsForRing)
        sendCallerId(*call);
    if (count == 1)
        call->firstRingAtMs = m_clock.nowMs();
    OneShot& next = m_callTimers[hCall].ring;
    if (count < call->ringCount) {
        // Counted from ring 1, so delays don't add up: with ring 1 at 1000 ms and a 3000 ms
        // interval, ring 3 is due at 1000 + 2 * 3000 = 7000. If ring 2 came at 4200, the wait is
        // 2800; an overdue ring waits 0.
        const std::int64_t dueMs = call->firstRingAtMs + std::int64_t(count) * call->ringIntervalMs;
        next =
            m_clock.singleShot(static_cast<int>(std::max<std::int64_t>(dueMs - m_clock.nowMs(), 0)),
                               [this, hCall, count] { sendRing(hCall, count + 1); });
    } else {
        // After the last ring the slot holds the giving up, 6000 ms later for a 3000 ms interval.
        // Answering or picking up cancels it as it would a ring.
        next = m_clock.singleShot(call->ringIntervalMs * kGiveUpIntervals,
                                  [this, hCall] { giveUp(hCall); });
    }
}

void SimLines::giveUp(std::uint32_t hCall)
{
    SimCallRecord* call = liveCall(hCall);
    if (!call || call->state != SimCallState::Offering)
        return;
    setState(*call, SimCallState::Disconnected, LINECALLSTATE_DISCONNECTED,
             LINEDISCONNECTMODE_NOANSWER);
}

bool SimLines::callerId(int device, const QString& number, const QString& name,
                        std::optional<std::uint32_t> flags)
{
    SimLine* l = lineAt(device);
    if (!l)
        return false;
    // A number alone gives ADDRESS, a number and a name give both bits, neither gives UNKNOWN.
    // Flags passed in win over this, even 0.
    std::uint32_t derived = 0;
    if (!number.isEmpty())
        derived |= LINECALLPARTYID_ADDRESS;
    if (!name.isEmpty())
        derived |= LINECALLPARTYID_NAME;
    if (derived == 0)
        derived = LINECALLPARTYID_UNKNOWN;
    const SimCallRecord::CallerId given{number, name, flags.value_or(derived)};
    SimCallRecord* call = liveCall(l->currentCall);
    // An outgoing call doesn't take the identity; it waits for the next ring, and a later one
    // given before that replaces it.
    if (!call || !call->incoming) {
        l->pendingCallerId = given;
        return true;
    }
    call->callerId = given;
    // Caller identity travels between the first and the second ring.
    if (call->ringsSent >= 1 || call->state != SimCallState::Offering)
        sendCallerId(*call);
    else
        call->callerIdWaitsForRing = true;
    return true;
}

bool SimLines::pickup(int device)
{
    SimLine* l = lineAt(device);
    SimCallRecord* call = l ? liveCall(l->currentCall) : nullptr;
    if (!call || call->state != SimCallState::Offering)
        return false;
    // The state stays Offering and no event is posted, so the call still holds the line, but with
    // its timer gone it no longer times out.
    call->ringing = false;
    m_callTimers[call->handle].ring.cancel();
    note(*call, QStringLiteral("pickup"));
    return true;
}

bool SimLines::farEndAudio(int device, std::shared_ptr<const std::vector<std::int16_t>> samples)
{
    SimLine* l = lineAt(device);
    if (!l)
        return false;
    SimCallRecord* call = liveCall(l->currentCall);
    if (!call) {
        l->pendingAudio = std::move(samples);
        return true;
    }
    call->farAudio = std::move(samples);
    call->farAudioAtMs = m_clock.nowMs();
    note(*call, QStringLiteral("far audio"));
    return true;
}

bool SimLines::keys(int device, const QString& digits, int gapMs)
{
    SimLine* l = lineAt(device);
    if (!l)
        return false;
    const std::uint32_t hCall = l->currentCall;
    if (!liveCall(hCall))
        return false;
    std::vector<OneShot>& presses = m_callTimers[hCall].keys;
    for (int i = 0; i < digits.size(); ++i) {
        const QChar key = digits[i].toUpper();
        // Presses are timed from now: "123" with a gap of 250 falls at 0, 250 and 500 ms. A
        // further call adds to the pending presses. Whether a key is reported is decided when it
        // falls due, so returning true doesn't mean it was heard.
        presses.push_back(m_clock.singleShot(i * std::max(gapMs, 0), [this, hCall, key] {
            SimCallRecord* call = liveCall(hCall);
            // A key pressed before the connection or after the hang-up is never heard.
            if (call && call->state == SimCallState::Connected &&
                (call->monitorModes & LINEDIGITMODE_DTMF) && IsDtmfKey(key))
                postCallEvent(*call, LINE_MONITORDIGITS, key.unicode(), LINEDIGITMODE_DTMF);
        }));
    }
    return true;
}

bool SimLines::hangup(int device)
{
    SimLine* l = lineAt(device);
    SimCallRecord* call = l ? liveCall(l->currentCall) : nullptr;
    // A call still ringing or dialling can be hung up too. The line stays taken afterwards, so
    // ring refuses until the program drops the call or closes the line.
    if (!call || call->state == SimCallState::Disconnected || call->state == SimCallState::Idle)
        return false;
    note(*call, QStringLiteral("hangup"));
    // The tone ends with the connection, and its end is reported first so a
    // recording it starts is stopped by the disconnect that follows.
    cancelGenerate(*call);
    setState(*call, SimCallState::Disconnected, LINECALLSTATE_DISCONNECTED,
             LINEDISCONNECTMODE_NORMAL);
    return true;
}

bool SimLines::setNextOutgoing(int device, SimOutgoing outgoing)
{
    SimLine* l = lineAt(device);
    if (!l)
        return false;
    // Replaces an earlier setting not yet used; incoming calls leave it alone.
    l->nextOutgoing = outgoing;
    return true;
}
