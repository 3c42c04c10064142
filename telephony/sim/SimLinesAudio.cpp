// The call's wave devices of the simulated lines: capture of the far end's voice
// in real time on the clock, and playback into the call.

#include "audio/AudioFileDecoder.h"
#include "audio/WaveBufferRules.h"
#include "base/Clock.h"
#include "telephony/sim/SimLinesInternal.h"

#include <cstring>

using namespace wave;

namespace {

constexpr std::int64_t kSamplesPerMs = kLineSampleRateHz / 1000;

} // namespace

std::int16_t SimLines::farSample(const SimCallRecord* call, std::int64_t sampleIndex) const
{
    if (!call || !call->farAudio || call->connectedAtMs < 0)
        return 0;
    if (sampleIndex < call->connectedAtMs * kSamplesPerMs)
        return 0;
    if (call->disconnectedAtMs >= 0 && sampleIndex >= call->disconnectedAtMs * kSamplesPerMs)
        return 0;
    const std::int64_t start = std::max(call->farAudioAtMs, call->connectedAtMs) * kSamplesPerMs;
    const std::int64_t i = sampleIndex - start;
    if (i < 0 || i >= static_cast<std::int64_t>(call->farAudio->size()))
        return 0;
    return (*call->farAudio)[static_cast<std::size_t>(i)];
}

// ---- wave-in ----

std::int32_t SimLines::waveInOpen(std::uint32_t& handle, std::int32_t deviceId,
                                  const WaveFormat& format, WaveCallbackFn callback)
{
    if (std::int32_t r = injected("waveInOpen", deviceId))
        return r;
    if (deviceId != WAVE_MAPPER && (deviceId < 0 || deviceId >= deviceCount()))
        return MMSYSERR_BADDEVICEID;
    if (!IsLineWaveFormat(format))
        return WAVERR_BADFORMAT;
    if (deviceId >= 0) {
        if (m_devices[deviceId]->waveInInUse)
            return MMSYSERR_ALLOCATED;
        m_devices[deviceId]->waveInInUse = true;
    }
    auto in = std::make_unique<WaveIn>();
    in->device = deviceId;
    in->callback = std::move(callback);
    handle = m_nextWave++;
    postWave(in->callback, handle, WIM_OPEN, nullptr);
    m_waveIns[handle] = std::move(in);
    return 0;
}

std::int32_t SimLines::waveInPrepareHeader(std::uint32_t handle, WaveHeader* header)
{
    auto it = m_waveIns.find(handle);
    if (std::int32_t r =
            injected("waveInPrepareHeader", it == m_waveIns.end() ? -1 : it->second->device))
        return r;
    if (it == m_waveIns.end())
        return MMSYSERR_INVALHANDLE;
    return PrepareWaveInHeader(header);
}

std::int32_t SimLines::waveInAddBuffer(std::uint32_t handle, WaveHeader* header)
{
    auto it = m_waveIns.find(handle);
    if (std::int32_t r =
            injected("waveInAddBuffer", it == m_waveIns.end() ? -1 : it->second->device))
        return r;
    if (it == m_waveIns.end())
        return MMSYSERR_INVALHANDLE;
    if (header && header->bufferLength < 2)
        return MMSYSERR_INVALPARAM;
    if (std::int32_t r = CheckWaveHeaderQueueable(header))
        return r;
    WaveIn& in = *it->second;
    header->flags = (header->flags & ~WHDR_DONE) | WHDR_INQUEUE;
    header->bytesRecorded = 0;
    in.queue.push_back(header);
    if (in.started && in.queue.size() == 1) {
        // Sound that reached the device while it had no buffer waits in the
        // device, as a voice modem's stream waits in the serial driver, up to
        // SimLines::kWaveInHoldMs; older sound is lost. A program that queues its
        // next buffer only when the last one came back loses nothing.
        in.cursor = std::max(in.cursor, (m_clock.nowMs() - kWaveInHoldMs) * kSamplesPerMs);
        scheduleFill(handle);
    }
    return 0;
}

std::int32_t SimLines::waveInStart(std::uint32_t handle)
{
    auto it = m_waveIns.find(handle);
    if (std::int32_t r = injected("waveInStart", it == m_waveIns.end() ? -1 : it->second->device))
        return r;
    if (it == m_waveIns.end())
        return MMSYSERR_INVALHANDLE;
    WaveIn& in = *it->second;
    if (!in.started) {
        in.started = true;
        in.cursor = std::max(in.cursor, m_clock.nowMs() * kSamplesPerMs);
        scheduleFill(handle);
    }
    return 0;
}

std::int32_t SimLines::waveInReset(std::uint32_t handle)
{
    auto it = m_waveIns.find(handle);
    if (std::int32_t r = injected("waveInReset", it == m_waveIns.end() ? -1 : it->second->device))
        return r;
    if (it == m_waveIns.end())
        return MMSYSERR_INVALHANDLE;
    WaveIn& in = *it->second;
    in.started = false;
    in.fill.cancel();
    // The buffer being filled comes back with what it holds; the ones behind it empty.
    bool first = true;
    while (!in.queue.empty()) {
        returnCapture(in, handle, first);
        first = false;
    }
    return 0;
}

