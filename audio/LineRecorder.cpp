/*
 * Takes sound from a line's wave-in device through one buffer that travels between the device and
 * a polling timer. The device's callback does no more than set a flag; `tick` sees the flag,
 * copies the samples out and queues the buffer again, so the audio thread does not touch the
 * line's other state. A recording ends through `stop`, whose `done` is called from `tick` after
 * the device is closed, or through `cancel`, which drops the samples.
 */
#include "audio/LineRecorder.h"

#include "audio/Capture.h"
#include "base/Core.h"

namespace {

bool isLine(int line)
{
    return line >= 0 && line < kLineCount;
}

// A device that never hands its last buffer back must not hold the caller.
constexpr std::int64_t kStopGraceMs = 2000;

} // namespace

LineRecorder::LineRecorder(Core& core, Capture& capture) : m_core(core), m_capture(capture)
{
    for (int n = 0; n < kLineCount; ++n) {
        m_lines[n].poll = core.clock.createTimer([this, n] { tick(n); });
        m_lines[n].poll->setInterval(kPollMs);
    }
}

LineRecorder::~LineRecorder()
{
    for (int n = 0; n < kLineCount; ++n)
        close(n);
}

bool LineRecorder::start(int line)
{
    if (!isLine(line) || !m_core.audio)
        return false;
    cancel(line);
    Line& l = m_lines[line];
    m_capture.GetWaveDeviceId(line, QStringLiteral("wave/in"));
    const WaveFormat format; // the line's own: 8 kHz 16-bit mono
    // Each recording gets a new flag and the callback keeps its own reference to it, so a late
    // call from an earlier device sets the old flag and is not taken for a buffer of this
    // recording.
    l.filled = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> filled = l.filled;
    l.hWaveIn = 0;
    if (m_core.audio->waveInOpen(l.hWaveIn, m_core.lineTable.line[line].waveDeviceId, format,
                                 [filled](std::uint32_t, std::uint32_t msg, WaveHeader*) {
                                     // The audio thread: one store, nothing else.
                                     if (msg == wave::WIM_DATA)
                                         filled->store(1);
                                 }) != 0) {
        l.hWaveIn = 0;
        return false;
    }
    l.buffer = std::make_unique<char[]>(kBufferBytes);
    l.samples.clear();
    // Set before `queue`, because `close` does nothing on a line that is not active and the
    // failure path below relies on it to close the device.
    l.active = true;
    l.stopping = false;
    l.lastTaken = false;
    if (!queue(line) || m_core.audio->waveInStart(l.hWaveIn) != 0) {
        close(line);
        return false;
    }
    l.poll->start(kPollMs);
    return true;
}

bool LineRecorder::queue(int line)
{
    Line& l = m_lines[line];
    l.header = WaveHeader{};
    l.header.data = l.buffer.get();
    l.header.bufferLength = kBufferBytes;
    // Cleared before the device gets the buffer; if it were cleared afterwards, a quick callback
    // could be wiped out and the buffer never taken back.
    l.filled->store(0);
    return m_core.audio->waveInPrepareHeader(l.hWaveIn, &l.header) == 0 &&
           m_core.audio->waveInAddBuffer(l.hWaveIn, &l.header) == 0;
}

void LineRecorder::stop(int line, std::function<void(QByteArray)> done)
{
    if (!isLine(line))
        return;
    Line& l = m_lines[line];
    l.done = std::move(done);
    // With nothing being recorded the timer is started anyway, so that `done` still comes from a
    // tick, with no samples.
    if (!l.active) {
        l.poll->start(kPollMs);
        return;
    }
    l.stopping = true;
    l.stopMs = m_core.clock.nowMs();
    (void)m_core.audio->waveInReset(l.hWaveIn); // hands the buffer back
}

void LineRecorder::cancel(int line)
{
    if (!isLine(line))
        return;
    Line& l = m_lines[line];
    l.done = nullptr;
    l.poll->stop();
    close(line);
    l.samples.clear();
}

bool LineRecorder::isRecording(int line) const
{
    return isLine(line) && m_lines[line].active && !m_lines[line].stopping;
}

void LineRecorder::tick(int line)
{
    Line& l = m_lines[line];
    if (l.active && l.filled->load() != 0) {
        const std::uint32_t got = std::min(l.header.bytesRecorded, kBufferBytes);
        (void)m_core.audio->waveInUnprepareHeader(l.hWaveIn, &l.header);
        l.samples.append(l.buffer.get(), got);
        if (l.samples.size() >= kMaxBytes && !l.stopping) {
            l.samples.truncate(kMaxBytes);
            l.stopping = true;
            l.stopMs = m_core.clock.nowMs();
            (void)m_core.audio->waveInReset(l.hWaveIn);
        }
        if (!l.stopping && !queue(line)) {
            l.stopping = true;
            l.stopMs = m_core.clock.nowMs();
        }
        // Once stopping, the buffer back is the last.
        l.lastTaken = l.stopping;
    }
    // If the buffer does not come back, the clock ends the wait: stopped at 10000 ms, the
    // recording is over at the first tick from 12000 ms on.
    const bool over =
        !l.active ||
        (l.stopping && (l.lastTaken || m_core.clock.nowMs() - l.stopMs >= kStopGraceMs));
    if (!over || !l.done)
        return;
    l.poll->stop();
    close(line);
    // Callback and samples are moved out and the line is closed before the call, so `done` may
    // start a new recording on the same line.
    std::function<void(QByteArray)> done = std::move(l.done);
    l.done = nullptr;
    QByteArray samples = std::move(l.samples);
    l.samples.clear();
    done(std::move(samples));
}

void LineRecorder::close(int line)
{
    Line& l = m_lines[line];
    if (!l.active)
        return;
    l.active = false;
    l.stopping = false;
    // Reset comes first because the wave API does not unprepare a header that is still queued, nor
    // close a device that still holds buffers.
    if (m_core.audio && l.hWaveIn != 0) {
        (void)m_core.audio->waveInReset(l.hWaveIn);
        (void)m_core.audio->waveInUnprepareHeader(l.hWaveIn, &l.header);
        (void)m_core.audio->waveInClose(l.hWaveIn);
    }
    l.hWaveIn = 0;
}
