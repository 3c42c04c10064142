/*
 * Answers the REGISTERs of the house's phones and authenticates their other requests. A REGISTER
 * passes the port and source checks, the flood guard and the digest check before it may touch the
 * bindings; when it succeeds, the bindings are written to the file and published before the 200
 * goes out. Both kinds of request share the guard, the secret and the nonce counts. The shared
 * mutex is held only to hand over events and phone rows; the members themselves have no lock and
 * rely on running on the stack's thread.
 */
#include "telephony/sip/PhoneRegistrar.h"

#include "base/AtomicFile.h"
#include "telephony/sip/PhoneBindingsText.h"
#include "telephony/sip/PhoneCredentials.h"
#include "telephony/sip/SipDigest.h"
#include "telephony/sip/SipLibre.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

// A pl is a pointer and a length into the message, without a closing zero. The bytes are copied,
// so the result may outlive the message.
QByteArray PlBytes(const pl& p)
{
    return p.p ? QByteArray(p.p, static_cast<qsizetype>(p.l)) : QByteArray();
}

// Goes out in each challenge and is compared with the realm of the credentials that come back, so
// both sides must use this one constant.
constexpr char kRealm[] = "parlowin";
// A nonce is good this long; an older one is answered "stale" and the phone
// retries at once with a fresh one, without asking anyone for the password.
constexpr std::int64_t kNonceSeconds = 300;

// The address alone: %j leaves out the port, which %J would add.
QByteArray HostOf(const sa& a)
{
    char text[64] = "";
    (void)re_snprintf(text, sizeof(text), "%j", &a);
    return QByteArray(text);
}

struct HeaderValues {
    QList<QByteArray>* values;
};

// Called once for each header with the wanted id. Returning true would end the walk and lose the
// values after this one.
bool CollectValue(const sip_hdr* hdr, const sip_msg* msg, void* arg)
{
    (void)msg;
    static_cast<HeaderValues*>(arg)->values->push_back(PlBytes(hdr->val));
    return false; // on to the next
}

QList<QByteArray> HeaderList(const sip_msg* msg, int header)
{
    QList<QByteArray> values;
    HeaderValues h{&values};
    (void)sip_msg_hdr_apply(msg, true, static_cast<sip_hdrid>(header), &CollectValue, &h);
    return values;
}

} // namespace

// A return of 0 does not mean that a registrar was made: without an exchange account `out` is
// empty and nothing is listened to. On an error `out` is empty as well.
int PhoneRegistrar::Start(std::unique_ptr<PhoneRegistrar>& out, sip* stack, const SipConfig& config,
                          const sa& listen, SipStack::Shared& shared)
{
    out.reset();
    const bool exchange = std::any_of(config.accounts.begin(), config.accounts.end(),
                                      [](const SipAccount& a) { return a.exchange; });
    if (!exchange)
        return 0;
    auto r = std::make_unique<PhoneRegistrar>(stack, config, shared);
    if (config.phoneListenSet) {
        sa phoneAddr{};
        int err = sa_set_str(&phoneAddr, config.phoneListenHost.toStdString().c_str(),
                             config.phoneListenPort);
        if (err)
            return err;
        if (!sa_cmp(&phoneAddr, &listen, SA_ALL) &&
            (err = sip_transp_add(stack, SIP_TRANSP_UDP, &phoneAddr)))
            return err;
        // Set even when no transport was added because the addresses are equal, so that OnRequest
        // filters by port in both cases.
        r->m_phonePort = config.phoneListenPort;
    }
    // The listener keeps the raw pointer, which stays good when `r` is moved to `out`, as the
    // object itself does not move. This is the last step that can fail: put earlier, an error
    // return would free the registrar while the stack still pointed to it.
    if (int err = sip_listen(nullptr, stack, true, &PhoneRegistrar::OnRequest, r.get()))
        return err;
    // Loaded before publishing, so that the first rows shown already hold the bindings taken back
    // from the file.
    r->loadBindings();
    r->publish();
    out = std::move(r);
    return 0;
}

