// What the SIP lines journal of their accounts and of the calls they turn
// away, and what they say on standard error of what is no call.

#include "base/Diagnostic.h"
#include "telephony/sip/SipLines.h"
#include "telephony/sip/SipText.h"

void SipLines::report(Line& l, const SipEvent& e)
{
    if (e.kind == SipEvent::Kind::Refused) {
        const std::int64_t now = m_clock.nowMs();
        if (l.lastRefusedMs >= 0 && now - l.lastRefusedMs < kRefusedReportMs)
            return;
        l.lastRefusedMs = now;
        postStatus(siptext::kRefused, l.index, e.detail);
        return;
    }
    int text = siptext::kNotRegistered;
    QString detail = l.account.registrar;
    if (e.code >= 200 && e.code < 300) {
        text = siptext::kRegistered;
    } else if (e.code == 401 || e.code == 403 || e.code == 407) {
        text = siptext::kWrongPassword;
    } else if (e.code == 404) {
        text = siptext::kUnknownUser;
    } else if (e.code == 0) {
        detail += QStringLiteral(" (%1)").arg(e.detail);
    } else {
        detail += QStringLiteral(" (%1 %2)").arg(e.code).arg(e.detail);
    }
    l.registered = text == siptext::kRegistered;
    const QString state = QString::number(text) + detail;
    if (state == l.registration)
        return; // a refresh, or the same failure again: said once
    l.registration = state;
    // Said when the line opens if it is not open yet: the journal starts then.
    if (l.hLine == 0) {
        l.pendingStatus = {text, detail};
        return;
    }
    postStatus(text, l.index, detail);
}

void SipLines::turnedAway(Line& l, int text, const QString& number)
{
    // A flood of INVITEs cannot fill the journal: past a number a minute the
    // calls are counted, and the count said when the minute is over.
    if (l.turnedAwaySinceMs < 0) {
        l.turnedAwaySinceMs = m_clock.nowMs();
        l.turnedAwayNamed = 0;
        l.turnedAwayUnnamed = 0;
    }
    if (l.turnedAwayNamed < kTurnedAwayNamedPerMinute) {
        ++l.turnedAwayNamed;
        postStatus(text, l.index, number);
    } else {
        ++l.turnedAwayUnnamed;
    }
}

void SipLines::sayStrays()
{
    const SipStack::Strays s = m_stack.takeStrays();
    if (s.datagrams > 0 && m_strays.datagrams == 0)
        m_strays.firstFrom = s.firstFrom;
    m_strays.datagrams += s.datagrams;
    if (s.libreLines > 0 && m_strays.libreLines == 0)
        m_strays.libreFirst = s.libreFirst;
    m_strays.libreLines += s.libreLines;
    const std::int64_t now = m_clock.nowMs();
    if ((m_strays.datagrams == 0 && m_strays.libreLines == 0) ||
        (m_straysSaidMs >= 0 && now - m_straysSaidMs < kStraysReportMs))
        return;
    QString text = QStringLiteral("SIP: ");
    if (m_strays.datagrams > 0)
        text += QStringLiteral("%1 datagram(s) for no call or request here (undecodable, unknown "
                               "or unanswerable), the first from %2")
                    .arg(m_strays.datagrams)
                    .arg(m_strays.firstFrom);
    if (m_strays.libreLines > 0)
        text += QStringLiteral("%1libre said %2 time(s): %3")
                    .arg(m_strays.datagrams > 0 ? QStringLiteral("; ") : QString())
                    .arg(m_strays.libreLines)
                    .arg(m_strays.libreFirst);
    WriteDiagnostic(text + QStringLiteral(" (said at most once a minute)"));
    m_strays = {};
    m_straysSaidMs = now;
}
