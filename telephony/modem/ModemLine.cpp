#include "telephony/modem/ModemLine.h"

#include <QFileInfo>

#include <algorithm>

using namespace tapi;
using v253::Reply;

namespace {

bool Accepted(Reply r)
{
    return r == Reply::Ok || r == Reply::Vcon;
}

// USRobotics voice modems report a dial tone when they hear their own relay
// or their own playback; other modems have not been seen doing it.
bool ReportsFalseDialTones(const ModemInfo& info)
{
    const QString id = info.identity.toLower();
    return id.contains(QLatin1String("robotics")) || id.contains(QLatin1String("usr"));
}

} // namespace

ModemLine::ModemLine(Clock& c, int i, ModemInfo modemInfo, Events e)
    : events(std::move(e)), clock(c), index(i), info(std::move(modemInfo))
{
    ranked = UsableOffers(info);
    dialToneDoubtful = ReportsFalseDialTones(info);
    // Asked again at set-up even when the probe was refused: the refusal is
    // what the status line reports, once.
    tick = clock.createTimer([this] { onTick(); });
    port.onData = [this](const char* data, qsizetype size) { received(data, size); };
    port.onFault = [this](const QString& reason) { fault(reason); };
}

bool ModemLine::openPort()
{
    parser.reset();
    return port.open(info.port);
}

// ---- commands ----

void ModemLine::run(std::vector<Step> steps, std::function<void(bool)> done)
{
    m_steps.assign(std::make_move_iterator(steps.begin()), std::make_move_iterator(steps.end()));
    m_scriptDone = std::move(done);
    m_scriptActive = true;
    nextStep();
}

void ModemLine::endScript(bool ok)
{
    m_steps.clear();
    m_scriptActive = false;
    auto done = std::move(m_scriptDone);
    m_scriptDone = nullptr;
    if (done)
        done(ok);
    // Work that waited for the modem (a hang-up asked for mid-command).
    if (!m_scriptActive && !m_afterScript.empty()) {
        auto waiting = std::move(m_afterScript);
        m_afterScript.clear();
        for (auto& w : waiting)
            w();
    }
}

void ModemLine::nextStep()
{
    if (m_steps.empty()) {
        endScript(true);
        return;
    }
    m_step = std::move(m_steps.front());
    m_steps.pop_front();
    m_awaiting = true;
    const QByteArray bytes = m_step.raw ? m_step.command : m_step.command + '\r';
    traffic.bytesOut += bytes.size();
    const int timeout = m_step.timeoutMs;
    m_stepTimeout = clock.singleShot(timeout, [this] {
        m_awaiting = false;
        if (m_step.noAnswer) {
            auto carryOn = m_step.noAnswer;
            carryOn();
            return;
        }
        fault(QStringLiteral("no answer to %1")
                  .arg(m_step.raw ? QStringLiteral("the end of the audio stream")
                                  : QString::fromLatin1(m_step.command)));
    });
    if (!port.write(bytes))
        return; // the port failed; fault() has run
}

void ModemLine::finishStep(Reply reply)
{
    if (!m_awaiting)
        return;
    m_awaiting = false;
    m_stepTimeout.cancel();
    bool ok = m_step.check ? m_step.check(reply) : Accepted(reply);
    if (!ok && m_step.optional && reply == Reply::Error) {
        if (!m_step.feature.isEmpty() && !featuresReported.contains(m_step.feature)) {
            featuresReported.push_back(m_step.feature);
            events.status(kTextFeatureMissing, m_step.feature);
        }
        ok = true;
    }
    if (!ok) {
        endScript(false);
        return;
    }
    nextStep();
}

