// The call's wave devices on a SIP line: capture of what the far end says and
// playback into the call's RTP stream.

#include "audio/AudioFileDecoder.h"
#include "audio/WaveBufferRules.h"
#include "telephony/sip/SipLinesInternal.h"

#include <cstring>

using namespace wave;

void SipLines::deliverCapture(Line& l)
{
    auto it = m_waveIns.find(l.waveIn);
    if (it == m_waveIns.end() || !it->second->started) {
        l.rxFifo.clear();
        return;
    }
    WaveIn& in = *it->second;
    while (!in.queue.empty()) {
        WaveHeader* h = in.queue.front();
        const std::size_t room = h->bufferLength / 2;
        if (l.rxFifo.size() < room)
            return;
        std::memcpy(h->data, l.rxFifo.data(), room * 2);
        l.rxFifo.erase(l.rxFifo.begin(), l.rxFifo.begin() + static_cast<std::ptrdiff_t>(room));
        in.queue.pop_front();
        h->bytesRecorded = static_cast<std::uint32_t>(room * 2);
        h->flags = (h->flags & ~WHDR_INQUEUE) | WHDR_DONE;
        postWave(in.callback, l.waveIn, WIM_DATA, h);
    }
    // Sound that reaches the device while it has no buffer waits half a second,
    // as on a modem line; older sound is lost.
    constexpr std::size_t kHold = 4000;
    if (l.rxFifo.size() > kHold)
        l.rxFifo.erase(l.rxFifo.begin(), l.rxFifo.end() - static_cast<std::ptrdiff_t>(kHold));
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
            auto it = m_waveOuts.find(finished.waveHandle);
            finished.header->flags = (finished.header->flags & ~WHDR_INQUEUE) | WHDR_DONE;
            if (it != m_waveOuts.end())
                postWave(it->second->callback, finished.waveHandle, WOM_DONE, finished.header);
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
        it->header->flags = (it->header->flags & ~WHDR_INQUEUE) | WHDR_DONE;
        if (auto w = m_waveOuts.find(onlyHandle); w != m_waveOuts.end())
            postWave(w->second->callback, onlyHandle, WOM_DONE, it->header);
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

// ---- wave-in ----

std::int32_t SipLines::waveInOpen(std::uint32_t& handle, std::int32_t deviceId,
                                  const WaveFormat& format, WaveCallbackFn callback)
{
    if (deviceId < 0 || deviceId >= deviceCount())
        return MMSYSERR_BADDEVICEID;
    if (!IsLineWaveFormat(format))
        return WAVERR_BADFORMAT;
    Line& l = *m_lines[static_cast<std::size_t>(deviceId)];
    if (l.waveIn != 0)
        return MMSYSERR_ALLOCATED;
    auto in = std::make_unique<WaveIn>();
    in->device = deviceId;
    in->callback = std::move(callback);
    handle = m_nextWave++;
    l.waveIn = handle;
    l.rxFifo.clear();
    postWave(in->callback, handle, WIM_OPEN, nullptr);
    m_waveIns[handle] = std::move(in);
    return 0;
}

std::int32_t SipLines::waveInPrepareHeader(std::uint32_t handle, WaveHeader* header)
{
    if (!m_waveIns.count(handle))
        return MMSYSERR_INVALHANDLE;
    return PrepareWaveInHeader(header);
}

std::int32_t SipLines::waveInAddBuffer(std::uint32_t handle, WaveHeader* header)
{
    auto it = m_waveIns.find(handle);
    if (it == m_waveIns.end())
        return MMSYSERR_INVALHANDLE;
    if (header && header->bufferLength < 2)
        return MMSYSERR_INVALPARAM;
    if (std::int32_t r = CheckWaveHeaderQueueable(header))
        return r;
    header->flags = (header->flags & ~WHDR_DONE) | WHDR_INQUEUE;
    header->bytesRecorded = 0;
    it->second->queue.push_back(header);
    return 0;
}

std::int32_t SipLines::waveInStart(std::uint32_t handle)
{
    auto it = m_waveIns.find(handle);
    if (it == m_waveIns.end())
        return MMSYSERR_INVALHANDLE;
    it->second->started = true;
    return 0;
}

std::int32_t SipLines::waveInReset(std::uint32_t handle)
{
    auto it = m_waveIns.find(handle);
    if (it == m_waveIns.end())
        return MMSYSERR_INVALHANDLE;
    WaveIn& in = *it->second;
    in.started = false;
    Line& l = *m_lines[static_cast<std::size_t>(in.device)];
    // The buffer being filled comes back with what it holds; the ones behind it empty.
    bool first = true;
    while (!in.queue.empty()) {
        WaveHeader* h = in.queue.front();
        in.queue.pop_front();
        std::size_t count = 0;
        if (first) {
            count = std::min<std::size_t>(l.rxFifo.size(), h->bufferLength / 2);
            std::memcpy(h->data, l.rxFifo.data(), count * 2);
        }
        first = false;
        h->bytesRecorded = static_cast<std::uint32_t>(count * 2);
        h->flags = (h->flags & ~WHDR_INQUEUE) | WHDR_DONE;
        postWave(in.callback, handle, WIM_DATA, h);
    }
    l.rxFifo.clear();
    return 0;
}

std::int32_t SipLines::waveInUnprepareHeader(std::uint32_t handle, WaveHeader* header)
{
    if (!m_waveIns.count(handle))
        return MMSYSERR_INVALHANDLE;
    return UnprepareWaveHeader(header);
}

std::int32_t SipLines::waveInClose(std::uint32_t handle)
{
    auto it = m_waveIns.find(handle);
    if (it == m_waveIns.end())
        return MMSYSERR_INVALHANDLE;
    WaveIn& in = *it->second;
    if (!in.queue.empty())
        return WAVERR_STILLPLAYING;
    Line& l = *m_lines[static_cast<std::size_t>(in.device)];
    l.waveIn = 0;
    l.rxFifo.clear();
    postWave(in.callback, handle, WIM_CLOSE, nullptr);
    m_waveIns.erase(it);
    return 0;
}

// ---- wave-out ----

std::int32_t SipLines::waveOutOpen(std::uint32_t& handle, std::int32_t deviceId,
                                   const WaveFormat& format, WaveCallbackFn callback)
{
    if (deviceId < 0 || deviceId >= deviceCount())
        return MMSYSERR_BADDEVICEID;
    if (!IsPlayableWaveFormat(format))
        return WAVERR_BADFORMAT;
    Line& l = *m_lines[static_cast<std::size_t>(deviceId)];
    if (l.waveOut != 0)
        return MMSYSERR_ALLOCATED;
    auto out = std::make_unique<WaveOut>();
    out->device = deviceId;
    out->format = format;
    out->callback = std::move(callback);
    handle = m_nextWave++;
    l.waveOut = handle;
    postWave(out->callback, handle, WOM_OPEN, nullptr);
    m_waveOuts[handle] = std::move(out);
    return 0;
}

std::int32_t SipLines::waveOutPrepareHeader(std::uint32_t handle, WaveHeader* header)
{
    if (!m_waveOuts.count(handle))
        return MMSYSERR_INVALHANDLE;
    return PrepareWaveOutHeader(header);
}

std::int32_t SipLines::waveOutWrite(std::uint32_t handle, WaveHeader* header)
{
    auto it = m_waveOuts.find(handle);
    if (it == m_waveOuts.end())
        return MMSYSERR_INVALHANDLE;
    if (std::int32_t r = CheckWaveHeaderQueueable(header))
        return r;
    WaveOut& out = *it->second;
    std::vector<std::int16_t> pcm;
    if (!ConvertPcmTo8kMono(header->data, header->bufferLength,
                            static_cast<int>(out.format.samplesPerSec), out.format.channels,
                            out.format.bitsPerSample, &pcm))
        return MMSYSERR_ERROR;
    TxItem item;
    item.waveHandle = handle;
    item.header = header;
    header->flags = (header->flags & ~WHDR_DONE) | WHDR_INQUEUE;
    Line& l = *m_lines[static_cast<std::size_t>(out.device)];
    (void)queueAudio(l, std::move(pcm), item);
    return 0;
}

std::int32_t SipLines::waveOutReset(std::uint32_t handle)
{
    auto it = m_waveOuts.find(handle);
    if (it == m_waveOuts.end())
        return MMSYSERR_INVALHANDLE;
    returnAllPlayback(*m_lines[static_cast<std::size_t>(it->second->device)], handle);
    return 0;
}

std::int32_t SipLines::waveOutUnprepareHeader(std::uint32_t handle, WaveHeader* header)
{
    if (!m_waveOuts.count(handle))
        return MMSYSERR_INVALHANDLE;
    return UnprepareWaveHeader(header);
}

std::int32_t SipLines::waveOutClose(std::uint32_t handle)
{
    auto it = m_waveOuts.find(handle);
    if (it == m_waveOuts.end())
        return MMSYSERR_INVALHANDLE;
    WaveOut& out = *it->second;
    Line& l = *m_lines[static_cast<std::size_t>(out.device)];
    for (const auto& item : l.tx)
        if (item.waveHandle == handle)
            return WAVERR_STILLPLAYING;
    l.waveOut = 0;
    postWave(out.callback, handle, WOM_CLOSE, nullptr);
    m_waveOuts.erase(it);
    return 0;
}
