/*
 * Simulates wave devices, the lookup of their ids and the speech conversion, without sound
 * hardware or a codec. Input and output devices share one map and one handle counter; queued input
 * headers are handed back first in, first out, by returnBuffer or waveInReset, through the
 * device's callback and before the call returns. Closing only marks a device, so its entry stays
 * readable for a test. The conversion counts bytes and ignores the samples themselves.
 */
#include "tests/support/FakeWaveDevices.h"

FakeWaveDevices::Device* FakeWaveDevices::find(std::uint32_t handle)
{
    // A closed device looks the same as an unknown one, which is what makes operations after a
    // close return MMSYSERR_INVALHANDLE.
    auto it = devices.find(handle);
    return it == devices.end() || it->second.closed ? nullptr : &it->second;
}

bool FakeWaveDevices::returnBuffer(std::uint32_t handle, std::uint32_t bytes)
{
    Device* d = find(handle);
    if (!d || d->queue.empty())
        return false;
    WaveHeader* h = d->queue.front();
    // Taken off the queue before the callback runs, since the callback may add the same header
    // again, which puts it at the back.
    d->queue.pop_front();
    h->bytesRecorded = std::min(bytes, h->bufferLength);
    // Writes 16-bit samples, low byte first; with 5 bytes two samples are written and the odd byte
    // is left alone. The ramp runs on across buffers and devices, so a lost or swapped buffer
    // shows as a jump in the values.
    for (std::uint32_t i = 0; i + 1 < h->bytesRecorded; i += 2) {
        h->data[i] = static_cast<char>(m_ramp & 0xFF);
        h->data[i + 1] = static_cast<char>((m_ramp >> 8) & 0xFF);
        ++m_ramp;
    }
    h->flags |= wave::WHDR_DONE;
    d->callback(handle, wave::WIM_DATA, h);
    return true;
}

int FakeWaveDevices::queued(std::uint32_t handle) const
{
    // Reads the map directly instead of using find(), so it also counts headers a closed device
    // still holds.
    auto it = devices.find(handle);
    return it == devices.end() ? 0 : static_cast<int>(it->second.queue.size());
}

void FakeWaveDevices::finishPlayback(std::uint32_t handle)
{
    if (Device* d = find(handle))
        d->callback(handle, wave::WOM_DONE, nullptr);
}

std::int32_t FakeWaveDevices::waveInOpen(std::uint32_t& handle, std::int32_t deviceId,
                                         const WaveFormat& format, WaveCallbackFn callback)
{
    trace << QStringLiteral("in.open:%1").arg(deviceId);
    if (openResult != 0)
        return openResult;
    // A refused open uses up no handle. With the counter starting at 100, an input opened first
    // gets 100 and an output opened next gets 101.
    handle = m_next++;
    devices[handle] = Device{true, deviceId, format, std::move(callback), {}, false, {}};
    m_lastIn = handle;
    return 0;
}

std::int32_t FakeWaveDevices::waveInPrepareHeader(std::uint32_t handle, WaveHeader* header)
{
    if (!find(handle))
        return wave::MMSYSERR_INVALHANDLE;
    header->flags |= wave::WHDR_PREPARED;
    return 0;
}

std::int32_t FakeWaveDevices::waveInAddBuffer(std::uint32_t handle, WaveHeader* header)
{
    trace << QStringLiteral("in.add");
    Device* d = find(handle);
    if (!d)
        return wave::MMSYSERR_INVALHANDLE;
    if (!header->data)
        return wave::WAVERR_UNPREPARED;
    header->bytesRecorded = 0;
    // Only the pointer is kept: the caller must keep the header and its data alive until the
    // callback returns it.
    d->queue.push_back(header);
    return 0;
}

std::int32_t FakeWaveDevices::waveInStart(std::uint32_t handle)
{
    trace << QStringLiteral("in.start");
    if (!find(handle))
        return wave::MMSYSERR_INVALHANDLE;
    return startResult;
}

std::int32_t FakeWaveDevices::waveInReset(std::uint32_t handle)
{
    trace << QStringLiteral("in.reset");
    Device* d = find(handle);
    if (!d)
        return wave::MMSYSERR_INVALHANDLE;
    // Headers come back with the 0 bytesRecorded set when they were added. The loop runs until the
    // queue is empty, so a callback must not add buffers again during a reset.
    while (!d->queue.empty()) {
        WaveHeader* h = d->queue.front();
        d->queue.pop_front();
        h->flags |= wave::WHDR_DONE;
        d->callback(handle, wave::WIM_DATA, h);
    }
    return 0;
}

std::int32_t FakeWaveDevices::waveInUnprepareHeader(std::uint32_t handle, WaveHeader* header)
{
    if (!find(handle))
        return wave::MMSYSERR_INVALHANDLE;
    header->flags &= ~wave::WHDR_PREPARED;
    return 0;
}

