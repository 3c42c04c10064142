#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// Caller identity of an incoming SIP call, in the form a modem line reports it.
struct SipCallerId {
    QString number;
    QString name;
    std::uint32_t flags = 0; // LINECALLPARTYID_*
};

// From the parts of the P-Asserted-Identity address when the INVITE has one,
// else of the From address, as the SIP stack decoded them: the display name
// (quoted or not), the user and host of its URI, and whether the request asked
// for privacy of the identity ("Privacy: id"). An anonymous caller
// ("anonymous" user or the anonymous.invalid host) is "UNKNOWN", as a withheld
// number is on a modem line.
SipCallerId SipCallerIdFrom(const QByteArray& displayName, const QByteArray& user,
                            const QByteArray& host, bool privacy);

// The key a SIP INFO request carries: "Signal=5" of application/dtmf-relay or
// the bare key of application/dtmf; 0 when the body holds none.
char KeyOfInfoBody(const QByteArray& contentType, const QByteArray& body);

// The key of an RFC 4733 telephone-event code (0-9, * #, A-D), or 0.
char KeyOfEventCode(int code);
