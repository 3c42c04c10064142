// The SIP lines as a line set: the accounts made lines, and the line
// operations with the checks and results a telephony provider gives; the SIP
// work itself is the stack's (SipStack.h). What the stack reports is followed
// in SipLinesCalls.cpp, time in SipLinesTicks.cpp.

#include "telephony/sip/SipLines.h"

#include "audio/DtmfTone.h"
#include "telephony/LineArguments.h"

#include <utility>

using namespace tapi;

namespace {

// Turns line operations into changes on SipLine records and orders to the SIP stack. An operation
// resolves its handle to a line or call, refuses with a LINEERR code before touching anything,
// then updates the Call, instructs m_stack and posts line events. Most end by posting m_wake, so
// that tick() carries on with ringing, waiting calls and playback. A line's calls map, its
// currentCall and its tx queue are shared with the code that follows the stack's reports, so state
// set here decides what a later report does.
constexpr int kDefaultToneMs = 250;
constexpr std::uint32_t kVoiceModes = LINEMEDIAMODE_AUTOMATEDVOICE | LINEMEDIAMODE_INTERACTIVEVOICE;

// What a number dialled on a SIP line may hold: it becomes the user part of a
// SIP address, so nothing that would change the address's meaning.
bool IsSipDialString(const QString& number)
{
    // Spaces alone would pass the loop below, yet lineMakeCall strips them and would dial an empty
    // user part.
    if (number.trimmed().isEmpty())
        return false;
    for (QChar ch : number) {
        // toLatin1 gives 0 for a character outside Latin-1, which fails the test below, so digits
        // of other scripts are refused.
        const char c = ch.toLatin1();
        if (!((c >= '0' && c <= '9') || c == '*' || c == '#' || c == '+' || c == ' '))
            return false;
    }
    return true;
}

} // namespace

SipLines::SipLines(Clock& clock, SipConfig config)
    : TapiLineSet(clock, 0x51E0), m_config(std::move(config)), m_stack(m_config)
{
    // Accounts beyond kMaxSipAccounts get no line.
    for (std::size_t i = 0; i < m_config.accounts.size() && i < kMaxSipAccounts; ++i) {
        auto l = std::make_unique<Line>();
        l->index = static_cast<int>(i);
        l->account = m_config.accounts[i];
        // An account without a registrar has nothing to register with, so it counts as registered
        // from the start.
        l->registered = l->account.registrar.isEmpty();
        m_lines.push_back(std::move(l));
    }
    m_tick = m_clock.createTimer([this] { tick(); });
    m_wake = m_clock.createWake([this] { tick(); });
    // The stack's callback only posts the wake; the work is done later in tick(), not inside the
    // stack's call.
    m_stack.setWake([this] { m_wake->post(); });
}

SipLines::~SipLines()
{
    // The timer goes first, so it starts no further tick. The stack is stopped while m_wake still
    // exists: members are destroyed in reverse order, so m_wake would otherwise be gone before
    // m_stack.
    m_tick.reset();
    m_stack.stop();
}

Result SipLines::start()
{
    Result r = m_stack.start();
    if (r)
        m_wake->post();
    return r;
}

bool SipLines::isRegistered(int device) const
{
    // at() throws for a device out of range; a negative one becomes a huge index and throws too.
    return m_lines.at(static_cast<std::size_t>(device))->registered;
}

SipLines::Line* SipLines::lineOfAccount(int account)
{
    // Matches the account's own index, which the stack's events carry, not the line's position in
    // m_lines.
    for (auto& l : m_lines)
        if (l->account.index == account)
            return l.get();
    return nullptr;
}

SipLines::Line* SipLines::lineOfSipCall(int sip, Call** call)
{
    for (auto& l : m_lines)
        for (auto& [h, c] : l->calls)
            if (c.sip == sip && c.state != Call::State::Idle) {
                (void)h;
                *call = &c;
                return l.get();
            }
    return nullptr;
}

// ---- line operations ----

std::int32_t SipLines::lineGetDevCaps(std::uint32_t hLineApp, std::uint32_t device,
                                      std::uint32_t apiVersion, LineDevCaps& caps)
{
    if (std::int32_t r = CheckLineDevice(hLineApp, m_hLineApp, device, m_lines.size()))
        return r;
    if (std::int32_t r = CheckLineApiVersion(apiVersion, kHighestApiVersion))
        return r;
    const SipAccount& a = m_lines[device]->account;
    caps.lineName = QStringLiteral("SIP line (%1)").arg(a.aor);
    caps.mediaModes = kVoiceModes;
    caps.deviceKey = a.aor;
    caps.ringCadenceMs = kRingEveryMs;
    caps.declinesOfferedCalls = true;
    caps.playsWhileRecording = true;
    return 0;
}

