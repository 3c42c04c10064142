#include "telephony/sim/SimLines.h"

#include "audio/DtmfTone.h"
#include "base/Clock.h"
#include "telephony/sim/SimHeardRecord.h"
#include "telephony/sim/SimLinesInternal.h"

#include <QtGlobal>

using namespace tapi;

std::vector<SimDeviceConfig> SimLines::DefaultDevices()
{
    return {{QStringLiteral("Simulated voice line 0"),
             LINEMEDIAMODE_AUTOMATEDVOICE | LINEMEDIAMODE_INTERACTIVEVOICE, 0x30000}};
}

SimLines::SimLines(Clock& clock, std::vector<SimDeviceConfig> devices) : m_clock(clock)
{
    if (devices.size() > kMaxDevices)
        devices.resize(kMaxDevices);
    for (auto& config : devices) {
        auto d = std::make_unique<Device>();
        d->config = std::move(config);
        m_devices.push_back(std::move(d));
    }
}

SimLines::~SimLines()
{
    for (auto& [handle, call] : m_calls)
        saveHeard(call);
}

void SimLines::forgetOldCalls()
{
    // Lines that run for months would otherwise keep every call they ever had,
    // with the sound sent into it. Handles only grow, so the oldest come first.
    std::size_t ended = 0;
    for (const auto& [handle, call] : m_calls)
        ended += call.deallocated ? 1 : 0;
    for (auto it = m_calls.begin(); it != m_calls.end() && ended > kKeptEndedCalls;) {
        if (it->second.deallocated) {
            saveHeard(it->second);
            it = m_calls.erase(it);
            --ended;
        } else {
            ++it;
        }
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
    call.heardSaved = true;
    if (const Result saved = WriteSimHeardRecord(m_heardFolder, call); !saved)
        qWarning("%s", qPrintable(saved.error()));
}

void SimLines::failOperation(const QString& operation, std::int32_t result, int device, int times)
{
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
        const std::int32_t result = it->result;
        if (it->remaining > 0 && --it->remaining == 0)
            m_failures.erase(it);
        return result;
    }
    return 0;
}

void SimLines::post(std::function<void()> delivery)
{
    m_deliveries.post(std::move(delivery));
}

void SimLines::postLineEvent(std::uint32_t hCall, std::uint32_t msg, std::uint32_t p1,
                             std::uint32_t p2, std::uint32_t p3)
{
    post([this, hCall, msg, p1, p2, p3] {
        const SimCallRecord* call = findCall(hCall);
        if (!call || call->deallocated || !m_callback)
            return;
        const Device& d = *m_devices[call->device];
        if (d.hLine == 0)
            return;
        auto callback = m_callback;
        callback(hCall, msg, d.instance, p1, p2, p3);
    });
}

void SimLines::postRing(int device, std::uint32_t hCall, int count)
{
    post([this, device, hCall, count] {
        const Device& d = *m_devices[device];
        const SimCallRecord* call = findCall(hCall);
        // A line that did not ask for ring notifications still has its calls.
        if (!m_callback || d.hLine == 0 || !(d.lineStates & LINEDEVSTATE_RINGING) || !call ||
            call->deallocated)
            return;
        auto callback = m_callback;
        callback(d.hLine, LINE_LINEDEVSTATE, d.instance, LINEDEVSTATE_RINGING, 0,
                 static_cast<std::uint32_t>(count));
    });
}

void SimLines::postWave(WaveCallbackFn callback, std::uint32_t handle, std::uint32_t msg,
                        WaveHeader* header)
{
    if (callback)
        post([callback, handle, msg, header] { callback(handle, msg, header); });
}

SimCallRecord* SimLines::liveCall(std::uint32_t hCall)
{
    auto it = m_calls.find(hCall);
    if (it == m_calls.end() || it->second.deallocated || m_hLineApp == 0)
        return nullptr;
    return &it->second;
}

