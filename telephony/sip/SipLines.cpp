// The line operations of the SIP backend, with the checks and results a
// telephony provider gives; the SIP work itself is the stack's (SipStack.h).

#include "telephony/sip/SipLines.h"

#include "audio/DtmfTone.h"
#include "telephony/LineArguments.h"
#include "telephony/sip/SipText.h"

#include <utility>

using namespace tapi;

namespace {

constexpr int kDefaultToneMs = 250;
constexpr std::uint32_t kVoiceModes = LINEMEDIAMODE_AUTOMATEDVOICE | LINEMEDIAMODE_INTERACTIVEVOICE;

// What a number dialled on a SIP line may hold: it becomes the user part of a
// SIP address, so nothing that would change the address's meaning.
bool IsSipDialString(const QString& number)
{
    if (number.trimmed().isEmpty())
        return false;
    for (QChar ch : number) {
        const char c = ch.toLatin1();
        if (!((c >= '0' && c <= '9') || c == '*' || c == '#' || c == '+' || c == ' '))
            return false;
    }
    return true;
}

} // namespace

SipLines::SipLines(Clock& clock, SipConfig config)
    : TapiLineSet(clock, 0x51E0), m_config(std::move(config)), m_stack(m_config)
{
    for (std::size_t i = 0; i < m_config.accounts.size() && i < kMaxSipAccounts; ++i) {
        auto l = std::make_unique<Line>();
        l->index = static_cast<int>(i);
        l->account = m_config.accounts[i];
        l->registered = l->account.registrar.isEmpty();
        m_lines.push_back(std::move(l));
    }
    m_tick = m_clock.createTimer([this] { tick(); });
    m_wake = m_clock.createWake([this] { tick(); });
    m_stack.setWake([this] { m_wake->post(); });
}

SipLines::~SipLines()
{
    m_tick.reset();
    m_stack.stop();
}

Result SipLines::start()
{
    Result r = m_stack.start();
    if (r)
        m_wake->post();
    return r;
}

bool SipLines::isRegistered(int device) const
{
    return m_lines.at(static_cast<std::size_t>(device))->registered;
}

SipLines::Line* SipLines::lineOfAccount(int account)
{
    for (auto& l : m_lines)
        if (l->account.index == account)
            return l.get();
    return nullptr;
}

SipLines::Line* SipLines::lineOfSipCall(int sip, Call** call)
{
    for (auto& l : m_lines)
        for (auto& [h, c] : l->calls)
            if (c.sip == sip && c.state != Call::State::Idle) {
                (void)h;
                *call = &c;
                return l.get();
            }
    return nullptr;
}

// ---- what the stack reports, and time ----

void SipLines::tick()
{
    for (const SipEvent& e : m_stack.takeEvents())
        handle(e);
    sayStrays();
    const std::int64_t now = m_clock.nowMs();
    for (auto& lp : m_lines) {
        Line& l = *lp;
        if (l.turnedAwaySinceMs >= 0 && now - l.turnedAwaySinceMs >= kTurnedAwayWindowMs) {
            if (l.turnedAwayUnnamed > 0)
                postStatus(siptext::kTurnedAwayUncounted, l.index,
                           QString::number(l.turnedAwayUnnamed));
            l.turnedAwaySinceMs = -1;
        }
        takeWaitingCall(l);
        if (l.waitingCall != 0) {
            Call& w = l.calls.at(l.waitingCall);
            if (now - w.offeredMs >= kWaitForOpenMs) {
                // The line never came free: the caller's provider may try elsewhere.
                m_stack.hangUp(w.sip, 480);
                turnedAway(l, siptext::kTurnedAwayUnavailable, w.callerId.number);
                dropUnseen(l, w);
            }
        }
        Call* c = l.current();
        if (c && c->state == Call::State::Offering && l.hLine == 0 &&
            now - c->offeredMs >= kWaitForOpenMs) {
            // The program never opened the line: the caller's provider may try
            // elsewhere.
            m_stack.hangUp(c->sip, 480);
            turnedAway(l, siptext::kTurnedAwayUnavailable, c->callerId.number);
            dropUnseen(l, *c);
            continue;
        }
        if (c && c->state == Call::State::Offering && !c->answering && c->lastRingMs >= 0 &&
            now - c->lastRingMs >= kRingEveryMs)
            ring(l, *c);
        if (c && c->state == Call::State::Connected) {
            std::vector<std::int16_t> heard;
            m_stack.takeHeard(c->sip, heard);
            l.rxFifo.insert(l.rxFifo.end(), heard.begin(), heard.end());
            deliverCapture(l.index);
            completePlayed(l);
            const std::uint64_t packets = m_stack.packetsHeard(c->sip);
            if (packets != c->packets) {
                c->packets = packets;
                c->lastPacketMs = now;
            } else if (now - c->lastPacketMs >= kSilentFarEndMs) {
                postStatus(siptext::kFarEndSilent, l.index, l.account.aor);
                m_stack.hangUp(c->sip);
                endCall(l, *c, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NORMAL);
            }
        } else if (!l.tx.empty()) {
            completePlayed(l);
        }
    }
    scheduleTicks();
}