std::int32_t FakeWaveDevices::waveInClose(std::uint32_t handle)
{
    trace << QStringLiteral("in.close");
    Device* d = find(handle);
    if (!d)
        return wave::MMSYSERR_INVALHANDLE;
    if (closeResult != 0)
        return closeResult;
    // Set before the notice, so an operation the callback tries on this handle is already refused.
    d->closed = true;
    d->callback(handle, wave::WIM_CLOSE, nullptr);
    return 0;
}

std::int32_t FakeWaveDevices::waveOutOpen(std::uint32_t& handle, std::int32_t deviceId,
                                          const WaveFormat& format, WaveCallbackFn callback)
{
    trace << QStringLiteral("out.open:%1").arg(deviceId);
    if (outOpenResult != 0)
        return outOpenResult;
    handle = m_next++;
    devices[handle] = Device{false, deviceId, format, std::move(callback), {}, false, {}};
    m_lastOut = handle;
    return 0;
}

std::int32_t FakeWaveDevices::waveOutPrepareHeader(std::uint32_t handle, WaveHeader*)
{
    return find(handle) ? 0 : wave::MMSYSERR_INVALHANDLE;
}

std::int32_t FakeWaveDevices::waveOutWrite(std::uint32_t handle, WaveHeader* header)
{
    trace << QStringLiteral("out.write:%1").arg(header->bufferLength);
    Device* d = find(handle);
    if (!d)
        return wave::MMSYSERR_INVALHANDLE;
    if (outWriteResult != 0)
        return outWriteResult;
    // Copies the bytes, so the caller may reuse its buffer afterwards; a later write replaces
    // them. WOM_DONE waits for finishPlayback.
    d->played = QByteArray(header->data, header->bufferLength);
    return 0;
}

std::int32_t FakeWaveDevices::waveOutReset(std::uint32_t handle)
{
    trace << QStringLiteral("out.reset");
    return find(handle) ? 0 : wave::MMSYSERR_INVALHANDLE;
}

std::int32_t FakeWaveDevices::waveOutUnprepareHeader(std::uint32_t handle, WaveHeader*)
{
    return find(handle) ? 0 : wave::MMSYSERR_INVALHANDLE;
}

std::int32_t FakeWaveDevices::waveOutClose(std::uint32_t handle)
{
    trace << QStringLiteral("out.close");
    Device* d = find(handle);
    if (!d)
        return wave::MMSYSERR_INVALHANDLE;
    d->closed = true;
    return 0;
}

std::int32_t FakeLineIds::lineGetID(std::uint32_t, std::uint32_t, std::uint32_t,
                                    const QString& deviceClass, std::int32_t& deviceId)
{
    if (result != 0)
        return result;
    deviceId = deviceClass == QStringLiteral("wave/in") ? inId : outId;
    return 0;
}

void FakeTrueSpeechConversion::OpenTrueSpeechStream(int line)
{
    trace << QStringLiteral("open%1").arg(line);
    // Reopening a line forgets leftover bytes and restarts block numbering at 0. The line indexes
    // a four-element array unchecked, so it must be 0 to 3.
    m_carryBytes[line] = 0;
    m_blocks[line] = 0;
}

QByteArray FakeTrueSpeechConversion::block(int line, int n)
{
    QByteArray b(32, static_cast<char>(0x40 + line));
    b[0] = static_cast<char>(n & 0xFF);
    b[1] = static_cast<char>((n >> 8) & 0xFF);
    return b;
}

std::int32_t FakeTrueSpeechConversion::ConvertCaptureBuffer(int line, const char*,
                                                            std::uint32_t byteCount,
                                                            std::vector<std::uint8_t>& output)
{
    trace << QStringLiteral("convert%1:%2").arg(line).arg(byteCount);
    output.assign(kOutputBlockBytes, 0);
    if (failResult != 0)
        return failResult;
    const std::uint32_t bytes = m_carryBytes[line] + byteCount;
    // A block takes 480 bytes, 240 samples of 16 bits. If the output has room, 20000 bytes give 41
    // blocks and carry 320; the next 20000 make 20320, giving 42 blocks and carrying 160. Blocks
    // beyond the output's capacity stay in the carry.
    const std::uint32_t blocks = std::min<std::uint32_t>(bytes / 480, kOutputBlockBytes / 32);
    m_carryBytes[line] = bytes - blocks * 480;
    for (std::uint32_t i = 0; i < blocks; ++i) {
        const QByteArray b = block(line, m_blocks[line]++);
        std::copy(b.begin(), b.end(), output.begin() + i * 32);
    }
    return static_cast<std::int32_t>(blocks * 32);
}

void FakeTrueSpeechConversion::CloseTrueSpeechStream(int line)
{
    trace << QStringLiteral("close%1").arg(line);
}
