#pragma once

// A call as the SIP stack's thread holds it: its session, its SDP, its RTP
// socket and the media state of its 20 ms clock. Made and freed on that thread
// only; the destructor is the one place its libre objects are released.

#include "telephony/sip/JitterDepth.h"
#include "telephony/sip/SipLibre.h"
#include "telephony/sip/SipStack.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct SipCall {
    static constexpr int kFrameSamples = 160; // 20 ms at 8 kHz
    static constexpr std::uint64_t kFrameMs = 20;
    // The jitter buffer gives a frame out while it holds more than the least
    // (so a packet up to 20 ms late is still in time), keeps at most the most,
    // and lets go of the frames it kept unused through a window of 2 s.
    static constexpr int kJitterLeast = 1;
    static constexpr int kJitterMost = 10;
    static constexpr int kJitterWindow = 100;

    SipCall() { tmr_init(&tick); }
    ~SipCall()
    {
        tmr_cancel(&tick);
        // Freeing the session sends BYE, or CANCEL while unanswered, unless it
        // is over already.
        mem_deref(sess);
        mem_deref(rtp);
        mem_deref(jb);
        mem_deref(tel);
        mem_deref(dec);
        mem_deref(sdp);
    }
    SipCall(const SipCall&) = delete;
    SipCall& operator=(const SipCall&) = delete;

    SipStack::Loop* loop = nullptr; // the loop that owns it
    int id = 0;
    int account = 0; // index into the loop's accounts
    bool incoming = true;
    bool established = false;
    sipsess* sess = nullptr;
    sdp_session* sdp = nullptr;
    sdp_media* media = nullptr;
    struct rtp_sock* rtp = nullptr;
    jbuf* jb = nullptr;
    telev* tel = nullptr;
    dtmf_dec* dec = nullptr;
    tmr tick{};
    bool mediaRunning = false;
    int pt = 0; // G.711 mu-law until the far end says otherwise
    bool alaw = false;
    int televPt = -1;
    sa remote{};
    bool latched = false;
    std::uint32_t ts = 0;
    std::uint64_t startJiffies = 0;
    std::uint64_t framesSent = 0;
    bool markerSent = false;
    std::uint32_t lastEventTs = 0;
    bool anyEvent = false;
    // Keys being sent as telephone events, by frame number.
    struct Key {
        int code = 0;
        std::uint64_t startFrame = 0, endFrame = 0;
        bool started = false, ended = false;
    };
    std::deque<Key> keys;
    std::uint32_t keyTs = 0;
    std::vector<std::int16_t> lastFrame;
    int concealed = 0;
    JitterDepth jitter{kJitterLeast, kJitterMost, kJitterWindow};

    // On an exchange line. A call from the provider rings the house's phones,
    // one leg each (`forks`); the first to answer is bridged to it (`bridge`),
    // and each leg then sends what the other heard (`fromBridge`).
    std::vector<int> forks;
    int forkOf = 0;        // a phone's leg: the provider's call it rings for
    bool houseLeg = false; // a leg to or from a house phone: the other leg records
    int bridge = 0;        // the other leg of a bridged call
    bool answered = false; // our 200 went out (by the lines' or a phone's answer)
    std::string phoneUser, phoneName;
    std::deque<std::int16_t> fromBridge;
};