// The longest expiry is passed twice, as the maximum and as the default, so a REGISTER that names
// no expiry is given the longest one. The 4 is the most contacts a phone may have.
PhoneRegistrar::PhoneRegistrar(sip* stack, const SipConfig& config, SipStack::Shared& shared)
    : m_stack(stack), m_shared(shared), m_anyNetwork(config.phonesAnyNetwork),
      m_bindings(
          BindingLimits{config.phoneMinExpires, config.phoneMaxExpires, config.phoneMaxExpires, 4}),
      m_bindingsFile(config.phoneBindingsFile), m_guard(config.phoneFloodLimits),
      m_firstLine(config.firstLine)
{
    for (const SipPhone& p : config.phones)
        m_phones.push_back({p, p.user.toUtf8(), p.password.toUtf8()});
    // A secret of this run: nonces of a run before are told by their hash.
    m_secret.resize(32);
    // Eight 32-bit words fill the 32 bytes. They are written straight into the array's buffer, so
    // the resize must come first and the two sizes must change together.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(m_secret.data()), 8);
}

// Milliseconds of libre's own clock, which counts from no calendar date: a time that is stored or
// shown has to be turned into wall time first.
std::int64_t PhoneRegistrar::nowMs()
{
    return static_cast<std::int64_t>(tmr_jiffies());
}

// False hands the request on to the stack's next listener; true means it is dealt with, even when
// nothing was answered.
bool PhoneRegistrar::OnRequest(const sip_msg* msg, void* arg)
{
    auto* r = static_cast<PhoneRegistrar*>(arg);
    if (pl_strcmp(&msg->met, "REGISTER") != 0)
        return false;
    // Phones register where PhoneListen says, when it is set.
    if (r->m_phonePort != 0 && sa_port(&msg->dst) != r->m_phonePort)
        return false;
    // A stranger's REGISTER is answered as without an exchange (501).
    if (!r->fromHouse(msg))
        return false;
    return r->handleRegister(msg);
}

// Judged by the address the packet came from, not by what the request says of itself in its
// headers.
bool PhoneRegistrar::fromHouse(const sip_msg* msg) const
{
    return m_anyNetwork || IsLocalNetworkAddress(HostOf(msg->src));
}

// Nothing is remembered for a challenge: the nonce is made from the secret, the current second and
// a random number, and check() later verifies it with the same secret. The code is 401 for a
// REGISTER and 407 for a request to place a call, and it chooses the header and the reason phrase.
void PhoneRegistrar::challenge(const sip_msg* msg, int code, bool stale)
{
    const QByteArray value = DigestChallenge(
        kRealm, MakeNonce(m_secret, nowMs() / 1000, QRandomGenerator::global()->generate64()),
        stale);
    const char* header = code == 407 ? "Proxy-Authenticate" : "WWW-Authenticate";
    (void)sip_treplyf(nullptr, nullptr, m_stack, msg, false, static_cast<std::uint16_t>(code),
                      code == 407 ? "Proxy Authentication Required" : "Unauthorized",
                      "%s: %s\r\nContent-Length: 0\r\n\r\n", header, value.constData());
}

// The 403 goes out whatever the guard says; silence comes from the quiet() tests in handleRegister
// and authorizeRequest.
void PhoneRegistrar::failed(const sip_msg* msg)
{
    const QByteArray host = HostOf(msg->src);
    if (m_guard.failed(host, sa_port(&msg->src), nowMs())) {
        SipEvent e;
        e.kind = SipEvent::Kind::PhonesQuiet;
        e.detail = QString::fromLatin1(host);
        {
            // The lock ends with this block, before wake() runs, so whoever is woken can take the
            // mutex at once.
            std::lock_guard<std::mutex> lock(m_shared.mutex);
            m_shared.events.push_back(std::move(e));
        }
        if (m_shared.wake)
            m_shared.wake();
    }
    (void)sip_reply(m_stack, msg, 403, "Forbidden");
}

// Call it once for a message: a Good verdict takes the nonce count, so a second call on the same
// credentials would come back Stale.
CredentialVerdict PhoneRegistrar::check(const sip_msg* msg, int header)
{
    std::vector<PhoneSecret> secrets;
    for (const Phone& p : m_phones)
        secrets.push_back({p.config.index, p.user, p.password});
    return CheckPhoneCredentials(HeaderList(msg, header), PlBytes(msg->met), secrets,
                                 NonceRules{kRealm, m_secret, nowMs() / 1000, kNonceSeconds},
                                 m_nonceUses);
}

// The pointer stays good because m_phones is filled in the constructor and not changed afterwards.
const PhoneRegistrar::Phone* PhoneRegistrar::phoneAt(int index) const
{
    for (const Phone& p : m_phones)
        if (p.config.index == index)
            return &p;
    return nullptr;
}

