/*
 * Holds the logins in a map in memory, keyed by the cookie's token, so they end with the program.
 * No timer clears them: open and csrfFor sweep out the expired ones before they work, and
 * checkChange gets that sweep through csrfFor. A session dropped by the sweep, by close or to make
 * room is simply absent afterwards, and its token then reads as unknown.
 */
#include "web/WebSessions.h"

#include "base/Clock.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

QByteArray RandomHexToken(int bytes)
{
    QByteArray raw(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), bytes) != 1)
        return {};
    return raw.toHex();
}

bool SameSecret(const QByteArray& a, const QByteArray& b)
{
    // An empty `a` matches nothing. checkChange relies on this: csrfFor gives an empty token for a
    // dead session, which an empty form field would otherwise equal.
    return !a.isEmpty() && a.size() == b.size() &&
           CRYPTO_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}

WebSessions::Opened WebSessions::open()
{
    dropExpired();
    while (static_cast<int>(m_sessions.size()) >= kMaxSessions) {
        auto oldest = m_sessions.begin();
        for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it)
            if (it->second.lastUsedMs < oldest->second.lastUsedMs)
                oldest = it;
        m_sessions.erase(oldest);
    }
    // Half of 64 characters is 32 random bytes, each giving two hex digits.
    Opened opened{RandomHexToken(kTokenChars / 2), RandomHexToken(kTokenChars / 2)};
    if (opened.token.isEmpty() || opened.csrf.isEmpty())
        return {};
    const std::int64_t now = m_clock.nowMs();
    m_sessions[opened.token] = Session{opened.csrf, now, now};
    return opened;
}

QByteArray WebSessions::csrfFor(const QByteArray& token)
{
    dropExpired();
    if (token.size() != kTokenChars)
        return {};
    // The map's lookup compares bytes and may stop at the first difference; the
    // tokens are 256 random bits, so what that timing tells is worth nothing.
    const auto it = m_sessions.find(token);
    if (it == m_sessions.end())
        return {};
    it->second.lastUsedMs = m_clock.nowMs();
    return it->second.csrf;
}

bool WebSessions::checkChange(const QByteArray& token, const QByteArray& csrf)
{
    return SameSecret(csrfFor(token), csrf);
}

void WebSessions::close(const QByteArray& token)
{
    m_sessions.erase(token);
}

void WebSessions::dropExpired()
{
    const std::int64_t now = m_clock.nowMs();
    // Both limits are inclusive: a session idle for exactly 30 minutes is gone.
    std::erase_if(m_sessions, [now](const auto& entry) {
        const Session& s = entry.second;
        return now - s.lastUsedMs >= kIdleMs || now - s.openedMs >= kLifetimeMs;
    });
}