const SimCallRecord* SimLines::findCall(std::uint32_t hCall) const
{
    auto it = m_calls.find(hCall);
    return it == m_calls.end() ? nullptr : &it->second;
}

std::uint32_t SimLines::currentCall(int device) const
{
    return device >= 0 && device < deviceCount() ? m_devices[device]->currentCall : 0;
}

std::uint32_t SimLines::lastCall(int device) const
{
    return device >= 0 && device < deviceCount() ? m_devices[device]->lastCall : 0;
}

int SimLines::deviceOfLine(std::uint32_t hLine) const
{
    if (hLine == 0 || m_hLineApp == 0)
        return -1;
    for (int i = 0; i < deviceCount(); ++i)
        if (m_devices[i]->hLine == hLine)
            return i;
    return -1;
}

SimCallRecord& SimLines::newCall(int device, bool incoming)
{
    Device& d = *m_devices[device];
    const std::uint32_t handle = m_nextCall++;
    SimCallRecord& call = m_calls[handle];
    call.handle = handle;
    call.device = device;
    call.incoming = incoming;
    call.callerIdFlags = LINECALLPARTYID_UNKNOWN;
    d.currentCall = handle;
    d.lastCall = handle;
    note(call, incoming ? QStringLiteral("offered") : QStringLiteral("dialled"));
    if (d.pendingAudio) {
        call.farAudio = std::move(d.pendingAudio);
        call.farAudioAtMs = m_clock.nowMs();
        note(call, QStringLiteral("far audio"));
    }
    return call;
}

void SimLines::setState(SimCallRecord& call, SimCallState state, std::uint32_t tapiState,
                        std::uint32_t param2)
{
    call.state = state;
    static const char* const names[] = {"offered",   "dialled",      "busy",
                                        "connected", "disconnected", "idle"};
    note(call, QLatin1String(names[static_cast<int>(state)]));
    if (state == SimCallState::Connected)
        call.connectedAtMs = m_clock.nowMs();
    if (state == SimCallState::Disconnected || state == SimCallState::Idle) {
        if (call.connectedAtMs >= 0 && call.disconnectedAtMs < 0)
            call.disconnectedAtMs = m_clock.nowMs();
        call.ringing = false;
        CallTimers& timers = m_callTimers[call.handle];
        timers.ring.cancel();
        timers.outgoing.cancel();
    }
    postLineEvent(call.handle, LINE_CALLSTATE, tapiState, param2);
}

void SimLines::cancelGenerate(SimCallRecord& call)
{
    if (!call.generating)
        return;
    call.generating = false;
    m_callTimers[call.handle].generate.cancel();
    postLineEvent(call.handle, LINE_GENERATE, LINEGENERATETERM_CANCEL);
}

void SimLines::endCall(SimCallRecord& call)
{
    Device& d = *m_devices[call.device];
    if (d.currentCall == call.handle)
        d.currentCall = 0;
    m_callTimers.erase(call.handle);
}

void SimLines::sendCallerId(SimCallRecord& call)
{
    call.callerIdKnown = true;
    call.callerIdWaitsForRing = false;
    postLineEvent(call.handle, LINE_CALLINFO, LINECALLINFOSTATE_CALLERID);
}

// ---- far end ----