// Returns true on each path, the silent one included, or the next listener would answer in its
// place.
bool PhoneRegistrar::handleRegister(const sip_msg* msg)
{
    // One reading serves the guard, the expiry, the new binding, the file and the answer, so a
    // binding live at one of these steps is live at the next.
    const std::int64_t now = nowMs();
    if (m_guard.quiet(HostOf(msg->src), sa_port(&msg->src), now))
        return true; // answered nothing: a guesser waits
    const CredentialVerdict v = check(msg, SIP_HDR_AUTHORIZATION);
    switch (v.check) {
    case CredentialCheck::Missing:
        challenge(msg, 401, false);
        return true;
    case CredentialCheck::Stale:
        challenge(msg, 401, true);
        return true;
    case CredentialCheck::Wrong:
        failed(msg);
        return true;
    case CredentialCheck::Good:
        break;
    }
    // Not null after Good: the index came from m_phones, by way of the secrets that check()
    // builds.
    const Phone* phone = phoneAt(v.phone);
    // A phone registers its own address of record, no other phone's.
    if (PlBytes(msg->to.uri.user) != phone->user) {
        (void)sip_reply(m_stack, msg, 403, "Forbidden");
        return true;
    }
    const RegisterContacts asked =
        ParseRegisterContacts(HeaderList(msg, SIP_HDR_CONTACT), PlBytes(msg->expires));
    char source[80] = "";
    (void)re_snprintf(source, sizeof(source), "%J", &msg->src);
    // Remembered apart from the outcome: old bindings may have gone even when this REGISTER is
    // refused, and the file has to follow.
    const bool expired = m_bindings.expire(now);
    const PhoneBindings::Outcome o =
        m_bindings.apply(phone->config.index, asked, QByteArray(source), now);
    // Before the answer: a phone told it is bound stays bound through a restart.
    if (o.code == 200 || expired)
        saveBindings(now);
    if (o.code == 423) {
        (void)sip_treplyf(nullptr, nullptr, m_stack, msg, false, 423, "Interval Too Brief",
                          "Min-Expires: %d\r\nContent-Length: 0\r\n\r\n", o.minExpires);
        return true;
    }
    if (o.code != 200) {
        (void)sip_reply(m_stack, msg, 400, "Bad Request");
        return true;
    }
    // Before the answer: whoever the phone tells of it finds the binding shown.
    publish();
    mbuf* contacts = mbuf_alloc(256);
    if (!contacts)
        return true;
    // The answer lists the phone's live bindings, not only those just asked for. Seconds are
    // rounded up: 59001 ms left gives 60 and 1 ms gives 1, so a live binding is not shown with 0,
    // which in SIP means removed.
    for (const PhoneBinding& b : m_bindings.live(phone->config.index, now))
        (void)mbuf_printf(contacts, "Contact: <%s>;expires=%lld\r\n", b.contact.constData(),
                          static_cast<long long>((b.expiresAtMs - now + 999) / 1000));
    // The buffer has no closing zero, so %b below is given its length. After a phone has removed
    // its last binding that length is 0 and the 200 carries no Contact.
    contacts->pos = 0;
    (void)sip_treplyf(nullptr, nullptr, m_stack, msg, false, 200, "OK",
                      "%bContent-Length: 0\r\n\r\n", contacts->buf, contacts->end);
    mem_deref(contacts);
    return true;
}

std::optional<RegisteredPhone> PhoneRegistrar::authorizeRequest(const sip_msg* msg)
{
    // Answered here, unlike a REGISTER from outside, which is passed on: the caller takes an empty
    // result to mean that nothing is left to answer.
    if (!fromHouse(msg)) {
        (void)sip_reply(m_stack, msg, 403, "Forbidden");
        return std::nullopt;
    }
    if (m_guard.quiet(HostOf(msg->src), sa_port(&msg->src), nowMs()))
        return std::nullopt; // answered nothing, as its REGISTERs
    const CredentialVerdict v = check(msg, SIP_HDR_PROXY_AUTHORIZATION);
    switch (v.check) {
    case CredentialCheck::Missing:
        challenge(msg, 407, false);
        return std::nullopt;
    case CredentialCheck::Stale:
        challenge(msg, 407, true);
        return std::nullopt;
    case CredentialCheck::Wrong:
        failed(msg);
        return std::nullopt;
    case CredentialCheck::Good:
        break;
    }
    return describe(*phoneAt(v.phone), nowMs());
}

