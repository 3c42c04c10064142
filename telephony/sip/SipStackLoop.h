#pragma once

// The SIP stack's side on its own thread: the libre objects of the accounts and
// calls, made, used and freed there only (SipStack.h says why). Shared by
// SipStack.cpp (set-up, requests of the lines, calls and media) and
// SipStackIncoming.cpp (what arrives unasked: INVITEs, and datagrams that are
// no call).

#include "telephony/sip/PhoneRegistrar.h"
#include "telephony/sip/SipLibre.h"
#include "telephony/sip/SipStack.h"

#include <QByteArray>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

inline QByteArray PlBytes(const pl& p)
{
    return p.p ? QByteArray(p.p, static_cast<qsizetype>(p.l)) : QByteArray();
}

struct SipStack::Loop {
    struct Account {
        Loop* loop = nullptr;
        SipAccount config;
        std::string aor, user, domain, registrar, authUser, password;
        sipreg* reg = nullptr;
        sa registrarAddr{};
        tmr keepAlive{};
        bool registered = false;
        int lastCode = -1;
    };
    struct Call {
        Loop* loop = nullptr;
        int id = 0;
        int account = 0;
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
    };

    struct RequestData; // a line's request, as queued (SipStack.cpp)

    SipStack::Shared& shared;
    SipConfig config;
    bool registerAccounts = true;
    sip* stack = nullptr;
    dnsc* dns = nullptr;
    tls* tlsContext = nullptr;
    sipsess_sock* sock = nullptr;
    mqueue* mq = nullptr;
    sa listen{};
    std::vector<std::unique_ptr<Account>> accounts;
    std::map<int, Call*> calls;
    // What arrives that is no call (SipStackIncoming.cpp).
    udp_helper* strayFilter = nullptr;
    std::string probeId;
    // The house's phones of an exchange (PhoneRegistrar.cpp); null without one.
    std::unique_ptr<PhoneRegistrar> phones;

    Loop(SipStack::Shared& s, SipConfig c) : shared(s), config(std::move(c)) {}

    void tell(SipEvent e)
    {
        {
            std::lock_guard<std::mutex> lock(shared.mutex);
            shared.events.push_back(std::move(e));
        }
        if (shared.wake)
            shared.wake();
    }

    int setUp(std::uint16_t& boundPort);
    void tearDown();
    void registerAccount(Account& a);
    void handleRequest(int id, RequestData& data);
    void incoming(const sip_msg* msg);
    Call* newCall(int account, bool incoming, const sa& peer, int id = 0);
    void freeCall(Call* c);
    void startMedia(Call* c);
    void tickMedia(Call* c);
    bool sendKeyEvent(Call* c);
    void received(Call* c, const sa* src, const rtp_header* hdr, mbuf* mb);
    void dial(int call, int account, const std::string& number);
    int accountFor(const sip_msg* msg) const;
    void turnAway(const sip_msg* msg, int account, int code, const char* reason);
    int watchStrays();
    void watchSocketOf(const sip_msg* msg);
    void stray(const sa& src);

    // libre's C callbacks.
    static void OnRequest(int id, void* data, void* arg);
    static void OnConnect(const sip_msg* msg, void* arg);
    static int OnOffer(mbuf** descp, const sip_msg* msg, void* arg);
    static int OnAnswer(const sip_msg* msg, void* arg);
    static void OnProgress(const sip_msg* msg, void* arg);
    static void OnEstablished(const sip_msg* msg, void* arg);
    static void OnInfo(struct sip* sip, const sip_msg* msg, void* arg);
    static void OnClose(int err, const sip_msg* msg, void* arg);
    static void OnRtp(const sa* src, const rtp_header* hdr, mbuf* mb, void* arg);
    static void OnTick(void* arg);
    static void OnKeyInAudio(char digit, void* arg);
    static int OnAuth(char** user, char** pass, const char* realm, void* arg);
    static void OnRegistered(int err, const sip_msg* msg, void* arg);
    static void OnKeepAlive(void* arg);
    static bool OnLeftRequest(const sip_msg* msg, void* arg);
    static bool OnLeftResponse(const sip_msg* msg, void* arg);
    static bool OnDatagram(sa* src, mbuf* mb, void* arg);
    static void OnLibreSays(int level, const char* text, std::size_t len, void* arg);
};
