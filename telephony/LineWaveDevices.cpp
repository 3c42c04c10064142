#include "telephony/LineWaveDevices.h"

#include "audio/AudioFileDecoder.h"
#include "audio/WaveBufferRules.h"

#include <cstring>

using namespace wave;

namespace {

void MarkDone(WaveHeader* header)
{
    header->flags = (header->flags & ~WHDR_INQUEUE) | WHDR_DONE;
}

} // namespace

LineWaveDevices::LineWaveDevices() = default;

int LineWaveDevices::inDevice(std::uint32_t handle) const
{
    auto it = m_ins.find(handle);
    return it == m_ins.end() ? -1 : it->second->device;
}

int LineWaveDevices::outDevice(std::uint32_t handle) const
{
    auto it = m_outs.find(handle);
    return it == m_outs.end() ? -1 : it->second->device;
}

LineWaveDevices::~LineWaveDevices() = default;

void LineWaveDevices::postWave(const WaveCallbackFn& callback, std::uint32_t handle,
                               std::uint32_t msg, WaveHeader* header)
{
    if (callback)
        postWaveDelivery([callback, handle, msg, header] { callback(handle, msg, header); });
}

void LineWaveDevices::deliverCapture(int device)
{
    Sound s = waveSound(device);
    auto it = m_ins.find(s.waveIn);
    if (it == m_ins.end() || !it->second->started) {
        s.rxFifo.clear();
        return;
    }
    WaveIn& in = *it->second;
    while (!in.queue.empty()) {
        WaveHeader* h = in.queue.front();
        const std::size_t room = h->bufferLength / 2;
        if (s.rxFifo.size() < room)
            return;
        std::memcpy(h->data, s.rxFifo.data(), room * 2);
        s.rxFifo.erase(s.rxFifo.begin(), s.rxFifo.begin() + static_cast<std::ptrdiff_t>(room));
        in.queue.pop_front();
        h->bytesRecorded = static_cast<std::uint32_t>(room * 2);
        MarkDone(h);
        postWave(in.callback, s.waveIn, WIM_DATA, h);
    }
    // Sound that reaches the device while it has no buffer waits half a second,
    // as it would in a serial driver; older sound is lost.
    constexpr std::size_t kHold = 4000;
    if (s.rxFifo.size() > kHold)
        s.rxFifo.erase(s.rxFifo.begin(), s.rxFifo.end() - static_cast<std::ptrdiff_t>(kHold));
}

std::size_t LineWaveDevices::captureRoomSamples(int device) const
{
    for (const auto& [handle, in] : m_ins)
        if (in->device == device)
            return in->started && !in->queue.empty() ? in->queue.front()->bufferLength / 2 : 0;
    return 0;
}

void LineWaveDevices::bufferPlayed(std::uint32_t handle, WaveHeader* header)
{
    MarkDone(header);
    if (auto it = m_outs.find(handle); it != m_outs.end())
        postWave(it->second->callback, handle, WOM_DONE, header);
}

// ---- wave-in ----

std::int32_t LineWaveDevices::waveInOpen(std::uint32_t& handle, std::int32_t deviceId,
                                         const WaveFormat& format, WaveCallbackFn callback)
{
    if (std::int32_t r = injected("waveInOpen", deviceId))
        return r;
    if (deviceId < 0 || deviceId >= waveDeviceCount())
        return MMSYSERR_BADDEVICEID;
    if (!IsLineWaveFormat(format))
        return WAVERR_BADFORMAT;
    Sound s = waveSound(deviceId);
    if (s.waveIn != 0)
        return MMSYSERR_ALLOCATED;
    auto in = std::make_unique<WaveIn>();
    in->device = deviceId;
    in->callback = std::move(callback);
    handle = m_next++;
    s.waveIn = handle;
    s.rxFifo.clear();
    postWave(in->callback, handle, WIM_OPEN, nullptr);
    m_ins[handle] = std::move(in);
    return 0;
}

std::int32_t LineWaveDevices::waveInPrepareHeader(std::uint32_t handle, WaveHeader* header)
{
    if (std::int32_t r = injected("waveInPrepareHeader", inDevice(handle)))
        return r;
    if (!m_ins.count(handle))
        return MMSYSERR_INVALHANDLE;
    return PrepareWaveInHeader(header);
}

std::int32_t LineWaveDevices::waveInAddBuffer(std::uint32_t handle, WaveHeader* header)
{
    if (std::int32_t r = injected("waveInAddBuffer", inDevice(handle)))
        return r;
    auto it = m_ins.find(handle);
    if (it == m_ins.end())
        return MMSYSERR_INVALHANDLE;
    if (header && header->bufferLength < 2)
        return MMSYSERR_INVALPARAM;
    if (std::int32_t r = CheckWaveHeaderQueueable(header))
        return r;
    const int device = it->second->device;
    waveCaptureCatchUp(device);
    header->flags = (header->flags & ~WHDR_DONE) | WHDR_INQUEUE;
    header->bytesRecorded = 0;
    it->second->queue.push_back(header);
    waveCaptureQueued(device);
    return 0;
}

std::int32_t LineWaveDevices::waveInStart(std::uint32_t handle)
{
    if (std::int32_t r = injected("waveInStart", inDevice(handle)))
        return r;
    auto it = m_ins.find(handle);
    if (it == m_ins.end())
        return MMSYSERR_INVALHANDLE;
    WaveIn& in = *it->second;
    if (!in.started) {
        in.started = true;
        waveCaptureStarted(in.device);
    }
    return 0;
}

