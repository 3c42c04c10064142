// The audio streams of a call on a voice modem: receive (AT+VRX) by default,
// transmit (AT+VTX) while audio waits to go into the line, and the turns
// between them.

#include "telephony/modem/ModemLine.h"

using namespace tapi;
using v253::Reply;

namespace {

constexpr int kSamplesPerMs = 8;

} // namespace

bool ModemLine::streaming() const
{
    return phase == Phase::Receiving || phase == Phase::Transmitting;
}

void ModemLine::steer()
{
    Call* c = current();
    if (!c || c->state != Call::State::Connected || busy() || !port.isOpen())
        return;
    const bool wantTx = !tx.empty();
    if (phase == Phase::Command) {
        if (wantTx)
            startTx();
        else
            startRx();
    } else if (phase == Phase::Receiving && wantTx) {
        stopRx([this] { steer(); });
    } else if (phase == Phase::Transmitting && !wantTx) {
        endTx([this] { steer(); });
    }
}

void ModemLine::startRx()
{
    phase = Phase::StartingRx;
    Step vrx{"AT+VRX", false, kCommandMs, false, {}, {}, {}};
    vrx.check = [](Reply r) { return r == Reply::Connect; };
    parser.dataAfterConnect(true);
    run({vrx}, [this](bool ok) {
        parser.dataAfterConnect(false);
        if (!ok) {
            fault(QStringLiteral("the modem refused to record (AT+VRX)"));
            return;
        }
        phase = Phase::Receiving;
        dialToneHeardMs = -1;
        quietSinceMs = -1;
        lastRxMs = clock.nowMs();
        lastFillMs = clock.nowMs();
        steer();
    });
}

void ModemLine::stopRx(std::function<void()> then)
{
    phase = Phase::StoppingRx;
    // A DLE of ours never goes out unpaired, so the stop is read as a stop. Some
    // modems are reported to want it after a doubled DLE; one that answers
    // neither is stuck sending and only leaves it with the line.
    Step stop{QByteArray(1, v253::kDle) + '!', true, kCommandMs, false, {}, {}, {}};
    Step again = stop;
    again.command = QByteArray(3, v253::kDle) + '!';
    again.noAnswer = [this] { abandonStream(); };
    stop.noAnswer = [this, again] {
        m_steps.push_front(again);
        nextStep();
    };
    run({stop}, [this, then = std::move(then)](bool ok) {
        parser.setDataMode(false);
        if (!ok) {
            fault(QStringLiteral("the modem did not stop recording"));
            return;
        }
        phase = Phase::Command;
        then();
    });
}

void ModemLine::startTx()
{
    phase = Phase::StartingTx;
    Step vtx{"AT+VTX", false, kCommandMs, false, {}, {}, {}};
    vtx.check = [](Reply r) { return r == Reply::Connect; };
    run({vtx}, [this](bool ok) {
        if (!ok) {
            fault(QStringLiteral("the modem refused to play (AT+VTX)"));
            return;
        }
        phase = Phase::Transmitting;
        txStartMs = clock.nowMs();
        txBase = txSent;
        sendAhead(playedPosition());
        steer();
    });
}

void ModemLine::endTx(std::function<void()> then)
{
    phase = Phase::EndingTx;
    // The modem answers once its buffer has played out.
    const std::int64_t ahead = std::max<std::int64_t>(txSent - playedPosition(), 0);
    Step end{QByteArray(1, v253::kDle) + v253::kEtx,
             true,
             kCommandMs + static_cast<int>(ahead / kSamplesPerMs),
             false,
             {},
             {},
             {}};
    run({end}, [this, then = std::move(then)](bool ok) {
        if (!ok) {
            fault(QStringLiteral("the modem did not end playing"));
            return;
        }
        phase = Phase::Command;
        then();
    });
}

std::int64_t ModemLine::playedPosition() const
{
    return txBase + (clock.nowMs() - txStartMs) * kSamplesPerMs;
}

void ModemLine::sendAhead(std::int64_t played)
{
    if (txSent < played) {
        // The modem ran dry and played silence meanwhile: the timeline restarts
        // from what has been sent.
        txBase = txSent;
        txStartMs = clock.nowMs();
        played = txSent;
    }
    const std::int64_t target = played + std::int64_t(kLeadMs) * kSamplesPerMs;
    QByteArray encoded;
    for (TxItem& item : tx) {
        if (txSent >= target)
            break;
        if (item.sent >= item.pcm.size())
            continue;
        if (item.sent == 0)
            item.startPos = txSent;
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(
            static_cast<std::int64_t>(item.pcm.size() - item.sent), target - txSent));
        encoder.encode(item.pcm.data() + item.sent, n, encoded);
        item.sent += n;
        txSent += static_cast<std::int64_t>(n);
    }
    if (encoded.isEmpty())
        return;
    const QByteArray shielded = v253::ShieldAudio(encoded);
    traffic.bytesOut += shielded.size();
    port.write(shielded);
}

void ModemLine::onTick()
{
    const std::int64_t now = clock.nowMs();
    Call* c = current();
    const bool connected = c && c->state == Call::State::Connected;
    if (phase == Phase::Transmitting) {
        const std::int64_t played = playedPosition();
        events.played(played);
        if (tx.empty())
            steer();
        else
            sendAhead(played);
    } else if (!connected && !tx.empty()) {
        // No one to hear it: the audio goes nowhere, and comes back as played.
        events.played(-1);
    }
    if (phase == Phase::Receiving && now - lastRxMs > kStreamGapMs) {
        fault(QStringLiteral("the modem stopped sending audio"));
        return;
    }
    // While the modem plays or turns around it records nothing: the call's
    // recording gets silence for that time, so it keeps its length.
    if (waveIn != 0 && phase != Phase::Receiving) {
        const std::int64_t gap = std::max<std::int64_t>(now - lastFillMs, 0);
        rxFifo.insert(rxFifo.end(), static_cast<std::size_t>(gap * kSamplesPerMs), 0);
        lastFillMs = now;
        events.captured();
    } else if (phase == Phase::Receiving && now - lastFillMs > kLeadMs) {
        lastFillMs = now - kLeadMs; // the stream runs late; the gap check is above
    }
    updateTick();
}

void ModemLine::updateTick()
{
    Call* c = current();
    const bool wanted = (c && c->state == Call::State::Connected) || waveIn != 0 || !tx.empty();
    if (wanted && !tick->isEnabled())
        tick->start(kTickMs);
    else if (!wanted && tick->isEnabled())
        tick->stop();
}
