/*
 * Carries phone bindings across runs as tab-separated lines. Writing moves each expiry from the
 * monotonic clock to the wall clock, and reading turns it back into time left from now, both
 * through one instant read on the two clocks. An entry that does not fit is skipped by itself, and
 * the others still come through.
 */
#include "telephony/sip/PhoneBindingsText.h"

#include <algorithm>

namespace {

// A field holds no separator of the form, or the line would read otherwise.
bool Plain(const QByteArray& field)
{
    return !field.isEmpty() && !field.contains('\t') && !field.contains('\n') &&
           !field.contains('\r');
}

} // namespace

QByteArray PhoneBindingsToText(const std::vector<PhoneBinding>& bindings,
                               const std::function<QByteArray(int)>& userOf, BindingClocks now)
{
    QByteArray text;
    for (const PhoneBinding& b : bindings) {
        const QByteArray user = userOf(b.phone);
        if (!Plain(user) || !Plain(b.contact) || !Plain(b.source))
            continue;
        // With monotonicMs 5000, wallMs 1000000 and an expiry at 65000, the line says 1060000: 60
        // seconds from now on either clock.
        const std::int64_t wall = now.wallMs + (b.expiresAtMs - now.monotonicMs);
        text += user + '\t' + b.contact + '\t' + b.source + '\t' + QByteArray::number(wall) + '\n';
    }
    return text;
}

std::vector<PhoneBinding>
PhoneBindingsFromText(const QByteArray& text, const std::function<int(const QByteArray&)>& phoneOf,
                      BindingClocks now, int maxSeconds)
{
    std::vector<PhoneBinding> out;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QList<QByteArray> f = line.split('\t');
        if (f.size() != 4 || !Plain(f[0]) || !Plain(f[1]) || !Plain(f[2]))
            continue;
        bool number = false;
        const std::int64_t wall = f[3].toLongLong(&number);
        if (!number)
            continue;
        const int phone = phoneOf(f[0]);
        // Widened before the multiplication, since maxSeconds * 1000 would overflow a 32-bit int
        // above 2147483.
        const std::int64_t left =
            std::min(wall - now.wallMs, static_cast<std::int64_t>(maxSeconds) * 1000);
        if (phone < 0 || left <= 0)
            continue;
        out.push_back({phone, f[1], f[2], now.monotonicMs + left});
    }
    return out;
}
