/*
 * Counts failed authentications per source and silences a source that reaches its limit. failed()
 * feeds each failure into two tables, by address with port and by address alone, and quiet()
 * reports a source as silenced if either table says so. IsLocalNetworkAddress stands apart and
 * works on the address text only.
 */
#include "telephony/sip/FloodGuard.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace {

QByteArray AddressKey(const QByteArray& host, std::uint16_t port)
{
    return host + ' ' + QByteArray::number(port);
}

bool IsLocalIpv4(const unsigned char* a)
{
    // The mask keeps the upper four bits, so 172.16 to 172.31 match and 172.32 does not.
    return a[0] == 127 || a[0] == 10 || (a[0] == 172 && (a[1] & 0xf0) == 16) ||
           (a[0] == 192 && a[1] == 168) || (a[0] == 169 && a[1] == 254);
}

} // namespace

bool FloodGuard::isQuiet(const std::map<QByteArray, Source>& sources, const QByteArray& key,
                         std::int64_t nowMs)
{
    const auto it = sources.find(key);
    return it != sources.end() && it->second.quietUntilMs > nowMs;
}

bool FloodGuard::quiet(const QByteArray& host, std::uint16_t port, std::int64_t nowMs) const
{
    return isQuiet(m_addresses, AddressKey(host, port), nowMs) || isQuiet(m_hosts, host, nowMs);
}

bool FloodGuard::count(std::map<QByteArray, Source>& sources, const QByteArray& key, int limit,
                       std::int64_t nowMs)
{
    if (sources.size() >= m_limits.maxSources && !sources.count(key)) {
        // Full: forget the sources whose window and quiet time are over; a
        // table still full then takes no new source (the busiest stay counted).
        std::erase_if(sources, [&](const auto& kv) {
            return kv.second.quietUntilMs <= nowMs &&
                   nowMs - kv.second.windowStartMs >= m_limits.windowMs;
        });
        if (sources.size() >= m_limits.maxSources)
            return false;
    }
    Source& s = sources[key];
    // The window is fixed, starting at its first failure; it does not slide.
    if (s.count == 0 || nowMs - s.windowStartMs >= m_limits.windowMs) {
        s.windowStartMs = nowMs;
        s.count = 0;
    }
    // With a limit of 10 the tenth failure in a window begins the quiet time. Failures during it
    // do not prolong it.
    if (++s.count < limit || s.quietUntilMs > nowMs)
        return false;
    s.quietUntilMs = nowMs + m_limits.quietMs;
    s.count = 0;
    return true;
}

bool FloodGuard::failed(const QByteArray& host, std::uint16_t port, std::int64_t nowMs)
{
    // Both counts are taken before they are combined; a direct || would skip the host's count
    // whenever the address reached its limit.
    const bool address = count(m_addresses, AddressKey(host, port), m_limits.failures, nowMs);
    const bool whole = count(m_hosts, host, m_limits.hostFailures, nowMs);
    return address || whole;
}

bool IsLocalNetworkAddress(const QByteArray& address)
{
    QByteArray text = address.trimmed();
    // inet_pton accepts neither brackets nor a zone, so both are cut off first.
    if (text.startsWith('[') && text.endsWith(']'))
        text = text.mid(1, text.size() - 2);
    const qsizetype zone = text.indexOf('%'); // fe80::1%eth0
    if (zone >= 0)
        text.truncate(zone);
    unsigned char a[16];
    if (inet_pton(AF_INET, text.constData(), a) == 1)
        return IsLocalIpv4(a);
    if (inet_pton(AF_INET6, text.constData(), a) != 1)
        return false;
    static const unsigned char loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::memcmp(a, loopback, 16) == 0)
        return true;
    if (std::memcmp(a, mapped, 12) == 0)
        return IsLocalIpv4(a + 12);
    // The masks match fc00::/7 and fe80::/10.
    return (a[0] & 0xfe) == 0xfc || (a[0] == 0xfe && (a[1] & 0xc0) == 0x80);
}