RegisteredPhone PhoneRegistrar::describe(const Phone& p, std::int64_t now) const
{
    RegisteredPhone r;
    r.index = p.config.index;
    r.user = p.config.user.toStdString();
    r.name = (p.config.name.isEmpty() ? p.config.user : p.config.name).toStdString();
    r.line = p.config.line - m_firstLine;
    const std::vector<PhoneBinding> live = m_bindings.live(p.config.index, now);
    // The newest binding: where the phone last said it is.
    if (!live.empty())
        r.contact = live.back().contact.toStdString();
    return r;
}

namespace {

// The monotonic time is passed in and the wall time read here, so pass a value just taken: a gap
// between the two shifts each converted expiry by as much.
BindingClocks ClocksNow(std::int64_t monotonicMs)
{
    return {monotonicMs, QDateTime::currentMSecsSinceEpoch()};
}

void SayOnStderr(const QString& text)
{
    const QByteArray line = "Parlowin: " + text.toUtf8() + "\n";
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
}

} // namespace

void PhoneRegistrar::loadBindings()
{
    if (m_bindingsFile.isEmpty())
        return;
    QFile file(m_bindingsFile);
    if (!file.open(QIODevice::ReadOnly))
        return; // none kept: the first run, or no phone was bound
    auto phoneOf = [this](const QByteArray& user) {
        for (const Phone& p : m_phones)
            if (p.user == user)
                return p.config.index;
        return -1;
    };
    // The limit is the present configuration's, so bindings kept under a longer one are shortened
    // to it.
    m_bindings.restore(PhoneBindingsFromText(file.readAll(), phoneOf, ClocksNow(nowMs()),
                                             m_bindings.limits().maxSeconds));
}

// Rewrites the whole file with the live bindings of all phones. A failure is reported on stderr
// and no more: the REGISTER is still answered and the binding holds in memory.
void PhoneRegistrar::saveBindings(std::int64_t now) const
{
    if (m_bindingsFile.isEmpty())
        return;
    auto userOf = [this](int index) {
        const Phone* p = phoneAt(index);
        return p ? p->user : QByteArray();
    };
    // The contacts say where the house's phones are: the owner's alone, as the
    // settings with passwords are.
    const Result written = WritePrivateFileAtomically(
        m_bindingsFile, PhoneBindingsToText(m_bindings.live(-1, now), userOf, ClocksNow(now)));
    if (!written)
        SayOnStderr(QStringLiteral("the phones' bindings cannot be kept in %1: %2")
                        .arg(m_bindingsFile, written.error()));
}

std::vector<RegisteredPhone> PhoneRegistrar::registeredPhones(int line) const
{
    std::vector<RegisteredPhone> out;
    const std::int64_t now = nowMs();
    for (const Phone& p : m_phones) {
        if (p.config.line - m_firstLine != line)
            continue;
        // describe() leaves the contact empty for a phone without a live binding, and that is the
        // test for leaving it out.
        RegisteredPhone r = describe(p, now);
        if (!r.contact.empty())
            out.push_back(std::move(r));
    }
    return out;
}

std::optional<RegisteredPhone> PhoneRegistrar::phoneByUser(const std::string& user) const
{
    for (const Phone& p : m_phones)
        if (p.user == QByteArray::fromStdString(user))
            return describe(p, nowMs());
    return std::nullopt;
}

// Makes one row for each live binding, and a single row without contact for a phone that has none.
// The line here is the configured one, not shifted by m_firstLine as in describe().
void PhoneRegistrar::publish()
{
    const std::int64_t now = nowMs();
    const QDateTime wallNow = QDateTime::currentDateTimeUtc();
    std::vector<PhoneRegistration> rows;
    for (const Phone& p : m_phones) {
        PhoneRegistration row;
        row.index = p.config.index;
        row.user = p.config.user;
        row.name = p.config.name.isEmpty() ? p.config.user : p.config.name;
        row.line = p.config.line;
        const std::vector<PhoneBinding> live = m_bindings.live(p.config.index, now);
        if (live.empty())
            rows.push_back(row);
        for (const PhoneBinding& b : live) {
            row.contact = QString::fromUtf8(b.contact);
            row.source = QString::fromUtf8(b.source);
            // The time left is the same on both clocks, so adding it to the wall time gives the
            // expiry as a date.
            row.expiresUtc = wallNow.addMSecs(b.expiresAtMs - now);
            rows.push_back(row);
        }
    }
    // Taken only once the rows are complete, so the mutex is held just for replacing the table.
    std::lock_guard<std::mutex> lock(m_shared.mutex);
    m_shared.phones = std::move(rows);
}
