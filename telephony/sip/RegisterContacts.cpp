/*
 * Reads the Contact and Expires values of a REGISTER. Each Contact value is split into parts, and
 * each part is read as "*" or as one address with its own expiry, which is kept beside the
 * header's expiry and not merged with it. Anything unreadable clears `valid` while the reading
 * goes on, so the result may hold contacts and still be invalid: test `valid` first.
 */
#include "telephony/sip/RegisterContacts.h"

namespace {

// A delta-seconds value; -2 when it is none (RFC 3261 allows up to 2^32-1,
// which is clamped, not refused).
int DeltaSeconds(const QByteArray& text)
{
    const QByteArray t = text.trimmed();
    if (t.isEmpty())
        return -2;
    for (char c : t)
        if (c < '0' || c > '9')
            return -2;
    // 2^32-1 has ten digits. Longer text is clamped before the conversion, which would give 0 on
    // overflow, and 0 would read as a removal.
    if (t.size() > 10)
        return 0x7fffffff;
    const qulonglong v = t.toULongLong();
    return v > 0x7fffffff ? 0x7fffffff : static_cast<int>(v);
}

// The values of a Contact header, split at the commas that are outside quotes
// and angle brackets.
QList<QByteArray> SplitContacts(const QByteArray& v, bool& ok)
{
    // The value "Hall, up" <sip:1@h>,<sip:2@h> gives two parts: the first comma is inside quotes,
    // the second is not.
    QList<QByteArray> parts;
    QByteArray cur;
    bool quoted = false, angled = false;
    for (qsizetype i = 0; i < v.size(); ++i) {
        const char c = v[i];
        if (quoted) {
            // The backslash and the character after it are copied as a pair, so an escaped quote
            // does not end the quoted text.
            if (c == '\\' && i + 1 < v.size()) {
                cur += c;
                cur += v[++i];
                continue;
            }
            quoted = c != '"';
        } else if (c == '"') {
            quoted = true;
        } else if (c == '<') {
            angled = true;
        } else if (c == '>') {
            angled = false;
        } else if (c == ',' && !angled) {
            parts << cur.trimmed();
            cur.clear();
            continue;
        }
        cur += c;
    }
    // An empty value still yields one empty part, which ParseOne refuses for want of a scheme.
    ok = !quoted && !angled;
    parts << cur.trimmed();
    return parts;
}

bool ParseOne(const QByteArray& text, RegisterContact& out)
{
    QByteArray params;
    const qsizetype open = text.indexOf('<');
    if (open >= 0) {
        const qsizetype close = text.indexOf('>', open);
        if (close < 0)
            return false;
        out.uri = text.mid(open + 1, close - open - 1).trimmed();
        params = text.mid(close + 1);
    } else {
        // A bare address: its parameters belong to the header, "expires" among them.
        const qsizetype semi = text.indexOf(';');
        out.uri = (semi < 0 ? text : text.left(semi)).trimmed();
        params = semi < 0 ? QByteArray() : text.mid(semi);
    }
    // Five characters are enough to tell "sip:" from "sips:", in lower case because schemes are
    // compared without regard to case.
    const QByteArray scheme = out.uri.left(5).toLower();
    if (!scheme.startsWith("sip:") && !scheme.startsWith("sips:"))
        return false;
    if (out.uri.size() < 5 || out.uri.contains(' ') || out.uri.contains('\t'))
        return false;
    for (const QByteArray& p : params.split(';')) {
        const qsizetype eq = p.indexOf('=');
        if (eq < 0 || p.left(eq).trimmed().toLower() != "expires")
            continue;
        // When the parameter is repeated, the last one counts.
        out.expires = DeltaSeconds(p.mid(eq + 1));
        if (out.expires == -2)
            return false;
    }
    return true;
}

} // namespace

RegisterContacts ParseRegisterContacts(const QList<QByteArray>& contactValues,
                                       const QByteArray& expiresValue)
{
    RegisterContacts r;
    if (!expiresValue.trimmed().isEmpty()) {
        r.expires = DeltaSeconds(expiresValue);
        // The -2 stays inside this code; callers see -1, with `valid` cleared.
        if (r.expires == -2) {
            r.valid = false;
            r.expires = -1;
        }
    }
    for (const QByteArray& value : contactValues) {
        bool ok = true;
        for (const QByteArray& part : SplitContacts(value, ok)) {
            // The split has already run when the loop body starts, so `ok` is settled: a value
            // with an open quote or bracket is dropped whole.
            if (!ok) {
                r.valid = false;
                break;
            }
            if (part == "*") {
                r.star = true;
                continue;
            }
            RegisterContact c;
            if (!ParseOne(part, c)) {
                r.valid = false;
                continue;
            }
            r.contacts << c;
        }
    }
    // "*" stands alone (RFC 3261 10.2.2): with another contact it is no request.
    if (r.star && !r.contacts.isEmpty())
        r.valid = false;
    return r;
}