bool SipLines::busy()
{
    for (auto& lp : m_lines) {
        Line& l = *lp;
        if (Call* c = l.current(); c && c->state != Call::State::Idle)
            return true;
        if (l.waitingCall != 0 || !l.tx.empty())
            return true;
    }
    return false;
}

void SipLines::scheduleTicks()
{
    if (busy()) {
        m_later.cancel();
        // Started only once: starting again would put the next tick off.
        if (!m_tick->isEnabled())
            m_tick->start(kTickMs);
        return;
    }
    m_tick->stop();
    // What waits for its minute: the count of calls turned away, the strays.
    std::int64_t due = -1;
    const auto earliest = [&due](std::int64_t at) { due = due < 0 ? at : std::min(due, at); };
    for (const auto& l : m_lines)
        if (l->turnedAwaySinceMs >= 0)
            earliest(l->turnedAwaySinceMs + kTurnedAwayWindowMs);
    if ((m_strays.datagrams > 0 || m_strays.libreLines > 0) && m_straysSaidMs >= 0)
        earliest(m_straysSaidMs + kStraysReportMs);
    if (due < 0) {
        m_later.cancel();
        return;
    }
    const std::int64_t delay = std::max<std::int64_t>(0, due - m_clock.nowMs());
    m_later = m_clock.singleShot(static_cast<int>(delay), [this] { tick(); });
}

void SipLines::takeWaitingCall(Line& l)
{
    if (l.waitingCall == 0)
        return;
    if (Call* c = l.current(); c && c->state != Call::State::Idle)
        return;
    l.currentCall = std::exchange(l.waitingCall, 0);
    if (l.hLine != 0)
        offer(l, *l.current());
}

void SipLines::placedByPhone(const SipEvent& e)
{
    // A house phone dialled out through the line: the call shows as one
    // dialled here, which the program follows from its DIALING.
    Line* l = lineOfAccount(e.account);
    Call* current = l ? l->current() : nullptr;
    if (!l || l->hLine == 0 || (current && current->state != Call::State::Idle)) {
        m_stack.hangUp(e.call);
        return;
    }
    const std::uint32_t handle = m_nextCall++;
    Call& c = l->calls[handle];
    c.handle = handle;
    c.sip = e.call;
    c.incoming = false;
    c.state = Call::State::Dialing;
    c.callerId.flags = LINECALLPARTYID_UNKNOWN;
    c.calledId = e.number;
    l->currentCall = handle;
    postLineEvent(*l, handle, LINE_CALLSTATE, LINECALLSTATE_DIALING);
    postLineEvent(*l, handle, LINE_CALLSTATE, LINECALLSTATE_PROCEEDING);
    postStatus(siptext::kDialledOnPhone, l->index, e.name);
    m_wake->post();
}

void SipLines::dropUnseen(Line& l, Call& c)
{
    if (l.currentCall == c.handle)
        l.currentCall = 0;
    if (l.waitingCall == c.handle)
        l.waitingCall = 0;
    l.calls.erase(c.handle);
}

void SipLines::offer(Line& l, Call& c)
{
    postLineEvent(l, c.handle, LINE_CALLSTATE, LINECALLSTATE_OFFERING);
    ring(l, c);
}

void SipLines::ring(Line& l, Call& c)
{
    c.lastRingMs = m_clock.nowMs();
    ++c.rings;
    // The caller's identity came with the INVITE; it is told before the first
    // ring, so a blocked caller is declined before the line rings at all.
    if (!c.callInfoSent) {
        c.callInfoSent = true;
        postLineEvent(l, c.handle, LINE_CALLINFO, LINECALLINFOSTATE_CALLERID);
    }
    postRing(l, c.handle, static_cast<std::uint32_t>(c.rings));
}

void SipLines::endCall(Line& l, Call& c, std::uint32_t state, std::uint32_t mode)
{
    // The tone's end is reported first, so a recording it starts is stopped by
    // the disconnect that follows.
    cancelTone(l, c);
    // The program drops the call after this, as after a modem's hang-up.
    c.state = state == LINECALLSTATE_BUSY ? Call::State::Dialing : Call::State::Disconnected;
    if (state != LINECALLSTATE_BUSY)
        c.sip = 0;
    postLineEvent(l, c.handle, LINE_CALLSTATE, state, mode);
}