std::vector<ModemLine::Step> ModemLine::formatSteps()
{
    std::vector<Step> steps;
    steps.push_back({"AT+FCLASS=8", false, kCommandMs, false, {}, {}, {}});
    if (callerIdWorks) {
        Step cid{"AT+VCID=1", false, kCommandMs, true, QStringLiteral("caller identity"), {}, {}};
        cid.check = [this](Reply r) {
            if (r == Reply::Error)
                callerIdWorks = false;
            return Accepted(r);
        };
        steps.push_back(cid);
    }
    if (formatIndex < ranked.size()) {
        const VoiceFormatOffer& f = ranked[formatIndex];
        // Some firmwares want the silence fields spelled out; the step retries
        // with them, then falls back to the next format the modem offers.
        Step vsm{QByteArray("AT+VSM=") + QByteArray::number(f.id) + ",8000",
                 false,
                 kCommandMs,
                 false,
                 {},
                 {},
                 {}};
        vsm.check = [this](Reply r) {
            if (Accepted(r))
                return true;
            if (r != Reply::Error)
                return false;
            const VoiceFormatOffer& offer = ranked[formatIndex];
            if (!m_step.command.endsWith(",0,0")) {
                Step retry = m_step;
                retry.command = m_step.command + ",0,0";
                m_steps.push_front(retry);
                return true;
            }
            if (formatIndex + 1 < ranked.size()) {
                const QString missing = QStringLiteral("voice format %1")
                                            .arg(QLatin1String(VoiceCodingName(offer.coding)));
                if (!featuresReported.contains(missing)) {
                    featuresReported.push_back(missing);
                    events.status(kTextFeatureMissing, missing);
                }
                ++formatIndex;
                const VoiceFormatOffer& next = ranked[formatIndex];
                Step again = m_step;
                again.command = QByteArray("AT+VSM=") + QByteArray::number(next.id) + ",8000";
                m_steps.push_front(again);
                return true;
            }
            return false;
        };
        steps.push_back(vsm);
    }
    if (silenceWorks) {
        Step vsd{
            "AT+VSD=128,70", false, kCommandMs, true, QStringLiteral("silence detection"), {}, {}};
        vsd.check = [this](Reply r) {
            if (r == Reply::Error)
                silenceWorks = false;
            return Accepted(r);
        };
        steps.push_back(vsd);
    }
    steps.push_back({"AT+VIT=0", false, kCommandMs, true, {}, {}, {}});
    steps.push_back({"AT+VLS=0", false, kCommandMs, false, {}, {}, {}});
    return steps;
}

std::vector<ModemLine::Step> ModemLine::setupSteps(bool full)
{
    std::vector<Step> steps;
    if (full) {
        steps.push_back({"AT", false, kCommandMs, false, {}, {}, {}});
        steps.push_back({"ATE0V1Q0", false, kCommandMs, false, {}, {}, {}});
        steps.push_back({"ATS0=0", false, kCommandMs, true, {}, {}, {}});
    }
    for (Step& s : formatSteps())
        steps.push_back(std::move(s));
    return steps;
}

void ModemLine::setUp(bool afterFault)
{
    phase = Phase::Init;
    run(setupSteps(true), [this, afterFault](bool ok) {
        if (!ok) {
            fault(QStringLiteral("the modem refused its voice set-up"));
            return;
        }
        decoder = VoiceDecoder(ranked.empty() ? VoiceCoding::Linear8Unsigned
                                              : ranked[formatIndex].coding);
        encoder = VoiceEncoder(decoder.coding());
        phase = Phase::Idle;
        if (afterFault && faultReported) {
            faultReported = false;
            events.status(kTextBack, info.port);
        }
    });
}

// ---- what the modem sends ----

void ModemLine::received(const char* data, qsizetype size)
{
    traffic.bytesIn += size;
    std::vector<v253::StreamEvent> parsed;
    parser.feed(data, size, parsed);
    for (const auto& e : parsed) {
        if (phase == Phase::Closed || phase == Phase::Lost)
            return;
        switch (e.kind) {
        case v253::StreamEvent::Kind::Line:
            handleLine(e.bytes);
            break;
        case v253::StreamEvent::Kind::Event:
            handleEvent(e.code);
            break;
        case v253::StreamEvent::Kind::Audio:
            handleAudio(e.bytes);
            break;
        case v253::StreamEvent::Kind::EndOfData:
            // The modem ended a stream we did not stop (its own inactivity or
            // silence timer): it is in command state again.
            if (phase == Phase::Receiving) {
                phase = Phase::Command;
                if (Call* c = current(); c && c->state == Call::State::Connected)
                    farEndGone(LINEDISCONNECTMODE_NORMAL);
            }
            break;
        }
    }
}

