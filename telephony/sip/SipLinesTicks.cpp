// The SIP lines' time: a tick takes what the stack reported and heard, rings
// an offered call on its cadence, offers a call that waited for the line, and
// ends a call whose far end fell silent; it polls only while there is work.

#include "telephony/sip/SipLines.h"
#include "telephony/sip/SipText.h"

#include <algorithm>
#include <utility>

using namespace tapi;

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
            // Early audio may stop while the called party's phone rings on:
            // only an answered far end that falls silent has vanished.
            const std::uint64_t packets = m_stack.packetsHeard(c->sip);
            if (packets != c->packets) {
                c->packets = packets;
                c->lastPacketMs = now;
            } else if (!c->early && now - c->lastPacketMs >= kSilentFarEndMs) {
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
