#pragma once

// The SIP stack's side on its own thread: the libre objects of the accounts and
// calls, made, used and freed there only (SipStack.h says why). Its parts:
// SipStackLoop.cpp (set-up, tear-down, the lines' requests),
// SipAccountRegistration.cpp (the accounts at their registrars),
// SipStackCalls.cpp (sessions), SipStackMedia.cpp (RTP, the 20 ms clock, keys)
// and SipStackIncoming.cpp (what arrives unasked: INVITEs, and datagrams that
// are no call).

#include "telephony/sip/PhoneRegistrar.h"
#include "telephony/sip/SipCall.h"
#include "telephony/sip/SipLibre.h"
#include "telephony/sip/SipRequest.h"
#include "telephony/sip/SipStack.h"

#include <QByteArray>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

inline std::string Utf8(const QString& s)
{
    return s.toStdString();
}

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
        // Whether `src` is the registrar that last registered the account
        // (its calls still come from there after a refresh it refused).
        bool isRegistrar(const sa& src) const
        {
            return sa_isset(&registrarAddr, SA_ALL) && sa_cmp(&src, &registrarAddr, SA_ALL);
        }
    };
    using Call = SipCall;

    SipStack::Shared& shared;
    SipConfig config;
    bool registerAccounts = true;
    sip* stack = nullptr;
    dnsc* dns = nullptr;
    tls* tlsContext = nullptr;
    sipsess_sock* sock = nullptr;
    mqueue* mq = nullptr;
    sa listen{};
    PhoneDirectory* directory = nullptr;
    std::vector<std::unique_ptr<Account>> accounts;
    std::map<int, std::unique_ptr<Call>> calls;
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
    void handle(const SipRequest& r);
    void handle(const SipAnswer& r);
    void handle(const SipHangUp& r);
    void handle(const SipDial& r);
    void handle(const SipSendKeys& r);
    void handle(const SipStop& r);
    void handle(const SipRingPhones& r);
    // The exchange (SipStackExchange.cpp).
    void ringPhone(Call* provider, const RegisteredPhone& phone, const SipRingPhones& r);
    void phoneAnswered(Call* leg);
    void phoneLegClosed(Call* leg, int code);
    // Calls from the house's phones (SipStackPhoneCalls.cpp).
    bool fromHousePhone(const sip_msg* msg) const;
    void placeFromPhone(const sip_msg* msg);
    void phoneCallerClosed(Call* c);
    void phoneCallerAnswered(Call* placed);
    // True when the far end's early audio began with this answer.
    bool relayProgress(Call* placed, const sip_msg* msg);
    Call* dialOut(int id, Account& a, int index, const std::string& number);
    void stopForks(Call* provider);
    void endBridge(Call* c, int code = 0);
    void relayKey(Call* c, char key);
    Call* callOf(int id);
    void incoming(const sip_msg* msg);
    Call* newCall(int account, bool incoming, const sa& peer, int id = 0);
    void freeCall(Call* c);
    void startMedia(Call* c);
    void mediaChanged(Call* c);
    void tickMedia(Call* c);
    std::vector<std::int16_t> takeHeard(Call* c, Call* other);
    void keepJitterShort(Call* c, bool got);
    std::vector<std::int16_t> sendFrame(Call* c, bool bridged);
    void keepHeard(Call* c, std::vector<std::int16_t>& frame, const std::vector<std::int16_t>& out,
                   bool bridged, std::vector<std::int16_t>& heard);
    void handHeard(Call* c, const std::vector<std::int16_t>& heard);
    void queueKeys(Call* c, const std::string& digits, int toneMs);
    bool sendKeyEvent(Call* c);
    void received(Call* c, const sa* src, const rtp_header* hdr, mbuf* mb);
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
