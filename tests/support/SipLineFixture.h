#pragma once

#include "telephony/sip/SipLines.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RawSip.h"

#include <QByteArray>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// What a SIP line told the program: a line callback's arguments.
struct SipLineEvent {
    std::uint32_t device, msg, p1, p2, p3;
};

// The description a far end offers: G.711 mu-law and telephone events on 127.0.0.1,
// "{rtp}" standing for its audio port.
extern const QByteArray kFarEndSdp;

// One SIP line on the fake clock, its stack on 127.0.0.1, and a far end that
// writes its requests by hand.
struct SipLineFixture {
    FakeClock clock;
    RawSip far;
    std::unique_ptr<SipLines> lines;
    std::vector<SipLineEvent> events;
    std::vector<std::pair<int, QString>> statuses;
    std::uint32_t hLine = 0;
    std::uint32_t app = 0;

    // "{far}" in the account stands for the far end's port. Without `opened`
    // the line waits for open(), as while the program is starting.
    // `phones` are the house's phones an exchange line rings. `adjust` changes
    // what is not a setting before the line starts.
    explicit SipLineFixture(QByteArray account = "sip:100@127.0.0.1", bool opened = true,
                            PhoneDirectory* phones = nullptr,
                            const std::function<void(SipConfig&)>& adjust = {});

    void open();
    std::uint16_t port() const { return lines->boundPort(); }

    // Real time passes for the stack's thread while test time steps with it.
    bool pumpUntil(const std::function<bool()>& done, int realMs = 3000);

    const SipLineEvent* find(std::uint32_t msg, std::uint32_t p1 = 0) const;
    int rings() const;
    // How often the line journaled `text`.
    int said(int text) const;

    // An INVITE from `from` offering `sdp` (kFarEndSdp when empty; "{rtp}" is
    // `rtpPort`), sent by `sender` (the far end when null).
    void invite(const QByteArray& callId, const QByteArray& from, const QByteArray& extra = {},
                int rtpPort = 40000, bool events = true, QByteArray sdp = {},
                RawSip* sender = nullptr);
};