void ModemLine::handleLine(const QByteArray& text)
{
    const Reply reply = v253::ClassifyLine(text);
    // A CONNECT that starts receive switches the parser before the bytes behind
    // it are read: see startRx.
    if (reply == Reply::Ring) {
        ring();
        return;
    }
    if (v253::IsFinal(reply)) {
        if (m_awaiting)
            finishStep(reply);
        return; // a stray result code belongs to no command of ours
    }
    if (callerId.feedLine(text)) {
        // The record ends at the next ring or when its lines stop coming; the
        // name may follow the number.
        callerIdClose = clock.singleShot(kCallerIdQuietMs, [this] {
            if (callerId.complete())
                callerIdComplete();
        });
        return;
    }
    // Information text, echoes and noise: nothing to act on.
}

void ModemLine::handleEvent(char code)
{
    Call* c = current();
    const bool connected = c && c->state == Call::State::Connected;
    switch (code) {
    case 'R':
        ring();
        return;
    case '/':
        if (c) {
            c->dtmfPress = true;
            c->dtmfReported = false;
        }
        return;
    case '~':
        if (c)
            c->dtmfPress = false;
        return;
    case 'd':
        if (connected)
            dialTone();
        return;
    case 's': // silence from the start
    case 'q': // quiet after speech
        // The modem's silence detection is set for messages; a conversation
        // gone quiet is on hold, not over.
        if (connected && c->isMessage())
            farEndGone(LINEDISCONNECTMODE_NORMAL);
        return;
    case 'b': // busy
    case 'l': // loop current interrupted
    case 'L': // loop current reversed
        if (connected)
            farEndGone(LINEDISCONNECTMODE_NORMAL);
        return;
    default:
        break;
    }
    const bool key =
        (code >= '0' && code <= '9') || code == '*' || code == '#' || (code >= 'A' && code <= 'D');
    if (!key || !connected)
        return; // other events (timing marks, fax tones, phone hook states) change nothing
    // Modems that frame a key press repeat its code while the key is held.
    if (c->dtmfPress && c->dtmfReported)
        return;
    c->dtmfReported = true;
    if (c->monitor & LINEDIGITMODE_DTMF)
        events.lineEvent(c->handle, LINE_MONITORDIGITS, static_cast<std::uint32_t>(code),
                         LINEDIGITMODE_DTMF);
}

void ModemLine::handleAudio(const QByteArray& bytes)
{
    if (phase == Phase::StoppingRx) {
        // A modem that ends receive with a plain OK (no DLE ETX) sends it as if
        // it were audio: look for it in what came after the stop.
        if (bytes.contains("OK\r")) {
            parser.setDataMode(false);
            finishStep(Reply::Ok);
        }
        return;
    }
    if (phase != Phase::Receiving)
        return;
    lastRxMs = clock.nowMs();
    std::vector<std::int16_t> pcm;
    decoder.decode(bytes.constData(), bytes.size(), pcm);
    heardQuiet(pcm);
    if (waveIn != 0) {
        rxFifo.insert(rxFifo.end(), pcm.begin(), pcm.end());
        lastFillMs = clock.nowMs();
        events.captured();
    }
}

void ModemLine::heardQuiet(const std::vector<std::int16_t>& pcm)
{
    if (pcm.empty())
        return;
    double energy = 0;
    for (std::int16_t x : pcm)
        energy += double(x) * x;
    const bool quiet = energy < double(kQuietRms) * kQuietRms * double(pcm.size());
    const std::int64_t now = clock.nowMs();
    if (!quiet) {
        quietSinceMs = -1;
        return;
    }
    if (quietSinceMs < 0)
        quietSinceMs = now;
    const Call* c = current();
    const bool message = c && c->isMessage();
    if (now - quietSinceMs >= (message ? kSilenceEndsCallMs : kSilenceEndsConversationMs)) {
        quietSinceMs = -1;
        farEndGone(LINEDISCONNECTMODE_NORMAL);
    }
}

// ---- faults ----

