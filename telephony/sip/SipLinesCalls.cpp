// What the SIP stack reports of the lines' calls: an INVITE offered or kept
// waiting for the line, a house phone's call out shown as dialled, and each
// call's progress to its end as the line events a telephony provider posts.

#include "telephony/sip/SipLines.h"
#include "telephony/sip/SipText.h"

using namespace tapi;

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

void SipLines::connected(Line& l, Call& c, bool keyEvents)
{
    c.state = Call::State::Connected;
    c.keyEvents = keyEvents;
    c.lastPacketMs = m_clock.nowMs();
    l.queued = 0;
    postLineEvent(l, c.handle, LINE_CALLSTATE, LINECALLSTATE_CONNECTED);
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

void SipLines::incoming(const SipEvent& e)
{
    Line* found = lineOfAccount(e.account);
    if (!found) {
        m_stack.hangUp(e.call, 480);
        return;
    }
    Line& l = *found;
    Call* current = l.current();
    const bool free = !current || current->state == Call::State::Idle;
    if (!free && l.waitingCall != 0) {
        m_stack.hangUp(e.call, 486);
        turnedAway(l, siptext::kTurnedAwayBusy, e.number);
        return;
    }
    const std::uint32_t handle = m_nextCall++;
    Call& c = l.calls[handle];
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
        l.waitingCall = handle;
        return;
    }
    l.currentCall = handle;
    if (l.hLine != 0)
        offer(l, c);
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
        incoming(e);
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
        connected(*l, *c, false); // keys belong to the phone's conversation
        break;
    case Kind::EarlyMedia:
        // Heard and recorded from here on, as after an answer: a provider's
        // announcement is often all the call ever says.
        if (c->state != Call::State::Dialing)
            break;
        c->early = true;
        connected(*l, *c, e.keyEvents);
        break;
    case Kind::Answered:
        if (c->early) {
            // Connected for the program since the early audio: the recording goes on.
            c->early = false;
            c->keyEvents = e.keyEvents;
            c->lastPacketMs = m_clock.nowMs();
            break;
        }
        connected(*l, *c, e.keyEvents);
        break;
    case Kind::Failed:
        if (c->early) {
            // An announcement that was never answered: its recording ends
            // with it, and nothing is left to dial.
            endCall(*l, *c, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NORMAL);
        } else if (e.code == 486 || e.code == 600 || e.code == 603) {
            endCall(*l, *c, LINECALLSTATE_BUSY, LINEBUSYMODE_STATION);
            // The phone that dialled has heard busy and hung up: nobody is
            // left to drop the call, so it ends here.
            if (!c->calledId.isEmpty())
                endCall(*l, *c, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NORMAL);
        } else {
            endCall(*l, *c, LINECALLSTATE_DISCONNECTED,
                    e.code == 408 || e.code == 480 || e.code == 487 ? LINEDISCONNECTMODE_NOANSWER
                                                                    : LINEDISCONNECTMODE_NORMAL);
        }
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
