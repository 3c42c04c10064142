#pragma once

#include <QByteArray>
#include <cstdint>
#include <map>

// Slows down guessing at the house phones' passwords: past a number of failed
// authentications in a while from one source, the registrar answers that
// source nothing for a while. A source is an address with its port (phones
// behind one address keep their own counts) and, with a higher limit, the
// address alone (a guesser changing ports). Pure: the time comes from the caller.
struct FloodLimits {
    int failures = 10;     // from one address and port within windowMs
    int hostFailures = 40; // from one address, any port, within windowMs
    int windowMs = 30000;
    int quietMs = 60000; // how long such a source is answered nothing
    std::size_t maxSources = 4096;
};

class FloodGuard {
public:
    explicit FloodGuard(FloodLimits limits = {}) : m_limits(limits) {}

    // True while requests from `host`:`port` go unanswered.
    bool quiet(const QByteArray& host, std::uint16_t port, std::int64_t nowMs) const;
    // A failed authentication from `host`:`port`; true when it begins a quiet
    // time (the one moment worth a journal line).
    bool failed(const QByteArray& host, std::uint16_t port, std::int64_t nowMs);

private:
    struct Source {
        std::int64_t windowStartMs = 0;
        int count = 0;
        std::int64_t quietUntilMs = -1;
    };
    bool count(std::map<QByteArray, Source>& sources, const QByteArray& key, int limit,
               std::int64_t nowMs);
    static bool isQuiet(const std::map<QByteArray, Source>& sources, const QByteArray& key,
                        std::int64_t nowMs);

    FloodLimits m_limits;
    std::map<QByteArray, Source> m_addresses; // "host port"
    std::map<QByteArray, Source> m_hosts;
};

// True for the addresses of the house's own networks: loopback, RFC 1918,
// link-local, IPv6 unique local and link-local (and IPv4 ones mapped to IPv6).
bool IsLocalNetworkAddress(const QByteArray& address);
