// Calls from the house's phones of an exchange line, on the SIP stack's
// thread. A phone's INVITE is checked against its password first; a number
// that is another phone's user rings that phone, any other number is placed
// through the phone's account, its ringing and early audio relayed to the
// phone and, once answered, recorded as a call dialled out. A request without
// the phone's credentials never reaches the provider.

#include "telephony/sip/SipSdp.h"
#include "telephony/sip/SipStackLoop.h"

#include <algorithm>

bool SipStack::Loop::fromHousePhone(const sip_msg* msg) const
{
    // The provider's calls come from its registrar, a refresh it refused or
    // not.
    for (const auto& a : accounts)
        if (a->isRegistrar(msg->src))
            return false;
    const std::string user = PlBytes(msg->from.uri.user).toStdString();
    return !user.empty() && directory->phoneByUser(user).has_value();
}

void SipStack::Loop::placeFromPhone(const sip_msg* msg)
{
    // Answered here already (407 with a challenge, or 403) when it is not the
    // phone's own.
    const std::optional<RegisteredPhone> phone = directory->authorizeRequest(msg);
    if (!phone)
        return;
    const std::string number = PlBytes(msg->uri.user).toStdString();
    if (phone->line < 0 || phone->line >= static_cast<int>(accounts.size())) {
        (void)sip_treply(nullptr, stack, msg, 404, "Not Found");
        return;
    }
    if (number.empty()) {
        (void)sip_treply(nullptr, stack, msg, 484, "Address Incomplete");
        return;
    }
    const int index = phone->line;
    std::optional<RegisteredPhone> callee = directory->phoneByUser(number);
    const bool toPhone = callee && callee->user != phone->user;
    if (toPhone && callee->contact.empty()) {
        (void)sip_treply(nullptr, stack, msg, 480, "Temporarily Unavailable");
        return;
    }
    // A call out takes the line, as any call of the line does.
    const bool lineBusy = std::any_of(calls.begin(), calls.end(), [&](const auto& entry) {
        return entry.second->account == index && !entry.second->houseLeg;
    });
    if (!toPhone && lineBusy) {
        (void)sip_treply(nullptr, stack, msg, 486, "Busy Here");
        return;
    }
    if (!toPhone) {
        // A line the program has not opened (still starting, or not one it
        // uses) would neither follow nor record the call: it never rings the
        // number only to be hung up.
        bool open = false;
        {
            std::lock_guard<std::mutex> lock(shared.mutex);
            open =
                shared.openLines.contains(accounts[static_cast<std::size_t>(index)]->config.index);
        }
        if (!open) {
            (void)sip_treply(nullptr, stack, msg, 480, "Temporarily Unavailable");
            return;
        }
    }
    Call* caller = newCall(index, true, msg->src);
    if (!caller) {
        (void)sip_treply(nullptr, stack, msg, 500, "Server Internal Error");
        return;
    }
    caller->houseLeg = true;
    caller->phoneUser = phone->user;
    caller->phoneName = phone->name;
    if (mbuf_get_left(msg->mb) > 0 &&
        (sdp_decode(caller->sdp, msg->mb, true) != 0 || ChooseSipMedia(caller->media).pt < 0 ||
         !SipAudioReachable(caller->media, sa_af(rtp_local(caller->rtp))))) {
        freeCall(caller);
        (void)sip_treply(nullptr, stack, msg, 488, "Not Acceptable Here");
        return;
    }
    Account& a = *accounts[static_cast<std::size_t>(index)];
    // libre's session answers with a provisional response of 101 and up: a call
    // out says it is under way until the provider's own ringing is relayed.
    const int err = sipsess_accept(&caller->sess, sock, msg, toPhone ? 180 : 183,
                                   toPhone ? "Ringing" : "Session Progress", a.user.c_str(),
                                   "application/sdp", nullptr, nullptr, nullptr, false,
                                   &Loop::OnOffer, &Loop::OnAnswer, &Loop::OnEstablished,
                                   &Loop::OnInfo, nullptr, &Loop::OnClose, caller, nullptr);
    if (err) {
        (void)sip_treply(nullptr, stack, msg, 500, "Server Internal Error");
        freeCall(caller);
        return;
    }
    if (toPhone) {
        // Rung as the exchange rings its phones for a caller, and bridged the
        // same way; no line and no recording take part.
        SipRingPhones ring;
        ring.number = phone->user;
        ring.name = phone->name;
        ringPhone(caller, *callee, ring);
        if (caller->forks.empty()) {
            caller->answered = true;
            (void)sipsess_reject(caller->sess, 480, "Temporarily Unavailable", nullptr);
            freeCall(caller);
        }
        return;
    }
    int id = 0;
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        id = shared.nextCall++;
    }
    Call* placed = dialOut(id, a, index, number);
    if (!placed) {
        caller->answered = true;
        (void)sipsess_reject(caller->sess, 503, "Service Unavailable", nullptr);
        freeCall(caller);
        return;
    }
    placed->bridge = caller->id;
    caller->bridge = placed->id;
    SipEvent e;
    e.kind = SipEvent::Kind::PlacedByPhone;
    e.account = a.config.index;
    e.call = placed->id;
    e.number = QString::fromStdString(number);
    e.name = QString::fromStdString(phone->name);
    e.detail = QString::fromStdString(phone->user);
    tell(std::move(e));
}

bool SipStack::Loop::relayProgress(Call* placed, const sip_msg* msg)
{
    Call* caller = callOf(placed->bridge);
    if (!caller || caller->answered)
        return false;
    // Early audio (a provider's announcement, a ring tone of its own) reaches
    // the phone as it comes, and the recording from then on.
    mbuf* desc = nullptr;
    bool early = false;
    // Only a description with audio we take is early audio; an empty body
    // (blank lines after "Content-Length: 0") is none.
    if (msg->scode == 183 && mbuf_get_left(msg->mb) > 0 &&
        sdp_decode(placed->sdp, msg->mb, false) == 0 && ChooseSipMedia(placed->media).pt >= 0 &&
        SipAudioReachable(placed->media, sa_af(rtp_local(placed->rtp))) &&
        sdp_encode(&desc, caller->sdp, false) == 0) {
        early = !placed->mediaRunning;
        startMedia(placed);
        startMedia(caller);
    }
    (void)sipsess_progress(caller->sess, msg->scode,
                           msg->scode == 183 ? "Session Progress" : "Ringing", desc, nullptr);
    mem_deref(desc);
    return early;
}

void SipStack::Loop::phoneCallerAnswered(Call* placed)
{
    Call* caller = callOf(placed->bridge);
    if (!caller || caller->answered)
        return;
    mbuf* desc = nullptr;
    if (sdp_encode(&desc, caller->sdp, false) == 0) {
        caller->answered = true;
        (void)sipsess_answer(caller->sess, 200, "OK", desc, nullptr);
        startMedia(caller);
    }
    mem_deref(desc);
}

void SipStack::Loop::phoneCallerClosed(Call* c)
{
    // The phone that called hung up or gave up: the other leg ends with it.
    const int otherId = c->bridge;
    stopForks(c);
    freeCall(c);
    Call* other = callOf(otherId);
    if (!other)
        return;
    other->bridge = 0;
    if (other->houseLeg) {
        freeCall(other);
        return;
    }
    const bool established = other->established;
    const int id = other->id;
    freeCall(other); // its BYE, or CANCEL while it rings
    SipEvent e;
    e.kind = established ? SipEvent::Kind::Ended : SipEvent::Kind::Failed;
    e.call = id;
    e.code = established ? 0 : 487;
    tell(std::move(e));
}
