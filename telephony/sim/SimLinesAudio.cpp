// The call's sound on the simulated lines: the far end's voice made on the
// clock as it is captured, and what is played into the call. The wave devices
// themselves, their handles and buffers, are LineWaveDevices'.

#include "audio/AudioFileDecoder.h"
#include "base/Clock.h"
#include "telephony/sim/SimLines.h"

using namespace wave;

namespace {

// Converts between the two time scales used here: the clock runs in milliseconds, capture
// positions are sample indexes on that same clock. The worked numbers below take 8 samples a
// millisecond.
constexpr std::int64_t kSamplesPerMs = kLineSampleRateHz / 1000;
constexpr std::int64_t kHoldSamples = SimLines::kWaveInHoldMs * kSamplesPerMs;

// Rounds up, so a buffer is not called finished before its last sample: 801 samples last (801 + 7)
// / 8 = 101 ms.
std::int64_t DurationMs(const SimLine::Playing& p)
{
    return (static_cast<std::int64_t>(p.pcm.size()) + kSamplesPerMs - 1) / kSamplesPerMs;
}

} // namespace

// Gives the far end's sample for an absolute position on the clock, from the call's recorded times
// alone. Silence stands for everything else: no call or sound, a time outside the connection, or
// before or after the sound itself.
std::int16_t SimLines::farSample(const SimCallRecord* call, std::int64_t sampleIndex) const
{
    if (!call || !call->farAudio || call->connectedAtMs < 0)
        return 0;
    if (sampleIndex < call->connectedAtMs * kSamplesPerMs)
        return 0;
    // A negative disconnect time means the call has not ended. The end is exclusive: the sample at
    // the very moment of disconnection is already silent.
    if (call->disconnectedAtMs >= 0 && sampleIndex >= call->disconnectedAtMs * kSamplesPerMs)
        return 0;
    // Sound given before the connection waits for it, so its beginning is not lost: given at 500
    // ms and connected at 2000 ms, it starts at sample 16000, and sample 16008 is its element 8.
    const std::int64_t start = std::max(call->farAudioAtMs, call->connectedAtMs) * kSamplesPerMs;
    const std::int64_t i = sampleIndex - start;
    if (i < 0 || i >= static_cast<std::int64_t>(call->farAudio->size()))
        return 0;
    return (*call->farAudio)[static_cast<std::size_t>(i)];
}

LineWaveDevices::Sound SimLines::waveSound(int device)
{
    SimLine& l = *m_lines[static_cast<std::size_t>(device)];
    return Sound{l.waveIn, l.waveOut, l.rxFifo};
}

// ---- capture ----

void SimLines::waveCaptureStarted(int device)
{
    SimLine& l = *m_lines[static_cast<std::size_t>(device)];
    // Capture begins at the present, with nothing held from earlier. Cursor and fifo are set
    // before scheduleFill, which works out the due time from both.
    l.captureCursor = m_clock.nowMs() * kSamplesPerMs;
    l.rxFifo.clear();
    scheduleFill(l);
}

void SimLines::waveCaptureCatchUp(int device)
{
    catchUpCapture(*m_lines[static_cast<std::size_t>(device)]);
}

void SimLines::waveCaptureQueued(int device)
{
    scheduleFill(*m_lines[static_cast<std::size_t>(device)]);
}

void SimLines::catchUpCapture(SimLine& l)
{
    if (l.waveIn == 0)
        return;
    const std::int64_t now = m_clock.nowMs() * kSamplesPerMs;
    // With no buffer to fill only the held sound is kept (the wave devices drop
    // the rest), so no more than that is made.
    if (captureRoomSamples(l.index) == 0)
        l.captureCursor = std::max(l.captureCursor, now - kHoldSamples);
    // Samples are made late, for times already past. farSample judges each by the call's times and
    // not by its present state, so catching up after a hang-up still yields the voice up to it.
    const SimCallRecord* call = findCall(l.lastCall);
    for (; l.captureCursor < now; ++l.captureCursor)
        l.rxFifo.push_back(farSample(call, l.captureCursor));
    deliverCapture(l.index);
    scheduleFill(l);
}