std::int32_t SipLines::lineOpen(std::uint32_t hLineApp, std::uint32_t device, std::uint32_t& hLine,
                                std::uint32_t apiVersion, std::uint32_t instance,
                                std::uint32_t privileges, std::uint32_t mediaModes)
{
    // Must come before m_lines[device], which checks no bounds.
    if (std::int32_t r = CheckLineDevice(hLineApp, m_hLineApp, device, m_lines.size()))
        return r;
    Line& l = *m_lines[device];
    if (std::int32_t r = CheckLineApiVersion(apiVersion, kHighestApiVersion))
        return r;
    if (std::int32_t r = CheckOwnerMediaModes(privileges, mediaModes, kVoiceModes))
        return r;
    if (l.hLine != 0)
        return LINEERR_ALLOCATED;
    l.hLine = m_nextLine++;
    m_stack.setLineOpen(l.account.index, true);
    l.instance = instance;
    l.lineStates = 0;
    hLine = l.hLine;
    // A first of 0 means that no status is pending; it is cleared once said, so reopening the line
    // does not repeat it.
    if (l.pendingStatus.first != 0) {
        postStatus(l.pendingStatus.first, l.index, l.pendingStatus.second);
        l.pendingStatus = {};
    }
    // Posted, so the program has asked for ring reports before the first ring.
    if (Call* c = l.current(); c && c->state == Call::State::Offering && c->lastRingMs < 0)
        offer(l, *c);
    m_wake->post();
    return 0;
}

std::int32_t SipLines::lineGetCallInfo(std::uint32_t hCall, LineCallInfo& info)
{
    const std::int32_t r = TapiLineSet<SipLine>::lineGetCallInfo(hCall, info);
    // Filled only for calls dialled on a house phone; for others it is empty.
    if (r == 0)
        info.calledId = lineOfCall(hCall)->calls.at(hCall).calledId;
    return r;
}

std::int32_t SipLines::lineAnswer(std::uint32_t hCall)
{
    Line* l = lineOfCall(hCall);
    if (!l)
        return LINEERR_INVALCALLHANDLE;
    Call& c = l->calls.at(hCall);
    // A call waiting behind the current one cannot be answered, as only currentCall may be.
    if (c.state != Call::State::Offering || c.answering || l->currentCall != hCall)
        return LINEERR_INVALCALLSTATE;
    // The state stays Offering until the stack reports Answered; meanwhile this flag refuses a
    // second answer and lineRingExtensions.
    c.answering = true;
    m_stack.answer(c.sip);
    m_wake->post();
    return 0;
}

std::int32_t SipLines::lineRingExtensions(std::uint32_t hCall, const QString& number,
                                          const QString& name)
{
    Line* l = lineOfCall(hCall);
    if (!l)
        return LINEERR_INVALCALLHANDLE;
    if (!l->account.exchange)
        return LINEERR_OPERATIONUNAVAIL;
    Call& c = l->calls.at(hCall);
    if (c.state != Call::State::Offering || c.answering || c.sip == 0)
        return LINEERR_INVALCALLSTATE;
    m_stack.ringPhones(c.sip, number, name);
    return 0;
}

std::int32_t SipLines::lineDrop(std::uint32_t hCall)
{
    Line* l = lineOfCall(hCall);
    if (!l)
        return LINEERR_INVALCALLHANDLE;
    Call& c = l->calls.at(hCall);
    if (c.state == Call::State::Idle)
        return LINEERR_INVALCALLSTATE;
    // Comes first so that the tone's cancellation is posted ahead of IDLE.
    cancelTone(*l, c);
    // endCall has already zeroed sip for a disconnected call, but keeps it for a busy one, which
    // is hung up here.
    if (c.sip != 0)
        m_stack.hangUp(c.sip);
    c.sip = 0;
    c.state = Call::State::Idle;
    postLineEvent(*l, hCall, LINE_CALLSTATE, LINECALLSTATE_IDLE);
    // Dropping a call that is not the current one must leave the current one in place.
    if (l->currentCall == hCall)
        l->currentCall = 0;
    // A call waiting for the line is offered at the next tick.
    m_wake->post();
    return 0;
}