std::int32_t SimLines::waveInUnprepareHeader(std::uint32_t handle, WaveHeader* header)
{
    auto it = m_waveIns.find(handle);
    if (std::int32_t r =
            injected("waveInUnprepareHeader", it == m_waveIns.end() ? -1 : it->second->device))
        return r;
    if (it == m_waveIns.end())
        return MMSYSERR_INVALHANDLE;
    return UnprepareWaveHeader(header);
}

std::int32_t SimLines::waveInClose(std::uint32_t handle)
{
    auto it = m_waveIns.find(handle);
    if (std::int32_t r = injected("waveInClose", it == m_waveIns.end() ? -1 : it->second->device))
        return r;
    if (it == m_waveIns.end())
        return MMSYSERR_INVALHANDLE;
    WaveIn& in = *it->second;
    if (!in.queue.empty())
        return WAVERR_STILLPLAYING;
    if (in.device >= 0)
        m_devices[in.device]->waveInInUse = false;
    postWave(in.callback, handle, WIM_CLOSE, nullptr);
    m_waveIns.erase(it);
    return 0;
}

void SimLines::scheduleFill(std::uint32_t handle)
{
    WaveIn& in = *m_waveIns.at(handle);
    if (!in.started || in.queue.empty())
        return;
    const std::int64_t end = in.cursor + in.queue.front()->bufferLength / 2;
    const std::int64_t dueMs = (end + kSamplesPerMs - 1) / kSamplesPerMs;
    const auto delay = static_cast<int>(std::max<std::int64_t>(dueMs - m_clock.nowMs(), 0));
    in.fill = m_clock.singleShot(delay, [this, handle] { completeFill(handle); });
}

void SimLines::completeFill(std::uint32_t handle)
{
    auto it = m_waveIns.find(handle);
    if (it == m_waveIns.end() || it->second->queue.empty())
        return;
    returnCapture(*it->second, handle, false);
    scheduleFill(handle);
}

void SimLines::returnCapture(WaveIn& in, std::uint32_t handle, bool partial)
{
    WaveHeader* header = in.queue.front();
    in.queue.pop_front();
    const std::int64_t room = header->bufferLength / 2;
    std::int64_t count = room;
    if (partial)
        count = std::clamp<std::int64_t>(m_clock.nowMs() * kSamplesPerMs - in.cursor, 0, room);
    const SimCallRecord* call = in.device >= 0 ? findCall(m_devices[in.device]->lastCall) : nullptr;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int16_t s = farSample(call, in.cursor + i);
        std::memcpy(header->data + 2 * i, &s, 2);
    }
    in.cursor += count;
    header->bytesRecorded = static_cast<std::uint32_t>(count * 2);
    header->flags = (header->flags & ~WHDR_INQUEUE) | WHDR_DONE;
    postWave(in.callback, handle, WIM_DATA, header);
}

// ---- wave-out ----

std::int32_t SimLines::waveOutOpen(std::uint32_t& handle, std::int32_t deviceId,
                                   const WaveFormat& format, WaveCallbackFn callback)
{
    if (std::int32_t r = injected("waveOutOpen", deviceId))
        return r;
    if (deviceId != WAVE_MAPPER && (deviceId < 0 || deviceId >= deviceCount()))
        return MMSYSERR_BADDEVICEID;
    if (!IsPlayableWaveFormat(format))
        return WAVERR_BADFORMAT;
    if (deviceId >= 0) {
        if (m_devices[deviceId]->waveOutInUse)
            return MMSYSERR_ALLOCATED;
        m_devices[deviceId]->waveOutInUse = true;
    }
    auto out = std::make_unique<WaveOut>();
    out->device = deviceId;
    out->format = format;
    out->callback = std::move(callback);
    handle = m_nextWave++;
    postWave(out->callback, handle, WOM_OPEN, nullptr);
    m_waveOuts[handle] = std::move(out);
    return 0;
}

std::int32_t SimLines::waveOutPrepareHeader(std::uint32_t handle, WaveHeader* header)
{
    auto it = m_waveOuts.find(handle);
    if (std::int32_t r =
            injected("waveOutPrepareHeader", it == m_waveOuts.end() ? -1 : it->second->device))
        return r;
    if (it == m_waveOuts.end())
        return MMSYSERR_INVALHANDLE;
    return PrepareWaveOutHeader(header);
}

