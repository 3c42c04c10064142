/*
 * Counts failed logins per address in a window that starts at the first failure. Expired entries
 * are dropped on each query and each new failure, so no timer is needed.
 */
#include "web/LoginLimiter.h"

#include "base/Clock.h"

bool LoginLimiter::allowed(const QString& address)
{
    return waitMs(address) == 0;
}

std::int64_t LoginLimiter::waitMs(const QString& address)
{
    dropExpired();
    const auto it = m_failures.find(address);
    if (it == m_failures.end() || it->second.count < kFreeFailures)
        return 0;
    // With a first failure at 0 and the time now 60,000 ms, 840,000 ms remain.
    return it->second.firstMs + kWindowMs - m_clock.nowMs();
}

void LoginLimiter::failed(const QString& address)
{
    dropExpired();
    if (!m_failures.contains(address) && static_cast<int>(m_failures.size()) >= kMaxAddresses) {
        auto oldest = m_failures.begin();
        for (auto it = m_failures.begin(); it != m_failures.end(); ++it)
            if (it->second.firstMs < oldest->second.firstMs)
                oldest = it;
        m_failures.erase(oldest);
    }
    Failures& f = m_failures[address];
    // Only a new entry sets the start; later failures do not prolong the wait.
    if (f.count == 0)
        f.firstMs = m_clock.nowMs();
    ++f.count;
}

void LoginLimiter::dropExpired()
{
    const std::int64_t now = m_clock.nowMs();
    std::erase_if(m_failures,
                  [now](const auto& entry) { return now - entry.second.firstMs >= kWindowMs; });
}