std::int32_t SipLines::lineMakeCall(std::uint32_t hLine, std::uint32_t& hCall,
                                    const QString& number, std::uint32_t countryCode)
{
    Q_UNUSED(countryCode);
    Line* l = lineOfHandle(hLine);
    if (!l)
        return LINEERR_INVALLINEHANDLE;
    if (!IsSipDialString(number))
        return LINEERR_INVALPARAM;
    // A Disconnected call still occupies the line until lineDrop makes it Idle.
    if (Call* busy = l->current(); busy && busy->state != Call::State::Idle)
        return LINEERR_CALLUNAVAIL;
    if (!m_stack.running())
        return LINEERR_RESOURCEUNAVAIL;
    const std::uint32_t handle = m_nextCall++;
    Call& c = l->calls[handle];
    c.handle = handle;
    c.incoming = false;
    c.state = Call::State::Dialing;
    c.callerId.flags = LINECALLPARTYID_UNKNOWN;
    QString digits = number;
    // With the replacement below, "01 23#" is dialled as "0123%23".
    digits.remove(u' ');
    // "#" may not stand in the user part of a SIP address; the far end reads it back.
    digits.replace(u'#', QStringLiteral("%23"));
    c.sip = m_stack.dial(l->account.index, digits);
    l->currentCall = handle;
    hCall = handle;
    postLineEvent(*l, handle, LINE_CALLSTATE, LINECALLSTATE_DIALING);
    postLineEvent(*l, handle, LINE_CALLSTATE, LINECALLSTATE_PROCEEDING);
    m_wake->post();
    // Success is a positive request number, counted from 1, not 0; callers must tell it from the
    // negative LINEERR codes.
    return m_nextRequest++;
}

std::int32_t SipLines::lineMonitorDigits(std::uint32_t hCall, std::uint32_t digitModes)
{
    Line* l = lineOfCall(hCall);
    if (!l)
        return LINEERR_INVALCALLHANDLE;
    Call& c = l->calls.at(hCall);
    if (c.state == Call::State::Idle)
        return LINEERR_INVALCALLSTATE;
    // handle() tests this mask as each key arrives, so 0 stops the reports, and it may be set
    // before the call connects.
    c.monitor = digitModes;
    return 0;
}

std::int32_t SipLines::lineGenerateDigits(std::uint32_t hCall, std::uint32_t digitMode,
                                          const QString& digits, std::uint32_t durationMs)
{
    Line* l = lineOfCall(hCall);
    if (!l)
        return LINEERR_INVALCALLHANDLE;
    if (std::int32_t r = CheckDtmfDigits(digitMode, digits))
        return r;
    Call& c = l->calls.at(hCall);
    if (c.state != Call::State::Connected)
        return LINEERR_INVALCALLSTATE;
    // A new request replaces the call's unfinished tone; empty digits therefore only cancel.
    cancelTone(*l, c);
    if (digits.isEmpty())
        return 0;
    const int toneMs = GeneratedToneMs(durationMs, kDefaultToneMs);
    std::vector<std::int16_t> pcm;
    if (c.keyEvents) {
        // A far end that offered telephone events gets the keys as events; the
        // audio stays quiet for as long, and its end tells when they are done.
        m_stack.sendKeys(c.sip, digits.toUpper(), toneMs);
        // Tones and the equal pauses between them, at 8 samples a millisecond: 3 digits of 250 ms
        // make 5 spans, 10000 samples or 1250 ms.
        pcm.assign(static_cast<std::size_t>((2 * digits.size() - 1) * toneMs * 8), 0);
    } else {
        // In the audio, which every far end hears.
        for (int i = 0; i < digits.size(); ++i) {
            if (i > 0)
                pcm.insert(pcm.end(), static_cast<std::size_t>(toneMs * 8), 0);
            AppendDtmfTone(digits[i].toUpper(), toneMs, pcm);
        }
    }
    // waveHandle stays 0, which marks a tone: completePlayed then posts LINE_GENERATE for hCall
    // instead of returning a wave buffer.
    TxItem item;
    item.hCall = hCall;
    // Without this flag completePlayed would drop the finished tone without posting DONE.
    c.generating = true;
    if (!queueAudio(*l, std::move(pcm), item))
        return LINEERR_OPERATIONFAILED;
    return 0;
}

std::int32_t SipLines::lineClose(std::uint32_t hLine)
{
    Line* l = lineOfHandle(hLine);
    if (!l)
        return LINEERR_INVALLINEHANDLE;
    // Closing a line ends its call without further events.
    for (auto& [h, c] : l->calls) {
        (void)h;
        if (c.sip != 0)
            m_stack.hangUp(c.sip);
    }
    // With the calls gone, whatever the stack still reports of them matches no line and is
    // ignored.
    l->calls.clear();
    l->currentCall = 0;
    l->waitingCall = 0;
    l->tx.clear();
    l->hLine = 0;
    m_stack.setLineOpen(l->account.index, false);
    l->lineStates = 0;
    return 0;
}