std::int32_t LineWaveDevices::waveInReset(std::uint32_t handle)
{
    if (std::int32_t r = injected("waveInReset", inDevice(handle)))
        return r;
    auto it = m_ins.find(handle);
    if (it == m_ins.end())
        return MMSYSERR_INVALHANDLE;
    WaveIn& in = *it->second;
    waveCaptureCatchUp(in.device);
    in.started = false;
    Sound s = waveSound(in.device);
    // The buffer being filled comes back with what it holds; the ones behind it empty.
    bool first = true;
    while (!in.queue.empty()) {
        WaveHeader* h = in.queue.front();
        in.queue.pop_front();
        std::size_t count = 0;
        if (first) {
            count = std::min<std::size_t>(s.rxFifo.size(), h->bufferLength / 2);
            std::memcpy(h->data, s.rxFifo.data(), count * 2);
        }
        first = false;
        h->bytesRecorded = static_cast<std::uint32_t>(count * 2);
        MarkDone(h);
        postWave(in.callback, handle, WIM_DATA, h);
    }
    s.rxFifo.clear();
    return 0;
}

std::int32_t LineWaveDevices::waveInUnprepareHeader(std::uint32_t handle, WaveHeader* header)
{
    if (std::int32_t r = injected("waveInUnprepareHeader", inDevice(handle)))
        return r;
    if (!m_ins.count(handle))
        return MMSYSERR_INVALHANDLE;
    return UnprepareWaveHeader(header);
}

std::int32_t LineWaveDevices::waveInClose(std::uint32_t handle)
{
    if (std::int32_t r = injected("waveInClose", inDevice(handle)))
        return r;
    auto it = m_ins.find(handle);
    if (it == m_ins.end())
        return MMSYSERR_INVALHANDLE;
    WaveIn& in = *it->second;
    if (!in.queue.empty())
        return WAVERR_STILLPLAYING;
    const int device = in.device;
    Sound s = waveSound(device);
    s.waveIn = 0;
    s.rxFifo.clear();
    postWave(in.callback, handle, WIM_CLOSE, nullptr);
    m_ins.erase(it);
    waveCaptureClosed(device);
    return 0;
}

// ---- wave-out ----

std::int32_t LineWaveDevices::waveOutOpen(std::uint32_t& handle, std::int32_t deviceId,
                                          const WaveFormat& format, WaveCallbackFn callback)
{
    if (std::int32_t r = injected("waveOutOpen", deviceId))
        return r;
    if (deviceId < 0 || deviceId >= waveDeviceCount())
        return MMSYSERR_BADDEVICEID;
    if (!IsPlayableWaveFormat(format))
        return WAVERR_BADFORMAT;
    Sound s = waveSound(deviceId);
    if (s.waveOut != 0)
        return MMSYSERR_ALLOCATED;
    auto out = std::make_unique<WaveOut>();
    out->device = deviceId;
    out->format = format;
    out->callback = std::move(callback);
    handle = m_next++;
    s.waveOut = handle;
    postWave(out->callback, handle, WOM_OPEN, nullptr);
    m_outs[handle] = std::move(out);
    return 0;
}

std::int32_t LineWaveDevices::waveOutPrepareHeader(std::uint32_t handle, WaveHeader* header)
{
    if (std::int32_t r = injected("waveOutPrepareHeader", outDevice(handle)))
        return r;
    if (!m_outs.count(handle))
        return MMSYSERR_INVALHANDLE;
    return PrepareWaveOutHeader(header);
}

std::int32_t LineWaveDevices::waveOutWrite(std::uint32_t handle, WaveHeader* header)
{
    if (std::int32_t r = injected("waveOutWrite", outDevice(handle)))
        return r;
    auto it = m_outs.find(handle);
    if (it == m_outs.end())
        return MMSYSERR_INVALHANDLE;
    if (std::int32_t r = CheckWaveHeaderQueueable(header))
        return r;
    const WaveOut& out = *it->second;
    std::vector<std::int16_t> pcm;
    if (!ConvertPcmTo8kMono(header->data, header->bufferLength,
                            static_cast<int>(out.format.samplesPerSec), out.format.channels,
                            out.format.bitsPerSample, &pcm))
        return MMSYSERR_ERROR;
    header->flags = (header->flags & ~WHDR_DONE) | WHDR_INQUEUE;
    playWaveBuffer(out.device, handle, header, std::move(pcm));
    return 0;
}

std::int32_t LineWaveDevices::waveOutReset(std::uint32_t handle)
{
    if (std::int32_t r = injected("waveOutReset", outDevice(handle)))
        return r;
    auto it = m_outs.find(handle);
    if (it == m_outs.end())
        return MMSYSERR_INVALHANDLE;
    returnWaveBuffers(it->second->device, handle);
    return 0;
}

std::int32_t LineWaveDevices::waveOutUnprepareHeader(std::uint32_t handle, WaveHeader* header)
{
    if (std::int32_t r = injected("waveOutUnprepareHeader", outDevice(handle)))
        return r;
    if (!m_outs.count(handle))
        return MMSYSERR_INVALHANDLE;
    return UnprepareWaveHeader(header);
}

std::int32_t LineWaveDevices::waveOutClose(std::uint32_t handle)
{
    if (std::int32_t r = injected("waveOutClose", outDevice(handle)))
        return r;
    auto it = m_outs.find(handle);
    if (it == m_outs.end())
        return MMSYSERR_INVALHANDLE;
    const WaveOut& out = *it->second;
    if (waveBuffersQueued(out.device, handle))
        return WAVERR_STILLPLAYING;
    waveSound(out.device).waveOut = 0;
    postWave(out.callback, handle, WOM_CLOSE, nullptr);
    m_outs.erase(it);
    return 0;
}