void SipLines::cancelTone(Line& l, Call& c)
{
    if (!c.generating)
        return;
    c.generating = false;
    for (auto it = l.tx.begin(); it != l.tx.end();) {
        if (it->waveHandle == 0 && it->hCall == c.handle)
            it = l.tx.erase(it);
        else
            ++it;
    }
    postLineEvent(l, c.handle, LINE_GENERATE, LINEGENERATETERM_CANCEL);
}

void SipLines::handle(const SipEvent& e)
{
    using Kind = SipEvent::Kind;
    if (e.kind == Kind::Registration || e.kind == Kind::Refused) {
        if (Line* l = lineOfAccount(e.account))
            report(*l, e);
        return;
    }
    if (e.kind == Kind::PhonesQuiet) {
        // Said on the first exchange line: the phones' registrar serves them all.
        for (auto& l : m_lines)
            if (l->account.exchange) {
                postStatus(siptext::kPhonesQuiet, l->index, e.detail);
                break;
            }
        return;
    }
    if (e.kind == Kind::TurnedAway) {
        if (Line* l = lineOfAccount(e.account))
            turnedAway(*l, e.code == 488 ? siptext::kTurnedAwayAudio : siptext::kTurnedAwayBusy,
                       e.number);
        return;
    }
    if (e.kind == Kind::PlacedByPhone) {
        placedByPhone(e);
        return;
    }
    if (e.kind == Kind::Incoming) {
        Line* l = lineOfAccount(e.account);
        if (!l) {
            m_stack.hangUp(e.call, 480);
            return;
        }
        Call* current = l->current();
        const bool free = !current || current->state == Call::State::Idle;
        if (!free && l->waitingCall != 0) {
            m_stack.hangUp(e.call, 486);
            turnedAway(*l, siptext::kTurnedAwayBusy, e.number);
            return;
        }
        const std::uint32_t handle = m_nextCall++;
        Call& c = l->calls[handle];
        c.handle = handle;
        c.sip = e.call;
        c.incoming = true;
        c.offeredMs = m_clock.nowMs();
        c.callerId.number = e.number;
        c.callerId.name = e.name;
        c.callerId.flags = e.flags;
        // A call that comes while the line's last call is still being put down
        // (its caller hung up a moment ago), or while the program is still
        // starting, keeps ringing at the caller's end and is offered when the
        // line is free and open.
        if (!free) {
            l->waitingCall = handle;
            return;
        }
        l->currentCall = handle;
        if (l->hLine != 0)
            offer(*l, c);
        return;
    }
    Call* c = nullptr;
    Line* l = lineOfSipCall(e.call, &c);
    if (!l)
        return;
    if (c->incoming && c->lastRingMs < 0) {
        // Ended before the program saw it: nothing to tell, nothing kept.
        if (e.kind == Kind::Cancelled || e.kind == Kind::Ended)
            dropUnseen(*l, *c);
        return;
    }
    switch (e.kind) {
    case Kind::Cancelled:
        postStatus(siptext::kAnsweredElsewhere, l->index, c->callerId.number);
        endCall(*l, *c, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NOANSWER);
        break;
    case Kind::Ringing:
        break; // the call shows as calling from the dial on
    case Kind::PickedUp:
        // As a handset lifted on an extension: connected without the
        // program's answer, so the call is recorded as picked up.
        if (c->state != Call::State::Offering)
            break;
        postStatus(siptext::kPickedUpOnPhone, l->index, e.name);
        c->state = Call::State::Connected;
        c->keyEvents = false; // keys belong to the phone's conversation
        c->lastPacketMs = m_clock.nowMs();
        l->queued = 0;
        postLineEvent(*l, c->handle, LINE_CALLSTATE, LINECALLSTATE_CONNECTED);
        break;
    case Kind::Answered:
        c->state = Call::State::Connected;
        c->keyEvents = e.keyEvents;
        c->lastPacketMs = m_clock.nowMs();
        l->queued = 0;
        postLineEvent(*l, c->handle, LINE_CALLSTATE, LINECALLSTATE_CONNECTED);
        break;
    case Kind::Failed:
        if (e.code == 486 || e.code == 600 || e.code == 603)
            endCall(*l, *c, LINECALLSTATE_BUSY, LINEBUSYMODE_STATION);
        else
            endCall(*l, *c, LINECALLSTATE_DISCONNECTED,
                    e.code == 408 || e.code == 480 || e.code == 487 ? LINEDISCONNECTMODE_NOANSWER
                                                                    : LINEDISCONNECTMODE_NORMAL);
        break;
    case Kind::Ended:
        endCall(*l, *c, LINECALLSTATE_DISCONNECTED,
                c->state == Call::State::Offering ? LINEDISCONNECTMODE_NOANSWER
                                                  : LINEDISCONNECTMODE_NORMAL);
        break;
    case Kind::Key:
        if (c->state == Call::State::Connected && (c->monitor & LINEDIGITMODE_DTMF))
            postLineEvent(*l, c->handle, LINE_MONITORDIGITS, static_cast<std::uint32_t>(e.key),
                          LINEDIGITMODE_DTMF);
        break;
    default:
        break;
    }
}

