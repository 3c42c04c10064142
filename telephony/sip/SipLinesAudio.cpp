// The call's wave devices on a SIP line: capture of what the far end says and
// playback into the call's RTP stream.

#include "telephony/sip/SipLines.h"

LineWaveDevices::Sound SipLines::waveSound(int device)
{
    Line& l = *m_lines[static_cast<std::size_t>(device)];
    return Sound{l.waveIn, l.waveOut, l.rxFifo};
}

void SipLines::playWaveBuffer(int device, std::uint32_t handle, WaveHeader* header,
                              std::vector<std::int16_t>&& pcm)
{
    TxItem item;
    item.waveHandle = handle;
    item.header = header;
    (void)queueAudio(*m_lines[static_cast<std::size_t>(device)], std::move(pcm), item);
    // Played out and handed back by the ticks.
    m_wake->post();
}

void SipLines::returnWaveBuffers(int device, std::uint32_t handle)
{
    returnAllPlayback(*m_lines[static_cast<std::size_t>(device)], handle);
}

bool SipLines::waveBuffersQueued(int device, std::uint32_t handle) const
{
    for (const TxItem& item : m_lines[static_cast<std::size_t>(device)]->tx)
        if (item.waveHandle == handle)
            return true;
    return false;
}

bool SipLines::queueAudio(Line& l, std::vector<std::int16_t>&& pcm, TxItem item)
{
    Call* c = l.current();
    if (c && c->state == Call::State::Connected && c->sip != 0) {
        l.queued += static_cast<std::int64_t>(pcm.size());
        m_stack.play(c->sip, pcm);
    }
    // Without a connected call the audio goes nowhere and is done at once.
    item.endPos = l.queued;
    l.tx.push_back(item);
    return true;
}

void SipLines::completePlayed(Line& l)
{
    Call* c = l.current();
    const bool live = c && c->state == Call::State::Connected && c->sip != 0;
    const std::int64_t played = live ? m_stack.playedSamples(c->sip) : -1;
    while (!l.tx.empty()) {
        TxItem& item = l.tx.front();
        if (played >= 0 && item.endPos > played)
            return;
        TxItem finished = item;
        l.tx.pop_front();
        if (finished.waveHandle != 0) {
            bufferPlayed(finished.waveHandle, finished.header);
        } else {
            auto call = l.calls.find(finished.hCall);
            if (call != l.calls.end() && call->second.generating) {
                call->second.generating = false;
                postLineEvent(l, finished.hCall, tapi::LINE_GENERATE, tapi::LINEGENERATETERM_DONE);
            }
        }
    }
}

void SipLines::returnAllPlayback(Line& l, std::uint32_t onlyHandle)
{
    bool any = false;
    for (auto it = l.tx.begin(); it != l.tx.end();) {
        if (it->waveHandle != onlyHandle) {
            ++it;
            continue;
        }
        any = true;
        bufferPlayed(onlyHandle, it->header);
        it = l.tx.erase(it);
    }
    // What the stack still holds of them is not sent; the tones after them
    // are played as soon as their turn comes.
    Call* c = l.current();
    if (any && c && c->sip != 0) {
        m_stack.clearPlayback(c->sip);
        l.queued = m_stack.playedSamples(c->sip);
        for (TxItem& item : l.tx)
            item.endPos = l.queued;
    }
}
