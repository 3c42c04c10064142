#pragma once

#include "telephony/sip/PhoneBindings.h"

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <vector>

// One instant on both clocks: the monotonic one the bindings run on and the
// wall clock, which alone means the same to the next run of the program.
struct BindingClocks {
    std::int64_t monotonicMs = 0;
    std::int64_t wallMs = 0; // since 1970 UTC
};

// The bindings as they are kept across a restart of the program: a binding is
// the phone's promise to be reachable until its expiry, whoever runs the
// registrar meanwhile. One binding a line, fields separated by tabs: the
// phone's user (the list of phones may change between runs, and with it their
// n), the contact, the source, the expiry in milliseconds since 1970 UTC.
// `userOf` gives a phone's user (empty: the binding is left out).
QByteArray PhoneBindingsToText(const std::vector<PhoneBinding>& bindings,
                               const std::function<QByteArray(int)>& userOf, BindingClocks now);

// The live bindings of `text`, on the monotonic clock of `now`. `phoneOf`
// gives the phone of a user (-1: none listed now); lines of phones no longer
// listed, expired bindings and lines that cannot be read are left out, and an
// expiry further off than `maxSeconds` (the wall clock went back) is cut to it.
std::vector<PhoneBinding>
PhoneBindingsFromText(const QByteArray& text, const std::function<int(const QByteArray&)>& phoneOf,
                      BindingClocks now, int maxSeconds);
