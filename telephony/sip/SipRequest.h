#pragma once

// What the lines ask of the SIP stack's thread, one struct per kind of work, each
// carrying only what that work needs; queued as a SipRequest and run there soon
// after.

#include <string>
#include <variant>

struct SipAnswer {
    int call = 0;
};

// Ends the call; an INVITE still offered is refused with `refusal`.
struct SipHangUp {
    int call = 0;
    int refusal = 603;
};

struct SipDial {
    int call = 0; // the id its events carry, chosen by the lines
    int account = -1;
    std::string number;
};

struct SipSendKeys {
    int call = 0;
    std::string digits;
    int toneMs = 0;
};

// Rings the house's phones of an exchange line for an offered call, each
// showing the caller's `number` and `name`.
struct SipRingPhones {
    int call = 0;
    std::string number;
    std::string name;
};

// Ends every call and the stack's loop.
struct SipStop {};

using SipRequest = std::variant<SipAnswer, SipHangUp, SipDial, SipSendKeys, SipRingPhones, SipStop>;