// ---- line operations ----

std::int32_t SipLines::lineGetDevCaps(std::uint32_t hLineApp, std::uint32_t device,
                                      std::uint32_t apiVersion, LineDevCaps& caps)
{
    if (std::int32_t r = CheckLineDevice(hLineApp, m_hLineApp, device, m_lines.size()))
        return r;
    if (std::int32_t r = CheckLineApiVersion(apiVersion, kHighestApiVersion))
        return r;
    const SipAccount& a = m_lines[device]->account;
    caps.lineName = QStringLiteral("SIP line (%1)").arg(a.aor);
    caps.mediaModes = kVoiceModes;
    caps.deviceKey = a.aor;
    caps.ringCadenceMs = kRingEveryMs;
    caps.declinesOfferedCalls = true;
    caps.playsWhileRecording = true;
    return 0;
}

std::int32_t SipLines::lineOpen(std::uint32_t hLineApp, std::uint32_t device, std::uint32_t& hLine,
                                std::uint32_t apiVersion, std::uint32_t instance,
                                std::uint32_t privileges, std::uint32_t mediaModes)
{
    if (std::int32_t r = CheckLineDevice(hLineApp, m_hLineApp, device, m_lines.size()))
        return r;
    Line& l = *m_lines[device];
    if (std::int32_t r = CheckLineApiVersion(apiVersion, kHighestApiVersion))
        return r;
    if (std::int32_t r = CheckOwnerMediaModes(privileges, mediaModes, kVoiceModes))
        return r;
    if (l.hLine != 0)
        return LINEERR_ALLOCATED;
    l.hLine = m_nextLine++;
    m_stack.setLineOpen(l.account.index, true);
    l.instance = instance;
    l.lineStates = 0;
    hLine = l.hLine;
    if (l.pendingStatus.first != 0) {
        postStatus(l.pendingStatus.first, l.index, l.pendingStatus.second);
        l.pendingStatus = {};
    }
    // Posted, so the program has asked for ring reports before the first ring.
    if (Call* c = l.current(); c && c->state == Call::State::Offering && c->lastRingMs < 0)
        offer(l, *c);
    m_wake->post();
    return 0;
}

std::int32_t SipLines::lineGetCallInfo(std::uint32_t hCall, LineCallInfo& info)
{
    const std::int32_t r = TapiLineSet<SipLine>::lineGetCallInfo(hCall, info);
    if (r == 0)
        info.calledId = lineOfCall(hCall)->calls.at(hCall).calledId;
    return r;
}

std::int32_t SipLines::lineAnswer(std::uint32_t hCall)
{
    Line* l = lineOfCall(hCall);
    if (!l)
        return LINEERR_INVALCALLHANDLE;
    Call& c = l->calls.at(hCall);
    if (c.state != Call::State::Offering || c.answering || l->currentCall != hCall)
        return LINEERR_INVALCALLSTATE;
    c.answering = true;
    m_stack.answer(c.sip);
    m_wake->post();
    return 0;
}

std::int32_t SipLines::lineRingExtensions(std::uint32_t hCall, const QString& number,
                                          const QString& name)
{
    Line* l = lineOfCall(hCall);
    if (!l)
        return LINEERR_INVALCALLHANDLE;
    if (!l->account.exchange)
        return LINEERR_OPERATIONUNAVAIL;
    Call& c = l->calls.at(hCall);
    if (c.state != Call::State::Offering || c.answering || c.sip == 0)
        return LINEERR_INVALCALLSTATE;
    m_stack.ringPhones(c.sip, number, name);
    return 0;
}

