// An exchange line's calls on the SIP stack's thread: a call from the provider
// rings every registered phone of its line at once, the first phone to answer
// is bridged to it, and the others stop ringing.

#include "telephony/sip/SipStackLoop.h"

#include <algorithm>

namespace {

// "sip:<user>@<host>" for the caller's number shown to a phone: a number is
// plain characters of a user part, anything else is left out.
std::string CallerUri(const std::string& number, const sa& listen)
{
    std::string user;
    for (char ch : number)
        if ((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
            ch == '+' || ch == '*' || ch == '-' || ch == '.' || ch == '_')
            user += ch;
    if (user.empty())
        user = "anonymous";
    char host[64] = "";
    (void)re_snprintf(host, sizeof(host), "%j", &listen);
    return "sip:" + user + "@" + host;
}

// A display name in double quotes, as the From header carries it.
std::string Quoted(const std::string& name)
{
    std::string out;
    for (char ch : name)
        if (ch != '"' && ch != '\\' && ch != '\r' && ch != '\n')
            out += ch;
    return out;
}

} // namespace

void SipStack::Loop::handle(const SipRingPhones& r)
{
    Call* provider = callOf(r.call);
    if (!provider || !provider->incoming || provider->answered || !directory ||
        !provider->forks.empty())
        return;
    for (const RegisteredPhone& phone : directory->registeredPhones(provider->account)) {
        // A phone already in a call, ringing, called or calling (a call
        // between two phones does not take the line), is busy; the idle ones
        // ring.
        const bool busy = std::any_of(calls.begin(), calls.end(), [&](const auto& entry) {
            return entry.second->phoneUser == phone.user;
        });
        if (!busy && !phone.contact.empty())
            ringPhone(provider, phone, r);
    }
}

void SipStack::Loop::ringPhone(Call* provider, const RegisteredPhone& phone, const SipRingPhones& r)
{
    sa peer{};
    pl contact{};
    pl_set_str(&contact, phone.contact.c_str());
    struct uri uri {};
    if (uri_decode(&uri, &contact) != 0 || sa_set(&peer, &uri.host, uri.port ? uri.port : 5060))
        (void)sa_set_str(&peer, "192.0.2.1", 5060); // a name: any address to learn ours
    Call* leg = newCall(provider->account, false, peer);
    if (!leg)
        return;
    leg->forkOf = provider->id;
    leg->houseLeg = true;
    leg->phoneUser = phone.user;
    leg->phoneName = phone.name;
    const std::string from = CallerUri(r.number, listen);
    const std::string name = Quoted(r.name.empty() ? r.number : r.name);
    mbuf* offer = nullptr;
    int err = sdp_encode(&offer, leg->sdp, true);
    if (!err)
        err = sipsess_connect(
            &leg->sess, sock, phone.contact.c_str(), name.empty() ? nullptr : name.c_str(),
            from.c_str(), "parlowin", nullptr, 0, "application/sdp", offer, nullptr, nullptr, false,
            &Loop::OnOffer, &Loop::OnAnswer, &Loop::OnProgress, &Loop::OnEstablished, &Loop::OnInfo,
            nullptr, &Loop::OnClose, leg, nullptr);
    mem_deref(offer);
    if (err) {
        freeCall(leg);
        return;
    }
    provider->forks.push_back(leg->id);
}

void SipStack::Loop::stopForks(Call* provider)
{
    // Freeing an unanswered leg sends its CANCEL; one that answered meanwhile
    // gets its BYE.
    const std::vector<int> forks = std::exchange(provider->forks, {});
    for (int id : forks)
        if (Call* leg = callOf(id); leg && leg->id != provider->bridge)
            freeCall(leg);
}

void SipStack::Loop::phoneAnswered(Call* leg)
{
    Call* provider = callOf(leg->forkOf);
    // A phone that answered in the same instant as another, or after the
    // program answered itself, or after the caller gave up: its BYE.
    if (!provider || provider->answered || provider->bridge != 0) {
        // Not from inside its own session's report: freed by its timer.
        tmr_start(
            &leg->tick, 0,
            [](void* arg) {
                auto* late = static_cast<Call*>(arg);
                late->loop->freeCall(late);
            },
            leg);
        return;
    }
    provider->bridge = leg->id;
    leg->bridge = provider->id;
    stopForks(provider);
    provider->forks.push_back(leg->id);
    mbuf* desc = nullptr;
    if (sdp_encode(&desc, provider->sdp, false) == 0) {
        provider->answered = true;
        (void)sipsess_answer(provider->sess, 200, "OK", desc, nullptr);
        startMedia(provider);
    }
    mem_deref(desc);
    startMedia(leg);
    if (provider->houseLeg)
        return; // one house phone called another: no line's call
    SipEvent e;
    e.kind = SipEvent::Kind::PickedUp;
    e.call = provider->id;
    e.name = QString::fromStdString(leg->phoneName);
    e.detail = QString::fromStdString(leg->phoneUser);
    tell(std::move(e));
}

void SipStack::Loop::phoneLegClosed(Call* leg, int code)
{
    Call* provider = callOf(leg->forkOf);
    const bool bridged = provider && provider->bridge == leg->id;
    if (provider)
        std::erase(provider->forks, leg->id);
    freeCall(leg);
    if (provider && !bridged && provider->houseLeg && provider->forks.empty()) {
        // The phone another phone called refused or gave up: so does the caller.
        provider->answered = true;
        (void)sipsess_reject(provider->sess, static_cast<std::uint16_t>(code >= 300 ? code : 480),
                             code >= 300 ? "Busy Here" : "Temporarily Unavailable", nullptr);
        freeCall(provider);
        return;
    }
    if (!bridged)
        return; // a phone that stopped ringing: the others and the line ring on
    // The phone hung up: the caller's leg ends with it.
    const int id = provider->id;
    const bool told = !provider->houseLeg;
    provider->bridge = 0;
    freeCall(provider);
    if (!told)
        return;
    SipEvent e;
    e.kind = SipEvent::Kind::Ended;
    e.call = id;
    tell(std::move(e));
}

void SipStack::Loop::endBridge(Call* c, int code)
{
    // The provider's leg ends: every phone's leg with it.
    stopForks(c);
    if (Call* other = callOf(c->bridge)) {
        other->bridge = 0;
        if (other->incoming && !other->answered) {
            // A phone whose call out did not come through hears why.
            other->answered = true;
            const bool busy = code == 486 || code == 600 || code == 603;
            (void)sipsess_reject(other->sess, static_cast<std::uint16_t>(busy ? 486 : 480),
                                 busy ? "Busy Here" : "Temporarily Unavailable", nullptr);
        }
        freeCall(other);
    }
    c->bridge = 0;
}

void SipStack::Loop::relayKey(Call* c, char key)
{
    // A key on a bridged call is the other party's, never the program's.
    if (Call* other = callOf(c->bridge))
        queueKeys(other, std::string(1, key), 100);
}