void ModemLine::fault(const QString& reason)
{
    if (phase == Phase::Closed || phase == Phase::Lost)
        return;
    m_stepTimeout.cancel();
    dtrTimer.cancel();
    m_awaiting = false;
    m_steps.clear();
    m_scriptActive = false;
    m_scriptDone = nullptr;
    m_afterScript.clear();
    port.close();
    parser.reset();
    phase = Phase::Lost;
    if (!faultReported) {
        faultReported = true;
        events.status(kTextFault, reason);
    }
    if (Call* c = current()) {
        if (c->state == Call::State::Offering || c->state == Call::State::Dialing ||
            c->state == Call::State::Connected) {
            cancelTone(*c);
            setCallState(*c, Call::State::Disconnected, LINECALLSTATE_DISCONNECTED,
                         LINEDISCONNECTMODE_NORMAL);
        }
    }
    giveUp.cancel();
    updateTick();
    scheduleReopen();
}

// The modem was not there when its line opened: the line waits for it as for a
// modem unplugged mid-call, and says once which modem it is waiting for.
void ModemLine::missing()
{
    port.close();
    phase = Phase::Lost;
    if (!faultReported) {
        faultReported = true;
        events.status(kTextMissing, QStringLiteral("%1, looked for every %2 s")
                                        .arg(info.stableKey.isEmpty() ? info.port : info.stableKey)
                                        .arg(kReopenMs / 1000));
    }
    scheduleReopen();
}

void ModemLine::scheduleReopen()
{
    reopenTimer = clock.singleShot(probeRefused ? kReprobeMs : kReopenMs, [this] { tryReopen(); });
}

void ModemLine::tryReopen()
{
    if (phase != Phase::Lost)
        return;
    if (!info.voice && !adoptProbed()) {
        scheduleReopen();
        return;
    }
    if (!openPort()) {
        scheduleReopen();
        return;
    }
    setUp(true);
}

// A modem that was not there at start-up is asked who it is and what it can do
// once its port appears, as the start-up would have asked it. The probe blocks
// for a moment; a port that is there but does not answer (a modem switched off)
// is asked again only every half minute, so the windows do not stall.
bool ModemLine::adoptProbed()
{
    if (!SerialPortPresent(info.port) || !QFileInfo::exists(info.port))
        return false;
    ModemInfo probed = ProbeModem(info.port, kProbeAnswerMs);
    probeRefused = !probed.voice;
    if (!probed.voice)
        return false;
    probed.stableKey = info.stableKey;
    info = std::move(probed);
    ranked = UsableOffers(info);
    formatIndex = 0;
    dialToneDoubtful = ReportsFalseDialTones(info);
    return true;
}

// ---- calls ----

ModemLine::Call* ModemLine::current()
{
    auto it = calls.find(currentCall);
    return it == calls.end() ? nullptr : &it->second;
}

void ModemLine::setCallState(Call& c, Call::State s, std::uint32_t tapiState, std::uint32_t p2)
{
    c.state = s;
    events.lineEvent(c.handle, LINE_CALLSTATE, tapiState, p2);
}

void ModemLine::cancelTone(Call& c)
{
    if (!c.generating)
        return;
    c.generating = false;
    for (auto it = tx.begin(); it != tx.end();) {
        if (it->waveHandle == 0 && it->hCall == c.handle)
            it = tx.erase(it);
        else
            ++it;
    }
    events.lineEvent(c.handle, LINE_GENERATE, LINEGENERATETERM_CANCEL, 0);
}

void ModemLine::ring()
{
    if (hLine == 0 || phase == Phase::Closed || phase == Phase::Lost)
        return;
    const std::int64_t now = clock.nowMs();
    Call* c = current();
    // A RING comes only while the modem is on hook; during the set-up that
    // follows a hang-up it still starts a call.
    if (!c || c->state != Call::State::Offering) {
        if (c && c->state != Call::State::Idle)
            return; // a call still being torn down
        const std::uint32_t handle = events.nextCallHandle();
        Call& fresh = calls[handle];
        fresh.handle = handle;
        fresh.incoming = true;
        fresh.callerId.flags = LINECALLPARTYID_UNKNOWN;
        currentCall = handle;
        c = &fresh;
        events.lineEvent(handle, LINE_CALLSTATE, LINECALLSTATE_OFFERING, 0);
    }
    if (c->lastRingMs >= 0)
        c->intervalMs = static_cast<int>(now - c->lastRingMs);
    c->lastRingMs = now;
    ++c->rings;
    events.ring(c->handle, static_cast<std::uint32_t>(c->rings));
    // Identity heard before the first ring (some countries send it there).
    if (callerId.complete()) {
        callerIdClose.cancel();
        callerIdComplete();
    }
    // Ringing that stops without an answer: the caller gave up, or someone
    // answered elsewhere (the program's cadence timer sees that first).
    const int wait = c->intervalMs > 0 ? 2 * c->intervalMs : kFirstGiveUpMs;
    giveUp = clock.singleShot(wait, [this] { giveUpRinging(); });
}

