/*
 * Turns what a SIP message carries as text into what a modem line reports: a caller's number and
 * name with their LINECALLPARTYID flags, and a pressed key as one character. The identity is
 * unescaped, cleaned and only then tested for anonymity, so a disguised spelling is judged in its
 * final form. Keys come either from the body of an INFO request or from a telephone-event code,
 * and numeric INFO bodies end in the same code table. The functions keep no state, and a key that
 * cannot be read is 0.
 */
#include "telephony/sip/SipCallerId.h"

#include "base/CallerText.h"
#include "base/TelephonyService.h"

#include <QUrl>

namespace {

// Takes off the outer quotes first, then the backslash of each escaped pair, so "Ann \"A\"" in
// quotes becomes Ann "A". A lone backslash at the end stays. UTF-8 is decoded last, over the whole
// text.
QString Unquoted(const QByteArray& text)
{
    QByteArray t = text.trimmed();
    if (t.size() >= 2 && t.startsWith('"') && t.endsWith('"'))
        t = t.mid(1, t.size() - 2);
    QByteArray plain;
    for (int i = 0; i < t.size(); ++i) {
        if (t[i] == '\\' && i + 1 < t.size())
            ++i;
        plain += t[i];
    }
    return QString::fromUtf8(plain).trimmed();
}

// Knows capitals only, so callers turn their text to upper case first.
bool IsKey(char c)
{
    return (c >= '0' && c <= '9') || c == '*' || c == '#' || (c >= 'A' && c <= 'D');
}

} // namespace

SipCallerId SipCallerIdFrom(const QByteArray& displayName, const QByteArray& user,
                            const QByteArray& host, bool privacy)
{
    using namespace tapi;
    SipCallerId id;
    // A user part may carry escapes ("%2B49..." for "+49...", but also "%0D%0A").
    // Cleaned here as well as where the program reads the identity: the line
    // journals a caller who hangs up while it rings by this number.
    const QString number = CallerIdentityText(QUrl::fromPercentEncoding(user)).trimmed();
    const QString name = CallerIdentityText(Unquoted(displayName)).trimmed();
    const bool anonymous = privacy ||
                           number.compare(QLatin1String("anonymous"), Qt::CaseInsensitive) == 0 ||
                           host.compare("anonymous.invalid", Qt::CaseInsensitive) == 0;
    // The name is dropped in both cases, so a withheld caller is not given away by it. Withheld
    // counts before missing: an empty number with privacy asked for is BLOCKED, not UNAVAIL.
    if (anonymous || number.isEmpty()) {
        id.number = QStringLiteral("UNKNOWN");
        id.flags = anonymous ? LINECALLPARTYID_BLOCKED : LINECALLPARTYID_UNAVAIL;
        return id;
    }
    id.number = number;
    id.flags = LINECALLPARTYID_ADDRESS;
    if (!name.isEmpty() && name.compare(QLatin1String("anonymous"), Qt::CaseInsensitive) != 0) {
        id.name = name;
        id.flags |= LINECALLPARTYID_NAME;
    }
    return id;
}

char KeyOfInfoBody(const QByteArray& contentType, const QByteArray& body)
{
    const QByteArray type = contentType.trimmed().toLower();
    // Must be tested before "application/dtmf", which is a prefix of this type too.
    if (type.startsWith("application/dtmf-relay")) {
        // The first Signal line decides. In "Signal=5\r\nDuration=160" the split leaves "5\r", and
        // trimming takes the "\r" off.
        for (const QByteArray& line : body.split('\n')) {
            const int eq = line.indexOf('=');
            if (eq < 0 || line.left(eq).trimmed().toLower() != "signal")
                continue;
            const QByteArray value = line.mid(eq + 1).trimmed().toUpper();
            if (value == "10")
                return '*';
            if (value == "11")
                return '#';
            if (value.size() == 1 && IsKey(value[0]))
                return value[0];
            return 0;
        }
        return 0;
    }
    if (type.startsWith("application/dtmf")) {
        const QByteArray value = body.trimmed().toUpper();
        if (value.size() == 1 && IsKey(value[0]))
            return value[0];
        // Single digits were returned above, so this is for codes such as "10", which gives '*',
        // or "16", which gives 0.
        bool ok = false;
        const int code = value.toInt(&ok);
        return ok ? KeyOfEventCode(code) : 0;
    }
    return 0;
}

char KeyOfEventCode(int code)
{
    static const char kKeys[] = "0123456789*#ABCD";
    if (code < 0 || code > 15)
        return 0;
    return kKeys[code];
}
