#pragma once

#include "telephony/sip/RegisterContacts.h"

#include <QByteArray>
#include <cstdint>
#include <vector>

// Where the house's phones can be reached: each phone's contacts with their
// expiry, as the registrar keeps them (RFC 3261 10.3). Pure: the time comes
// from the caller, in milliseconds of a monotonic clock.
struct PhoneBinding {
    int phone = -1;     // n of its "SipPhones" keys
    QByteArray contact; // the Contact URI
    QByteArray source;  // the address its REGISTER came from
    std::int64_t expiresAtMs = 0;
};

struct BindingLimits {
    int minSeconds = 60; // shorter asks are answered 423 Interval Too Brief
    int maxSeconds = 3600;
    int defaultSeconds = 3600; // when the REGISTER names none
    int perPhone = 4;          // more contacts of one phone push out the oldest
};

class PhoneBindings {
public:
    explicit PhoneBindings(BindingLimits limits = {}) : m_limits(limits) {}

    struct Outcome {
        int code = 200;     // 200, 400 (unreadable) or 423 (too brief)
        int minExpires = 0; // with 423
    };
    // A REGISTER of `phone` from `source`; on anything but 200 nothing changes.
    Outcome apply(int phone, const RegisterContacts& r, const QByteArray& source,
                  std::int64_t nowMs);

    // The live bindings of `phone` (all phones: -1), in the order they were made.
    std::vector<PhoneBinding> live(int phone, std::int64_t nowMs) const;
    // Forgets the bindings that have expired; true when there were any.
    bool expire(std::int64_t nowMs);
    // Takes `kept` (a run before's, PhoneBindingsText.h) as the bindings, in
    // their order: a contact named twice is bound once, and past the most
    // contacts a phone may have the oldest go.
    void restore(const std::vector<PhoneBinding>& kept);

    const BindingLimits& limits() const { return m_limits; }

private:
    BindingLimits m_limits;
    std::vector<PhoneBinding> m_bindings;
};