std::int32_t SipLines::lineDrop(std::uint32_t hCall)
{
    Line* l = lineOfCall(hCall);
    if (!l)
        return LINEERR_INVALCALLHANDLE;
    Call& c = l->calls.at(hCall);
    if (c.state == Call::State::Idle)
        return LINEERR_INVALCALLSTATE;
    cancelTone(*l, c);
    if (c.sip != 0)
        m_stack.hangUp(c.sip);
    c.sip = 0;
    c.state = Call::State::Idle;
    postLineEvent(*l, hCall, LINE_CALLSTATE, LINECALLSTATE_IDLE);
    if (l->currentCall == hCall)
        l->currentCall = 0;
    // A call waiting for the line is offered at the next tick.
    m_wake->post();
    return 0;
}

std::int32_t SipLines::lineMakeCall(std::uint32_t hLine, std::uint32_t& hCall,
                                    const QString& number, std::uint32_t countryCode)
{
    Q_UNUSED(countryCode);
    Line* l = lineOfHandle(hLine);
    if (!l)
        return LINEERR_INVALLINEHANDLE;
    if (!IsSipDialString(number))
        return LINEERR_INVALPARAM;
    if (Call* busy = l->current(); busy && busy->state != Call::State::Idle)
        return LINEERR_CALLUNAVAIL;
    if (!m_stack.running())
        return LINEERR_RESOURCEUNAVAIL;
    const std::uint32_t handle = m_nextCall++;
    Call& c = l->calls[handle];
    c.handle = handle;
    c.incoming = false;
    c.state = Call::State::Dialing;
    c.callerId.flags = LINECALLPARTYID_UNKNOWN;
    QString digits = number;
    digits.remove(u' ');
    // "#" may not stand in the user part of a SIP address; the far end reads it back.
    digits.replace(u'#', QStringLiteral("%23"));
    c.sip = m_stack.dial(l->account.index, digits);
    l->currentCall = handle;
    hCall = handle;
    postLineEvent(*l, handle, LINE_CALLSTATE, LINECALLSTATE_DIALING);
    postLineEvent(*l, handle, LINE_CALLSTATE, LINECALLSTATE_PROCEEDING);
    m_wake->post();
    return m_nextRequest++;
}

std::int32_t SipLines::lineMonitorDigits(std::uint32_t hCall, std::uint32_t digitModes)
{
    Line* l = lineOfCall(hCall);
    if (!l)
        return LINEERR_INVALCALLHANDLE;
    Call& c = l->calls.at(hCall);
    if (c.state == Call::State::Idle)
        return LINEERR_INVALCALLSTATE;
    c.monitor = digitModes;
    return 0;
}

std::int32_t SipLines::lineGenerateDigits(std::uint32_t hCall, std::uint32_t digitMode,
                                          const QString& digits, std::uint32_t durationMs)
{
    Line* l = lineOfCall(hCall);
    if (!l)
        return LINEERR_INVALCALLHANDLE;
    if (std::int32_t r = CheckDtmfDigits(digitMode, digits))
        return r;
    Call& c = l->calls.at(hCall);
    if (c.state != Call::State::Connected)
        return LINEERR_INVALCALLSTATE;
    cancelTone(*l, c);
    if (digits.isEmpty())
        return 0;
    const int toneMs = GeneratedToneMs(durationMs, kDefaultToneMs);
    std::vector<std::int16_t> pcm;
    if (c.keyEvents) {
        // A far end that offered telephone events gets the keys as events; the
        // audio stays quiet for as long, and its end tells when they are done.
        m_stack.sendKeys(c.sip, digits.toUpper(), toneMs);
        pcm.assign(static_cast<std::size_t>((2 * digits.size() - 1) * toneMs * 8), 0);
    } else {
        // In the audio, which every far end hears.
        for (int i = 0; i < digits.size(); ++i) {
            if (i > 0)
                pcm.insert(pcm.end(), static_cast<std::size_t>(toneMs * 8), 0);
            AppendDtmfTone(digits[i].toUpper(), toneMs, pcm);
        }
    }
    TxItem item;
    item.hCall = hCall;
    c.generating = true;
    if (!queueAudio(*l, std::move(pcm), item))
        return LINEERR_OPERATIONFAILED;
    return 0;
}

std::int32_t SipLines::lineClose(std::uint32_t hLine)
{
    Line* l = lineOfHandle(hLine);
    if (!l)
        return LINEERR_INVALLINEHANDLE;
    // Closing a line ends its call without further events.
    for (auto& [h, c] : l->calls) {
        (void)h;
        if (c.sip != 0)
            m_stack.hangUp(c.sip);
    }
    l->calls.clear();
    l->currentCall = 0;
    l->waitingCall = 0;
    l->tx.clear();
    l->hLine = 0;
    m_stack.setLineOpen(l->account.index, false);
    l->lineStates = 0;
    return 0;
}