std::int32_t SimLines::waveOutWrite(std::uint32_t handle, WaveHeader* header)
{
    auto it = m_waveOuts.find(handle);
    if (std::int32_t r = injected("waveOutWrite", it == m_waveOuts.end() ? -1 : it->second->device))
        return r;
    if (it == m_waveOuts.end())
        return MMSYSERR_INVALHANDLE;
    if (std::int32_t r = CheckWaveHeaderQueueable(header))
        return r;
    WaveOut& out = *it->second;
    WaveOut::Playing playing;
    playing.header = header;
    if (!ConvertPcmTo8kMono(header->data, header->bufferLength,
                            static_cast<int>(out.format.samplesPerSec), out.format.channels,
                            out.format.bitsPerSample, &playing.pcm))
        return MMSYSERR_ERROR;
    const std::int64_t frames = header->bufferLength / out.format.blockAlign;
    playing.durationMs = (frames * 1000 + out.format.samplesPerSec - 1) / out.format.samplesPerSec;
    header->flags = (header->flags & ~WHDR_DONE) | WHDR_INQUEUE;
    out.queue.push_back(std::move(playing));
    if (out.queue.size() == 1) {
        out.headStartMs = m_clock.nowMs();
        schedulePlay(handle);
    }
    return 0;
}

std::int32_t SimLines::waveOutReset(std::uint32_t handle)
{
    auto it = m_waveOuts.find(handle);
    if (std::int32_t r = injected("waveOutReset", it == m_waveOuts.end() ? -1 : it->second->device))
        return r;
    if (it == m_waveOuts.end())
        return MMSYSERR_INVALHANDLE;
    WaveOut& out = *it->second;
    out.play.cancel();
    bool first = true;
    while (!out.queue.empty()) {
        WaveOut::Playing playing = std::move(out.queue.front());
        out.queue.pop_front();
        if (first) {
            const auto played = static_cast<std::size_t>(
                std::clamp<std::int64_t>((m_clock.nowMs() - out.headStartMs) * kSamplesPerMs, 0,
                                         static_cast<std::int64_t>(playing.pcm.size())));
            playing.pcm.resize(played);
            recordHeard(out.device, playing.pcm);
        }
        first = false;
        playing.header->flags = (playing.header->flags & ~WHDR_INQUEUE) | WHDR_DONE;
        postWave(out.callback, handle, WOM_DONE, playing.header);
    }
    return 0;
}

std::int32_t SimLines::waveOutUnprepareHeader(std::uint32_t handle, WaveHeader* header)
{
    auto it = m_waveOuts.find(handle);
    if (std::int32_t r =
            injected("waveOutUnprepareHeader", it == m_waveOuts.end() ? -1 : it->second->device))
        return r;
    if (it == m_waveOuts.end())
        return MMSYSERR_INVALHANDLE;
    return UnprepareWaveHeader(header);
}

std::int32_t SimLines::waveOutClose(std::uint32_t handle)
{
    auto it = m_waveOuts.find(handle);
    if (std::int32_t r = injected("waveOutClose", it == m_waveOuts.end() ? -1 : it->second->device))
        return r;
    if (it == m_waveOuts.end())
        return MMSYSERR_INVALHANDLE;
    WaveOut& out = *it->second;
    if (!out.queue.empty())
        return WAVERR_STILLPLAYING;
    if (out.device >= 0)
        m_devices[out.device]->waveOutInUse = false;
    postWave(out.callback, handle, WOM_CLOSE, nullptr);
    m_waveOuts.erase(it);
    return 0;
}

void SimLines::schedulePlay(std::uint32_t handle)
{
    WaveOut& out = *m_waveOuts.at(handle);
    if (out.queue.empty())
        return;
    const std::int64_t due = out.headStartMs + out.queue.front().durationMs;
    const auto delay = static_cast<int>(std::max<std::int64_t>(due - m_clock.nowMs(), 0));
    out.play = m_clock.singleShot(delay, [this, handle] { completePlay(handle); });
}

void SimLines::completePlay(std::uint32_t handle)
{
    auto it = m_waveOuts.find(handle);
    if (it == m_waveOuts.end() || it->second->queue.empty())
        return;
    WaveOut& out = *it->second;
    WaveOut::Playing playing = std::move(out.queue.front());
    out.queue.pop_front();
    recordHeard(out.device, playing.pcm);
    playing.header->flags = (playing.header->flags & ~WHDR_INQUEUE) | WHDR_DONE;
    postWave(out.callback, handle, WOM_DONE, playing.header);
    out.headStartMs = m_clock.nowMs();
    schedulePlay(handle);
}

void SimLines::recordHeard(int device, const std::vector<std::int16_t>& pcm)
{
    if (device < 0 || pcm.empty())
        return;
    auto it = m_calls.find(m_devices[device]->currentCall);
    // Only a connected far end hears anything.
    if (it == m_calls.end() || it->second.state != SimCallState::Connected)
        return;
    it->second.heardPcm.insert(it->second.heardPcm.end(), pcm.begin(), pcm.end());
    it->second.heardEvents.push_back(QStringLiteral("audio:%1").arg(pcm.size() / kSamplesPerMs));
    note(it->second, QStringLiteral("heard ") + it->second.heardEvents.back());
}