// The front buffer comes back when the clock has passed its last sample.
void SimLines::scheduleFill(SimLine& l)
{
    const std::size_t room = captureRoomSamples(l.index);
    if (room == 0) {
        l.fill.cancel();
        return;
    }
    // The cursor less the held samples is the first sample not yet delivered; adding the room
    // gives the end of the front buffer. With cursor 8000, 80 held and room for 400, the end is
    // 8320, due at 1040 ms.
    const std::int64_t end = l.captureCursor - static_cast<std::int64_t>(l.rxFifo.size()) +
                             static_cast<std::int64_t>(room);
    const std::int64_t dueMs = (end + kSamplesPerMs - 1) / kSamplesPerMs;
    const auto delay = static_cast<int>(std::max<std::int64_t>(dueMs - m_clock.nowMs(), 0));
    SimLine* line = &l;
    l.fill = m_clock.singleShot(delay, [this, line] { catchUpCapture(*line); });
}

// ---- playback ----

void SimLines::playWaveBuffer(int device, std::uint32_t handle, WaveHeader* header,
                              std::vector<std::int16_t>&& pcm)
{
    SimLine& l = *m_lines[static_cast<std::size_t>(device)];
    l.playing.push_back(SimLine::Playing{handle, header, std::move(pcm)});
    // Only a buffer that finds the queue empty starts the clock. Later ones wait for completePlay
    // to reach them.
    if (l.playing.size() == 1) {
        l.headStartMs = m_clock.nowMs();
        schedulePlay(l);
    }
}

void SimLines::returnWaveBuffers(int device, std::uint32_t handle)
{
    SimLine& l = *m_lines[static_cast<std::size_t>(device)];
    l.play.cancel();
    // The far end heard the front buffer up to now, and nothing of the others.
    bool first = true;
    for (auto it = l.playing.begin(); it != l.playing.end();) {
        if (it->waveHandle != handle) {
            ++it;
            continue;
        }
        SimLine::Playing p = std::move(*it);
        it = l.playing.erase(it);
        if (first) {
            // Elapsed time becomes samples: 50 ms into a 1600-sample buffer keeps 400. The clamp
            // keeps the count within the buffer if the clock has run past its end.
            const auto played = static_cast<std::size_t>(
                std::clamp<std::int64_t>((m_clock.nowMs() - l.headStartMs) * kSamplesPerMs, 0,
                                         static_cast<std::int64_t>(p.pcm.size())));
            p.pcm.resize(played);
            recordHeard(l, p.pcm);
        }
        first = false;
        bufferPlayed(handle, p.header);
    }
    if (!l.playing.empty()) {
        l.headStartMs = m_clock.nowMs();
        schedulePlay(l);
    }
}

bool SimLines::waveBuffersQueued(int device, std::uint32_t handle) const
{
    for (const auto& p : m_lines[static_cast<std::size_t>(device)]->playing)
        if (p.waveHandle == handle)
            return true;
    return false;
}

// Times the front buffer only; completePlay removes it and calls back here, so the queue plays in
// order on one timer.
void SimLines::schedulePlay(SimLine& l)
{
    if (l.playing.empty())
        return;
    const std::int64_t due = l.headStartMs + DurationMs(l.playing.front());
    const auto delay = static_cast<int>(std::max<std::int64_t>(due - m_clock.nowMs(), 0));
    SimLine* line = &l;
    l.play = m_clock.singleShot(delay, [this, line] { completePlay(*line); });
}

void SimLines::completePlay(SimLine& l)
{
    if (l.playing.empty())
        return;
    // The buffer leaves the queue before bufferPlayed reports it, so waveBuffersQueued no longer
    // counts it by then.
    SimLine::Playing p = std::move(l.playing.front());
    l.playing.pop_front();
    recordHeard(l, p.pcm);
    bufferPlayed(p.waveHandle, p.header);
    l.headStartMs = m_clock.nowMs();
    schedulePlay(l);
}

void SimLines::recordHeard(SimLine& l, const std::vector<std::int16_t>& pcm)
{
    if (pcm.empty())
        return;
    auto it = l.calls.find(l.currentCall);
    // Only a connected far end hears anything.
    if (it == l.calls.end() || it->second.state != SimCallState::Connected)
        return;
    it->second.heardPcm.insert(it->second.heardPcm.end(), pcm.begin(), pcm.end());
    // The event carries whole milliseconds, rounded down: 1604 samples give "audio:200".
    it->second.heardEvents.push_back(QStringLiteral("audio:%1").arg(pcm.size() / kSamplesPerMs));
    note(it->second, QStringLiteral("heard ") + it->second.heardEvents.back());
}
