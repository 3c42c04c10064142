// The line operations of the voice-modem backend, with the checks and results a
// telephony provider gives; the modem work itself is in ModemLine.cpp.

#include "telephony/modem/ModemLines.h"

#include "audio/DtmfTone.h"
#include "base/Clock.h"
#include "telephony/LineArguments.h"

using namespace tapi;

namespace {

constexpr int kMaxLines = 4;
constexpr int kDefaultToneMs = 250;

// A modem that is awaited was a voice modem when it was last seen.
std::uint32_t OfferedModes(const ModemInfo& info)
{
    return info.voice || info.awaited
               ? LINEMEDIAMODE_AUTOMATEDVOICE | LINEMEDIAMODE_INTERACTIVEVOICE
               : 0;
}

} // namespace

ModemLines::ModemLines(Clock& clock, std::vector<ModemInfo> modems) : TapiLineSet(clock, 0x40DE)
{
    if (modems.size() > kMaxLines)
        modems.resize(kMaxLines);
    for (std::size_t i = 0; i < modems.size(); ++i)
        m_lines.push_back(std::make_unique<Line>(m_clock, static_cast<int>(i), std::move(modems[i]),
                                                 eventsOf(static_cast<int>(i))));
}

ModemLines::~ModemLines()
{
    for (auto& l : m_lines) {
        l->port.onFault = nullptr;
        l->port.close();
    }
}

const ModemInfo& ModemLines::modem(int device) const
{
    return m_lines.at(static_cast<std::size_t>(device))->info;
}

ModemLines::Traffic ModemLines::traffic(int device) const
{
    return m_lines.at(static_cast<std::size_t>(device))->traffic;
}

bool ModemLines::isReady(int device) const
{
    const Line& l = *m_lines.at(static_cast<std::size_t>(device));
    return l.port.isOpen() && l.phase == Line::Phase::Idle;
}

ModemLine::Events ModemLines::eventsOf(int index)
{
    // The lines are made once and live as long as the backend: the index finds
    // the line each event comes from.
    const auto line = [this, index]() -> Line& {
        return *m_lines[static_cast<std::size_t>(index)];
    };
    ModemLine::Events e;
    e.lineEvent = [this, line](std::uint32_t hCall, std::uint32_t msg, std::uint32_t p1,
                               std::uint32_t p2) { postLineEvent(line(), hCall, msg, p1, p2); };
    e.ring = [this, line](std::uint32_t hCall, std::uint32_t count) {
        postRing(line(), hCall, count);
    };
    e.status = [this, index](int textId, const QString& detail) {
        postStatus(textId, index, detail);
    };
    e.played = [this, line](std::int64_t playedSamples) { completePlayed(line(), playedSamples); };
    e.captured = [this, index] { deliverCapture(index); };
    e.nextCallHandle = [this] { return m_nextCall++; };
    return e;
}

std::int32_t ModemLines::lineGetDevCaps(std::uint32_t hLineApp, std::uint32_t device,
                                        std::uint32_t apiVersion, LineDevCaps& caps)
{
    if (std::int32_t r = CheckLineDevice(hLineApp, m_hLineApp, device, m_lines.size()))
        return r;
    if (std::int32_t r = CheckLineApiVersion(apiVersion, kHighestApiVersion))
        return r;
    const ModemInfo& info = m_lines[device]->info;
    const QString who = info.identity.isEmpty() ? QStringLiteral("Voice modem") : info.identity;
    caps.lineName = who + QStringLiteral(" (") + info.port + u')';
    caps.mediaModes = OfferedModes(info);
    caps.deviceKey = info.stableKey.isEmpty() ? info.port : info.stableKey;
    // The line either receives (AT+VRX) or transmits (AT+VTX); whether a modem
    // could do both at once (AT+VTR) is not asked, so none is taken to.
    caps.playsWhileRecording = false;
    return 0;
}

std::int32_t ModemLines::lineOpen(std::uint32_t hLineApp, std::uint32_t device,
                                  std::uint32_t& hLine, std::uint32_t apiVersion,
                                  std::uint32_t instance, std::uint32_t privileges,
                                  std::uint32_t mediaModes)
{
    if (std::int32_t r = CheckLineDevice(hLineApp, m_hLineApp, device, m_lines.size()))
        return r;
    Line& l = *m_lines[device];
    if (std::int32_t r = CheckLineApiVersion(apiVersion, kHighestApiVersion))
        return r;
    const std::uint32_t offered = OfferedModes(l.info);
    if (std::int32_t r = CheckOwnerMediaModes(privileges, mediaModes, offered))
        return r;
    if (l.hLine != 0)
        return LINEERR_ALLOCATED;
    l.hLine = m_nextLine++;
    l.instance = instance;
    l.lineStates = 0;
    hLine = l.hLine;
    // A modem that is not there now is looked for every few seconds; the line
    // stays open and starts working when it comes back.
    l.phase = Line::Phase::Init;
    if (l.info.voice && l.openPort())
        l.setUp(false);
    else
        l.missing();
    return 0;
}

