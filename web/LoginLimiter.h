#pragma once

#include <QString>
#include <cstdint>
#include <map>

class Clock;

// Slows password guessing from one address: after kFreeFailures wrong
// passwords within kWindowMs the address may not try again until kWindowMs
// after its first failure of the window. A right password clears its count.
// The table holds at most kMaxAddresses; a full table forgets the address whose
// window began first, so a flood of addresses cannot grow it.
class LoginLimiter {
public:
    static constexpr int kFreeFailures = 5;
    static constexpr std::int64_t kWindowMs = 15LL * 60 * 1000;
    static constexpr int kMaxAddresses = 1024;

    explicit LoginLimiter(const Clock& clock) : m_clock(clock) {}

    bool allowed(const QString& address);
    // Milliseconds until `address` may try again; 0 when it may now.
    std::int64_t waitMs(const QString& address);
    void failed(const QString& address);
    void succeeded(const QString& address) { m_failures.erase(address); }

private:
    struct Failures {
        int count = 0;
        std::int64_t firstMs = 0;
    };
    void dropExpired();

    const Clock& m_clock;
    std::map<QString, Failures> m_failures;
};
