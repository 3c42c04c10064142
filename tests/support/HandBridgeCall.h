#pragma once

#include "tests/support/RawSip.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// A call through an exchange line's bridge between two far ends written by
// hand on 127.0.0.1: the provider's caller and a phone of the house, each a SIP
// socket and an RTP socket of its own, so nothing but the program stands
// between them. Each sends a frame every 20 ms, silence but for the loud
// frames the plan asks for, and notes when the other's loud frames come out
// of the program.
class HandBridgeCall {
public:
    using SteadyClock = std::chrono::steady_clock;

    HandBridgeCall();
    ~HandBridgeCall();
    HandBridgeCall(const HandBridgeCall&) = delete;
    HandBridgeCall& operator=(const HandBridgeCall&) = delete;

    // The phone registers as `user` with `password` at the program's `port`,
    // the caller calls the line's account, the phone answers at once and the
    // caller acknowledges: empty when all that went so, else what did not.
    QString connect(std::uint16_t port, const QByteArray& user, const QByteArray& password);
    // From the caller's INVITE sent to the phone's INVITE received.
    double inviteToPhoneMs() const { return m_inviteToPhoneMs; }

    struct Plan {
        int frames = 50 * 14;
        int settleFrames = 50; // no loud frame while the jitter buffers fill
        int burstEvery = 25;   // the caller's loud frames; the phone's half way between
        // The caller's packets stop for `stallFrames` from `stallAt` (-1: never)
        // and then come all at once, as a network's spell of jitter brings them.
        int stallAt = -1;
        int stallFrames = 0;
    };
    // Both ends talk in real time for the plan's frames.
    void talk(const Plan& plan);
    void hangUp();

    // The delays of one direction, each with the frame its loud frame was sent as.
    struct Delays {
        std::vector<std::pair<int, double>> ms;
        // Of the loud frames sent from frame `from` up to `to`.
        std::vector<double> between(int from, int to) const;
    };
    const Delays& toPhone() const { return m_toPhone; }
    const Delays& toCaller() const { return m_toCaller; }

    static double Mean(const std::vector<double>& ms);
    static double Worst(const std::vector<double>& ms);

    class RtpEnd; // one far end's RTP socket (HandBridgeCall.cpp)

private:
    RawSip m_phoneSip;
    RawSip m_callerSip;
    std::unique_ptr<RtpEnd> m_phoneRtp;
    std::unique_ptr<RtpEnd> m_callerRtp;
    std::uint16_t m_port = 0;
    QByteArray m_ok; // the program's 200 to the caller
    double m_inviteToPhoneMs = 0;
    Delays m_toPhone, m_toCaller;
};