std::int32_t ModemLines::lineAnswer(std::uint32_t hCall)
{
    Line* l = lineOfCall(hCall);
    if (!l)
        return LINEERR_INVALCALLHANDLE;
    Line::Call& c = l->calls.at(hCall);
    if (c.state != Line::Call::State::Offering || l->currentCall != hCall)
        return LINEERR_INVALCALLSTATE;
    if (!l->port.isOpen() || (l->phase != Line::Phase::Idle && l->phase != Line::Phase::Init &&
                              l->phase != Line::Phase::HangingUp))
        return LINEERR_RESOURCEUNAVAIL;
    l->answer();
    return 0;
}

std::int32_t ModemLines::lineDrop(std::uint32_t hCall)
{
    Line* l = lineOfCall(hCall);
    if (!l)
        return LINEERR_INVALCALLHANDLE;
    Line::Call& c = l->calls.at(hCall);
    if (c.state == Line::Call::State::Idle)
        return LINEERR_INVALCALLSTATE;
    l->cancelTone(c);
    l->setCallState(c, Line::Call::State::Idle, LINECALLSTATE_IDLE);
    if (l->currentCall == hCall) {
        l->drop();
        l->currentCall = 0;
    }
    l->updateTick();
    return 0;
}

std::int32_t ModemLines::lineMakeCall(std::uint32_t hLine, std::uint32_t& hCall,
                                      const QString& number, std::uint32_t countryCode)
{
    Q_UNUSED(countryCode);
    Line* l = lineOfHandle(hLine);
    if (!l)
        return LINEERR_INVALLINEHANDLE;
    // Checked before anything else: no text that is not a dial string ever
    // reaches the modem.
    if (!v253::IsDialString(number))
        return LINEERR_INVALPARAM;
    if (l->currentCall != 0 && l->calls.count(l->currentCall) &&
        l->calls.at(l->currentCall).state != Line::Call::State::Idle)
        return LINEERR_CALLUNAVAIL;
    if (!l->port.isOpen() || l->phase != Line::Phase::Idle || l->busy())
        return LINEERR_RESOURCEUNAVAIL;
    const std::uint32_t handle = m_nextCall++;
    Line::Call& c = l->calls[handle];
    c.handle = handle;
    c.incoming = false;
    c.state = Line::Call::State::Dialing;
    c.callerId.flags = LINECALLPARTYID_UNKNOWN;
    l->currentCall = handle;
    hCall = handle;
    postLineEvent(*l, handle, LINE_CALLSTATE, LINECALLSTATE_DIALING);
    postLineEvent(*l, handle, LINE_CALLSTATE, LINECALLSTATE_PROCEEDING);
    l->dial(number);
    return m_nextRequest++;
}

std::int32_t ModemLines::lineMonitorDigits(std::uint32_t hCall, std::uint32_t digitModes)
{
    Line* l = lineOfCall(hCall);
    if (!l)
        return LINEERR_INVALCALLHANDLE;
    Line::Call& c = l->calls.at(hCall);
    if (c.state == Line::Call::State::Idle)
        return LINEERR_INVALCALLSTATE;
    c.monitor = digitModes;
    return 0;
}

std::int32_t ModemLines::lineGenerateDigits(std::uint32_t hCall, std::uint32_t digitMode,
                                            const QString& digits, std::uint32_t durationMs)
{
    Line* l = lineOfCall(hCall);
    if (!l)
        return LINEERR_INVALCALLHANDLE;
    if (std::int32_t r = CheckDtmfDigits(digitMode, digits))
        return r;
    Line::Call& c = l->calls.at(hCall);
    if (c.state != Line::Call::State::Connected)
        return LINEERR_INVALCALLSTATE;
    l->cancelTone(c);
    if (digits.isEmpty())
        return 0;
    const int toneMs = GeneratedToneMs(durationMs, kDefaultToneMs);
    // The tone is made here and played like any audio: every modem can play
    // samples, not every modem generates tones the same way.
    Line::TxItem item;
    for (int i = 0; i < digits.size(); ++i) {
        if (i > 0)
            item.pcm.insert(item.pcm.end(), static_cast<std::size_t>(toneMs * 8), 0);
        AppendDtmfTone(digits[i].toUpper(), toneMs, item.pcm);
    }
    item.hCall = hCall;
    c.generating = true;
    c.machineSpoke = true;
    l->tx.push_back(std::move(item));
    l->updateTick();
    l->steer();
    return 0;
}

std::int32_t ModemLines::lineClose(std::uint32_t hLine)
{
    Line* l = lineOfHandle(hLine);
    if (!l)
        return LINEERR_INVALLINEHANDLE;
    // Closing a line drops and frees its call without further events; the
    // modem is put on hook before its port closes.
    if (l->port.isOpen() && l->phase != Line::Phase::Idle && l->phase != Line::Phase::Init) {
        if (l->phase == Line::Phase::Receiving) {
            const char stop[] = {v253::kDle, '!'};
            l->port.write(QByteArray(stop, 2));
        }
        l->port.write("AT+VLS=0\r");
    }
    l->m_stepTimeout.cancel();
    l->m_awaiting = false;
    l->m_steps.clear();
    l->m_scriptActive = false;
    l->m_scriptDone = nullptr;
    l->m_afterScript.clear();
    l->giveUp.cancel();
    l->reopenTimer.cancel();
    l->calls.clear();
    l->currentCall = 0;
    l->tx.clear();
    l->port.close();
    l->phase = Line::Phase::Closed;
    l->hLine = 0;
    l->lineStates = 0;
    l->updateTick();
    return 0;
}