bool SimLines::ring(int device, int count, int intervalMs)
{
    if (device < 0 || device >= deviceCount() || count < 1 || intervalMs < 1 ||
        m_devices[device]->currentCall != 0)
        return false;
    Device& d = *m_devices[device];
    SimCallRecord& call = newCall(device, true);
    call.ringCount = count;
    call.ringIntervalMs = intervalMs;
    call.ringing = true;
    if (d.pendingCallerId) {
        call.callerNumber = d.pendingCallerId->number;
        call.callerName = d.pendingCallerId->name;
        call.callerIdFlags = d.pendingCallerId->flags.value_or(0);
        call.callerIdWaitsForRing = true;
        d.pendingCallerId.reset();
    }
    postLineEvent(call.handle, LINE_CALLSTATE, LINECALLSTATE_OFFERING);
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
    postRing(call->device, hCall, count);
    if (count == 1 && call->callerIdWaitsForRing)
        sendCallerId(*call);
    if (count == 1)
        call->firstRingAtMs = m_clock.nowMs();
    OneShot& next = m_callTimers[hCall].ring;
    if (count < call->ringCount) {
        const std::int64_t dueMs = call->firstRingAtMs + std::int64_t(count) * call->ringIntervalMs;
        next =
            m_clock.singleShot(static_cast<int>(std::max<std::int64_t>(dueMs - m_clock.nowMs(), 0)),
                               [this, hCall, count] { sendRing(hCall, count + 1); });
    } else {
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
    if (device < 0 || device >= deviceCount())
        return false;
    std::uint32_t derived = 0;
    if (!number.isEmpty())
        derived |= LINECALLPARTYID_ADDRESS;
    if (!name.isEmpty())
        derived |= LINECALLPARTYID_NAME;
    if (derived == 0)
        derived = LINECALLPARTYID_UNKNOWN;
    Device& d = *m_devices[device];
    SimCallRecord* call = liveCall(d.currentCall);
    if (!call || !call->incoming) {
        d.pendingCallerId = Device::CallerId{number, name, flags.value_or(derived)};
        return true;
    }
    call->callerNumber = number;
    call->callerName = name;
    call->callerIdFlags = flags.value_or(derived);
    // Caller identity travels between the first and the second ring.
    if (call->ringsSent >= 1 || call->state != SimCallState::Offering)
        sendCallerId(*call);
    else
        call->callerIdWaitsForRing = true;
    return true;
}

bool SimLines::pickup(int device)
{
    if (device < 0 || device >= deviceCount())
        return false;
    SimCallRecord* call = liveCall(m_devices[device]->currentCall);
    if (!call || call->state != SimCallState::Offering)
        return false;
    call->ringing = false;
    m_callTimers[call->handle].ring.cancel();
    note(*call, QStringLiteral("pickup"));
    return true;
}

bool SimLines::farEndAudio(int device, std::shared_ptr<const std::vector<std::int16_t>> samples)
{
    if (device < 0 || device >= deviceCount())
        return false;
    Device& d = *m_devices[device];
    SimCallRecord* call = liveCall(d.currentCall);
    if (!call) {
        d.pendingAudio = std::move(samples);
        return true;
    }
    call->farAudio = std::move(samples);
    call->farAudioAtMs = m_clock.nowMs();
    note(*call, QStringLiteral("far audio"));
    return true;
}

bool SimLines::keys(int device, const QString& digits, int gapMs)
{
    if (device < 0 || device >= deviceCount())
        return false;
    const std::uint32_t hCall = m_devices[device]->currentCall;
    if (!liveCall(hCall))
        return false;
    std::vector<OneShot>& presses = m_callTimers[hCall].keys;
    for (int i = 0; i < digits.size(); ++i) {
        const QChar key = digits[i].toUpper();
        presses.push_back(m_clock.singleShot(i * std::max(gapMs, 0), [this, hCall, key] {
            SimCallRecord* call = liveCall(hCall);
            // A key pressed before the connection or after the hang-up is never heard.
            if (call && call->state == SimCallState::Connected &&
                (call->monitorModes & LINEDIGITMODE_DTMF) && IsDtmfKey(key))
                postLineEvent(hCall, LINE_MONITORDIGITS, key.unicode(), LINEDIGITMODE_DTMF);
        }));
    }
    return true;
}

bool SimLines::hangup(int device)
{
    if (device < 0 || device >= deviceCount())
        return false;
    SimCallRecord* call = liveCall(m_devices[device]->currentCall);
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
    if (device < 0 || device >= deviceCount())
        return false;
    m_devices[device]->nextOutgoing = outgoing;
    return true;
}