void ModemLine::callerIdComplete()
{
    Call* c = current();
    if (!c || c->state != Call::State::Offering || c->callInfoSent)
        return; // kept for the ring that follows
    c->callerId = callerId.result();
    callerId.clear();
    c->callInfoSent = true;
    events.lineEvent(c->handle, LINE_CALLINFO, LINECALLINFOSTATE_CALLERID, 0);
}

void ModemLine::giveUpRinging()
{
    Call* c = current();
    if (!c || c->state != Call::State::Offering)
        return;
    callerId.clear();
    setCallState(*c, Call::State::Disconnected, LINECALLSTATE_DISCONNECTED,
                 LINEDISCONNECTMODE_NOANSWER);
}

void ModemLine::answer()
{
    giveUp.cancel();
    if (busy()) {
        // The set-up after the last hang-up is still running; it is short.
        m_afterScript.push_back([this] { answer(); });
        return;
    }
    phase = Phase::Answering;
    const std::uint32_t handle = currentCall;
    // Some modems fall back to data mode on their own; asking for voice again is harmless.
    std::vector<Step> steps;
    steps.push_back({"AT+FCLASS=8", false, kCommandMs, true, {}, {}, {}});
    steps.push_back({"AT+VLS=1", false, kAnswerMs, false, {}, {}, {}});
    run(std::move(steps), [this, handle](bool ok) {
        auto it = calls.find(handle);
        if (it == calls.end() || it->second.state != Call::State::Offering) {
            phase = Phase::Command;
            hangUp();
            return;
        }
        if (!ok) {
            phase = Phase::Idle;
            setCallState(it->second, Call::State::Disconnected, LINECALLSTATE_DISCONNECTED,
                         LINEDISCONNECTMODE_NORMAL);
            return;
        }
        phase = Phase::Command;
        setCallState(it->second, Call::State::Connected, LINECALLSTATE_CONNECTED);
        lastFillMs = clock.nowMs();
        updateTick();
        steer();
    });
}

void ModemLine::dial(const QString& number)
{
    phase = Phase::Dialing;
    const std::uint32_t handle = currentCall;
    Step d{QByteArray("ATD") + number.toLatin1(), false, kDialMs, false, {}, {}, {}};
    // Every final result ends the dialling; what it was decides the call's state.
    d.check = [this, handle](Reply r) {
        auto it = calls.find(handle);
        if (it == calls.end() || it->second.state != Call::State::Dialing)
            return true;
        Call& c = it->second;
        if (Accepted(r) || r == Reply::Connect) {
            phase = Phase::Command;
            setCallState(c, Call::State::Connected, LINECALLSTATE_CONNECTED);
            lastFillMs = clock.nowMs();
        } else if (r == Reply::Busy) {
            phase = Phase::Command;
            setCallState(c, Call::State::Dialing, LINECALLSTATE_BUSY, LINEBUSYMODE_STATION);
            c.state = Call::State::Disconnected;
        } else {
            phase = Phase::Command;
            setCallState(c, Call::State::Disconnected, LINECALLSTATE_DISCONNECTED,
                         r == Reply::NoAnswer ? LINEDISCONNECTMODE_NOANSWER
                                              : LINEDISCONNECTMODE_NORMAL);
        }
        return true;
    };
    run({d}, [this](bool) {
        updateTick();
        steer();
    });
}

void ModemLine::farEndGone(std::uint32_t mode)
{
    Call* c = current();
    if (!c || c->state != Call::State::Connected)
        return;
    // The tone's end is reported first, so a recording it starts is stopped by
    // the disconnect that follows.
    cancelTone(*c);
    setCallState(*c, Call::State::Disconnected, LINECALLSTATE_DISCONNECTED, mode);
}

