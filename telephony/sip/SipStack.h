#pragma once

#include "base/PhoneRegistration.h"
#include "base/Result.h"
#include "telephony/sip/PhoneDirectory.h"
#include "telephony/sip/SipConfig.h"
#include "telephony/sip/SipRequest.h"

#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

// What the SIP stack tells the lines, in the order it happened.
struct SipEvent {
    enum class Kind {
        Incoming,      // an INVITE for `account`: call, number, name, flags
        Cancelled,     // the caller cancelled before an answer (or another phone took it)
        Ringing,       // an outgoing call rings at the far end
        Answered,      // the call is connected (incoming: after our 200 OK; outgoing: 200 OK)
        EarlyMedia,    // a house phone's call out hears the far end before its answer (a
                       // 183 with SDP: an announcement, a ring tone of its own); its audio
                       // is both legs from now on, and Answered may follow
        Failed,        // an outgoing call ended unanswered: code
        Ended,         // the far end hung up (BYE) or the session failed: code, detail
        Key,           // the far end pressed `key`
        Registration,  // account: code (200 registered, 0 no answer), detail
        Refused,       // an INVITE not from the registrar of `account`: detail = source
        TurnedAway,    // an INVITE for `account` refused with `code` (486 busy, 488 its
                       // audio cannot be taken): number, name
        PlacedByPhone, // a house phone of `account`'s line dialled `number` out through
                       // it: call (the call out), name and detail (the phone's name, user)
        PickedUp,      // an exchange line's phone answered the call: name (the phone's
                       // name), detail (its user); its audio is both legs from now on
        PhonesQuiet,   // the phones' registrar answers `detail` (an address) nothing
                       // for a while after its failed passwords
    };
    Kind kind = Kind::Ended;
    int account = -1;
    int call = 0;
    int code = 0;
    char key = 0;
    QString number;
    QString name;
    std::uint32_t flags = 0;
    QString detail;
    bool keyEvents = false; // Answered, EarlyMedia: the far end takes keys as telephone events
};

// Debian's libre as the program's SIP user agent: registration, sessions, SDP,
// RTP with a jitter buffer, G.711 and DTMF from librem.
//
// libre runs its own event loop (re_main) in a thread of its own, and every
// libre object is made, used and freed on that thread only: the lines ask for
// work through a libre message queue, and the stack hands back events and audio
// through queues under a mutex. Joining libre's sockets to Qt's loop instead
// would need its private poll step (1.1.0 offers only re_main), and the audio
// clock of a call (an RTP packet each 20 ms) would stall whenever a window is
// busy; on its own thread the call's audio keeps time whatever the windows do.
class SipStack {
public:
    explicit SipStack(SipConfig config);
    ~SipStack();
    SipStack(const SipStack&) = delete;
    SipStack& operator=(const SipStack&) = delete;

    // Binds the Listen address, registers the accounts that have a registrar,
    // and starts taking calls. Registers nothing when `registerAccounts` is false.
    Result start(bool registerAccounts = true);
    void stop();
    bool running() const { return m_thread.joinable(); }

    std::vector<SipEvent> takeEvents();

    // Line requests; each runs on the stack's thread soon after.
    void answer(int call);
    // Ends the call; an incoming call not yet answered is refused with
    // `refusal`: 603 Decline (the program turned it away), 480 or 486.
    void hangUp(int call, int refusal = 603);
    // An outgoing call to `number` at the account's domain; its events carry the
    // id returned.
    int dial(int account, const QString& number);

    // An exchange line's offered call rings the house's phones of its line
    // that are registered, each showing `number` and `name`. The first phone to
    // answer takes the call (PickedUp), the others stop ringing; the lines'
    // answer or hang-up stops them all.
    void ringPhones(int call, const QString& number, const QString& name);
    // Whether the program has opened the line of `account` (its config index):
    // a house phone's call out is placed only through an open line, which the
    // program follows and records.
    void setLineOpen(int account, bool open)
    {
        std::lock_guard<std::mutex> lock(m_shared.mutex);
        if (open)
            m_shared.openLines.insert(account);
        else
            m_shared.openLines.erase(account);
    }
    // The house's phones as the exchange finds them, used on the stack's thread
    // only; before start() only. Without one no phone rings.
    void setPhoneDirectory(PhoneDirectory* directory) { m_directory = directory; }

    // Call audio, 8 kHz 16-bit mono. Played samples go out 20 ms at a time;
    // silence is sent while none wait.
    void play(int call, const std::vector<std::int16_t>& pcm);
    void clearPlayback(int call);
    // Sends `digits` as telephone events (RFC 4733), each `toneMs` long with as
    // much quiet between them, for a far end that offered them.
    void sendKeys(int call, const QString& digits, int toneMs);
    // Samples taken from the playback queue and sent so far in the call.
    std::int64_t playedSamples(int call);
    // What the far end said since the last call (silence where packets were
    // lost or late), appended to `out`.
    void takeHeard(int call, std::vector<std::int16_t>& out);
    // RTP packets received in the call so far (a far end that stops sending
    // has vanished).
    std::uint64_t packetsHeard(int call);

    // Datagrams that were no call and no answer the stack awaits: undecodable,
    // a request it does not serve, an answer to nothing, an INVITE without a Via
    // (nowhere to answer); and what libre printed of its own. Counted since the
    // last take, each with the first one's source or text.
    struct Strays {
        std::uint64_t datagrams = 0;
        QString firstFrom;
        std::uint64_t libreLines = 0;
        QString libreFirst;
    };
    Strays takeStrays();

    // The house's phones of an exchange and where they registered (empty
    // without an exchange); expired bindings may linger until the next REGISTER.
    std::vector<PhoneRegistration> phoneRegistrations()
    {
        std::lock_guard<std::mutex> lock(m_shared.mutex);
        return m_shared.phones;
    }

    // The port the stack listens on (the one bound when Listen names port 0).
    std::uint16_t boundPort() const { return m_boundPort; }

    struct Loop; // the libre side (SipStackLoop.h)
    struct Shared {
        std::mutex mutex;
        std::deque<SipEvent> events;
        struct Audio {
            std::deque<std::int16_t> tx;
            std::int64_t played = 0;
            std::vector<std::int16_t> rx;
            std::uint64_t packets = 0;
        };
        std::map<int, Audio> audio;
        // The house's phones and their bindings, as the registrar last left them.
        std::vector<PhoneRegistration> phones;
        std::set<int> openLines; // accounts, by config index
        int nextCall = 1;
        Strays strays;
        // Run on the stack's thread, outside the mutex, when an event or the first
        // stray since the last take arrives (set before start()).
        std::function<void()> wake;
    };

    // What the stack calls, on its own thread, when there is something to take,
    // so the lines need not poll while no call is there. Before start() only.
    void setWake(std::function<void()> wake) { m_shared.wake = std::move(wake); }

private:
    void request(SipRequest r);

    SipConfig m_config;
    Shared m_shared;
    std::unique_ptr<Loop> m_loop;
    std::thread m_thread;
    std::uint16_t m_boundPort = 0;
    PhoneDirectory* m_directory = nullptr;
};
