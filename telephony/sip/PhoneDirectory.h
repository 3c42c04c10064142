#pragma once

#include <optional>
#include <string>
#include <vector>

struct sip_msg;

// A phone of the house as the exchange sees it.
struct RegisteredPhone {
    int index = -1;      // n of its "SipPhones" keys
    std::string user;    // its user name, also the number other phones dial
    std::string name;    // shown in the journal and the catalogue
    int line = -1;       // its account's place among the SIP accounts (its Line
                         // less the voice modems before them)
    std::string contact; // the Contact URI of its live binding; empty: not registered
};

// The phones' registrar as the calls of an exchange line ask it, on the SIP
// stack's thread only.
class PhoneDirectory {
public:
    virtual ~PhoneDirectory() = default;

    // The phones of the account at place `line` among the SIP accounts with a
    // live binding, in phone order.
    virtual std::vector<RegisteredPhone> registeredPhones(int line) const = 0;
    // The phone whose user is `user`, bound or not.
    virtual std::optional<RegisteredPhone> phoneByUser(const std::string& user) const = 0;
    // A request from a phone (an INVITE to place a call): the phone whose
    // credentials it carries. Otherwise the request has been answered (407
    // with a fresh challenge, or 403) and nothing is returned; from a source
    // that the registrar keeps quiet after its wrong passwords, nothing at all.
    virtual std::optional<RegisteredPhone> authorizeRequest(const sip_msg* msg) = 0;
};