void ModemLine::hangUpByDtr()
{
    if (!port.setDtr(false)) {
        fault(QStringLiteral("the modem did not hang up"));
        return;
    }
    dtrTimer = clock.singleShot(kDtrLowMs, [this] {
        port.setDtr(true);
        dtrTimer = clock.singleShot(kDtrSettleMs, [this] {
            // Whatever it was doing ended with the line; what it was set to
            // may have gone with it.
            parser.setDataMode(false);
            m_steps.clear();
            for (Step& s : setupSteps(true))
                m_steps.push_back(std::move(s));
            nextStep();
        });
    });
}

void ModemLine::abandonStream()
{
    // The call ends with the line; what was to follow the stream (hanging up,
    // the next stream) has no modem to talk to until it is set up again.
    m_scriptDone = [this](bool ok) {
        if (!ok) {
            fault(QStringLiteral("the modem did not stop recording"));
            return;
        }
        phase = Phase::Idle;
        updateTick();
    };
    phase = Phase::HangingUp;
    farEndGone(LINEDISCONNECTMODE_NORMAL);
    hangUpByDtr();
}

void ModemLine::dialTone()
{
    if (!dialToneDoubtful) {
        farEndGone(LINEDISCONNECTMODE_NORMAL);
        return;
    }
    // A real dial tone lasts, and the modem reports it again every few seconds;
    // what it reports while going off hook, playing or turning round is its own
    // sound, and so is a report that never repeats.
    if (phase != Phase::Receiving) {
        dialToneHeardMs = -1;
        return;
    }
    const std::int64_t now = clock.nowMs();
    const std::int64_t since = dialToneHeardMs < 0 ? -1 : now - dialToneHeardMs;
    if (since >= kDialToneAgainMinMs && since <= kDialToneAgainMaxMs) {
        dialToneHeardMs = -1;
        farEndGone(LINEDISCONNECTMODE_NORMAL);
        return;
    }
    if (since < 0 || since > kDialToneAgainMaxMs)
        dialToneHeardMs = now;
}

void ModemLine::drop()
{
    giveUp.cancel();
    callerId.clear();
    if (phase == Phase::Lost || phase == Phase::Closed || phase == Phase::Idle ||
        phase == Phase::Init)
        return; // nothing off hook
    hangUp();
}

void ModemLine::hangUp()
{
    if (phase == Phase::Idle || phase == Phase::Init || phase == Phase::Lost ||
        phase == Phase::Closed)
        return;
    // The command that is running finishes first; hanging up follows it.
    if (busy() && phase != Phase::Receiving && phase != Phase::Transmitting) {
        m_afterScript.push_back([this] { hangUp(); });
        return;
    }
    if (phase == Phase::Receiving) {
        stopRx([this] { hangUp(); });
        return;
    }
    if (phase == Phase::Transmitting) {
        // Audio still queued in the modem is of no use to anyone now.
        port.discardPendingWrite();
        endTx([this] { hangUp(); });
        return;
    }
    phase = Phase::HangingUp;
    tx.erase(
        std::remove_if(tx.begin(), tx.end(), [](const TxItem& t) { return t.waveHandle == 0; }),
        tx.end());
    std::vector<Step> steps;
    Step onHook{"AT+VLS=0", false, kCommandMs, false, {}, {}, {}};
    // An older firmware refuses the line selection: the plain hang-up does it.
    // A modem that answers neither is hung up by DTR.
    Step ath{"ATH", false, kCommandMs, false, {}, {}, {}};
    ath.noAnswer = [this] { hangUpByDtr(); };
    onHook.check = [this, ath](Reply r) {
        if (r == Reply::Error)
            m_steps.push_front(ath);
        return Accepted(r) || r == Reply::Error || r == Reply::NoCarrier;
    };
    onHook.noAnswer = [this, ath] {
        m_steps.push_front(ath);
        nextStep();
    };
    steps.push_back(onHook);
    // Some modems leave voice mode or forget its settings when they hang up.
    for (Step& s : formatSteps())
        steps.push_back(std::move(s));
    run(std::move(steps), [this](bool ok) {
        if (!ok) {
            fault(QStringLiteral("the modem did not hang up"));
            return;
        }
        phase = Phase::Idle;
        updateTick();
    });
}
