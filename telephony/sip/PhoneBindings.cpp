/*
 * Keeps the contacts at which each phone can be reached, with their expiry times. apply() carries
 * out one registration: it drops what has expired, then removes, refreshes or adds bindings.
 * live() reads them without changing anything, and restore() replaces the whole list. List order
 * matters: new bindings go to the end, so a phone's first entry is its oldest.
 */
#include "telephony/sip/PhoneBindings.h"

#include <algorithm>

PhoneBindings::Outcome PhoneBindings::apply(int phone, const RegisterContacts& r,
                                            const QByteArray& source, std::int64_t nowMs)
{
    Outcome out;
    expire(nowMs);
    if (!r.valid) {
        out.code = 400;
        return out;
    }
    if (r.star) {
        // Only "Expires: 0" may go with "*": removing all, never setting all.
        if (r.expires != 0) {
            out.code = 400;
            return out;
        }
        std::erase_if(m_bindings, [&](const PhoneBinding& b) { return b.phone == phone; });
        return out;
    }
    // A contact's own expiry wins, then the request's, then the default; negative means not given.
    // A contact with -1 in a request with 600 gets 600.
    auto secondsOf = [&](const RegisterContact& c) {
        return c.expires >= 0 ? c.expires : r.expires >= 0 ? r.expires : m_limits.defaultSeconds;
    };
    // Every contact is checked before the next loop changes anything, so a refusal for one leaves
    // the bindings of all as they were.
    for (const RegisterContact& c : r.contacts) {
        const int s = secondsOf(c);
        if (s != 0 && s < m_limits.minSeconds) {
            out.code = 423;
            out.minExpires = m_limits.minSeconds;
            return out;
        }
    }
    for (const RegisterContact& c : r.contacts) {
        const int s = std::min(secondsOf(c), m_limits.maxSeconds);
        auto same = std::find_if(m_bindings.begin(), m_bindings.end(), [&](const PhoneBinding& b) {
            return b.phone == phone && b.contact == c.uri;
        });
        if (s == 0) {
            if (same != m_bindings.end())
                m_bindings.erase(same);
            continue;
        }
        // Widened before multiplying, so a long expiry cannot overflow int.
        const std::int64_t expiresAt = nowMs + static_cast<std::int64_t>(s) * 1000;
        if (same != m_bindings.end()) {
            same->expiresAtMs = expiresAt;
            same->source = source;
            continue;
        }
        m_bindings.push_back({phone, c.uri, source, expiresAt});
        const auto count = std::count_if(m_bindings.begin(), m_bindings.end(),
                                         [&](const PhoneBinding& b) { return b.phone == phone; });
        // Bindings are added singly, so removing one restores the limit. A refresh keeps its place
        // in the list, so "oldest" means first added, not least recently refreshed.
        if (count > m_limits.perPhone) {
            auto oldest = std::find_if(m_bindings.begin(), m_bindings.end(),
                                       [&](const PhoneBinding& b) { return b.phone == phone; });
            m_bindings.erase(oldest);
        }
    }
    return out;
}

// A negative phone selects all phones. Expired bindings are skipped here because they stay in the
// list until expire() runs.
std::vector<PhoneBinding> PhoneBindings::live(int phone, std::int64_t nowMs) const
{
    std::vector<PhoneBinding> out;
    for (const PhoneBinding& b : m_bindings)
        if ((phone < 0 || b.phone == phone) && b.expiresAtMs > nowMs)
            out.push_back(b);
    return out;
}

bool PhoneBindings::expire(std::int64_t nowMs)
{
    return std::erase_if(m_bindings,
                         [&](const PhoneBinding& b) { return b.expiresAtMs <= nowMs; }) > 0;
}

void PhoneBindings::restore(const std::vector<PhoneBinding>& kept)
{
    m_bindings.clear();
    for (const PhoneBinding& k : kept) {
        // Of two entries with the same phone and contact the later wins, and moves to the end.
        std::erase_if(m_bindings, [&](const PhoneBinding& b) {
            return b.phone == k.phone && b.contact == k.contact;
        });
        m_bindings.push_back(k);
        const auto count = std::count_if(m_bindings.begin(), m_bindings.end(),
                                         [&](const PhoneBinding& b) { return b.phone == k.phone; });
        if (count > m_limits.perPhone)
            m_bindings.erase(
                std::find_if(m_bindings.begin(), m_bindings.end(),
                             [&](const PhoneBinding& b) { return b.phone == k.phone; }));
    }
}
