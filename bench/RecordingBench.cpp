// Four lines recording at once on the real clock: the share of one core the
// capture, encoder and writer take, how late the 1 ms buffer hand-over runs, and
// how late a pickup timer of each line fires meanwhile. The pickup decision has
// 100 ms of tolerance, so encoding must never hold the UI thread for long.
#include "audio/RecordingPipeline.h"
#include "audio/TrueSpeechCaptureConversion.h"
#include "base/Core.h"
#include "base/QtClock.h"
#include "base/SettingsStore.h"
#include "base/StatusJournal.h"
#include "tests/support/CpuSeconds.h"
#include "tests/support/ProcessApplication.h"
#include "tests/support/RefusingAudio.h"

#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <array>
#include <benchmark/benchmark.h>
#include <cmath>
#include <map>

namespace {

constexpr int kLines = 4;
constexpr int kBufferMs = 1250; // 20000 bytes at 16000 bytes/s

// Call audio in real time: every 1.25 s the queued buffer of each line comes
// back full of speech-like tone.
class RealTimeWaveIn final : public RefusingAudio {
public:
    explicit RealTimeWaveIn(Clock& clock) : m_clock(clock) {}
    // Keyed by wave handle and stamped just before the callback. Handles count up and are not
    // reused, so an entry left behind by a closed device cannot be taken for a later one.
    std::map<std::uint32_t, std::int64_t> returnedAtMs;

    // Lines are not in step: `phase` (0..3) picks every fourth device.
    void returnSome(int phase)
    {
        // Handles start at 1, so the first four devices, 1 to 4, answer to phases 1, 2, 3 and 0. A
        // device with nothing queued is passed over and loses that turn.
        for (auto& [handle, d] : m_devices) {
            if (d.queue.empty() || int(handle % kLines) != phase)
                continue;
            WaveHeader* h = d.queue.front();
            // Taken off the queue before the callback runs, so the callback may queue the same
            // header again without it being lost or returned twice.
            d.queue.erase(d.queue.begin());
            // 10000 samples of 2 bytes fill the 20000-byte buffer, 1.25 s at 8000 samples/s. `d.t`
            // runs on from buffer to buffer, so the tone has no jump at the seams. The slow factor
            // swings between 0 and 2, which keeps the peak at 10000, well inside 16 bits.
            auto* s = reinterpret_cast<std::int16_t*>(h->data);
            for (int i = 0; i < 10000; ++i, ++d.t)
                s[i] = static_cast<std::int16_t>(5000 * std::sin(d.t * 0.3) *
                                                 (1 + std::sin(d.t * 0.001)));
            h->bytesRecorded = 20000;
            returnedAtMs[handle] = m_clock.nowMs();
            d.callback(handle, wave::WIM_DATA, h);
        }
    }

    std::int32_t waveInOpen(std::uint32_t& handle, std::int32_t, const WaveFormat&,
                            WaveCallbackFn cb) override
    {
        handle = m_next++;
        m_devices[handle].callback = std::move(cb);
        return 0;
    }
    std::int32_t waveInPrepareHeader(std::uint32_t, WaveHeader*) override { return 0; }
    std::int32_t waveInAddBuffer(std::uint32_t h, WaveHeader* hdr) override
    {
        // A header that waveInReset hands back unfilled therefore reports 0 bytes, which is how a
        // receiver tells it from a full one.
        hdr->bytesRecorded = 0;
        m_devices[h].queue.push_back(hdr);
        return 0;
    }
    std::int32_t waveInStart(std::uint32_t) override { return 0; }
    std::int32_t waveInReset(std::uint32_t h) override
    {
        // The callbacks run inside this call, while the queue is being walked. They must not add a
        // buffer to this device, since growing the vector would invalidate the loop. A device with
        // an empty queue gets no callback at all.
        auto& d = m_devices[h];
        for (WaveHeader* hdr : d.queue)
            d.callback(h, wave::WIM_DATA, hdr);
        d.queue.clear();
        return 0;
    }
    std::int32_t waveInUnprepareHeader(std::uint32_t, WaveHeader*) override { return 0; }
    std::int32_t waveInClose(std::uint32_t h) override
    {
        // Copied out first because erasing the device destroys the stored callback, which still
        // has to be told of the close.
        auto cb = m_devices[h].callback;
        m_devices.erase(h);
        cb(h, wave::WIM_CLOSE, nullptr);
        return 0;
    }

private:
    struct Device {
        WaveCallbackFn callback;
        std::vector<WaveHeader*> queue;
        // Samples produced so far on this device, across all its buffers.
        std::int64_t t = 0;
    };
    Clock& m_clock;
    std::map<std::uint32_t, Device> m_devices;
    std::uint32_t m_next = 1;
};

// The encoder streams, timing how long after its return each buffer is taken.
class TimedConversion final : public CaptureConversion {
public:
    TimedConversion(Clock& clock, RealTimeWaveIn& audio, Core& core)
        : m_clock(clock), m_audio(audio), m_core(core)
    {
    }
    double worstHandOverMs = 0;
    int buffers = 0;

    void OpenTrueSpeechStream(int line) override { m_inner.OpenTrueSpeechStream(line); }
    std::int32_t ConvertCaptureBuffer(int line, const char* pcm, std::uint32_t bytes,
                                      std::vector<std::uint8_t>& out) override
    {
        // Matched through the line's current wave handle. Only full buffers count: the empty ones
        // from waveInReset were not returned by the real-time source and have no fresh stamp. The
        // time is taken before the inner conversion, so the encoder's work on this buffer is not
        // part of its own delay.
        const auto it = m_audio.returnedAtMs.find(m_core.lineTable.line[line].hWaveIn);
        if (it != m_audio.returnedAtMs.end() && bytes == 20000) {
            worstHandOverMs = std::max(worstHandOverMs, double(m_clock.nowMs() - it->second));
            ++buffers;
        }
        return m_inner.ConvertCaptureBuffer(line, pcm, bytes, out);
    }
    void CloseTrueSpeechStream(int line) override { m_inner.CloseTrueSpeechStream(line); }

private:
    Clock& m_clock;
    RealTimeWaveIn& m_audio;
    Core& m_core;
    TrueSpeechCaptureConversion m_inner;
};

void BM_FourLinesRecording(benchmark::State& state)
{
    ProcessApplication();
    truespeechconversion::FindTrueSpeechDriver();
    QTemporaryDir dir;
    QtClock clock;
    const QString data = dir.path() + "/data";
    QDir().mkpath(data + "/LogFiles");
    QDir().mkpath(data + "/waveFiles");
    QDir().mkpath(data + "/tmp");
    SettingsStore settings(dir.path() + "/Parlowin.ini", data + "/settings.txt");
    StatusJournal journal(clock, data);
    if (!journal.OpenDailyLog())
        state.SkipWithError("the journal cannot be opened");
    Core core(clock, settings, journal, data);
    core.lineTable.saveFolder = data + "/waveFiles/";
    core.lineTable.tempFolder = data + "/tmp/";
    core.lineTable.maxRecordSeconds = 195;
    RealTimeWaveIn audio(clock);
    core.audio = &audio;
    auto conversion = std::make_unique<TimedConversion>(clock, audio, core);
    // Ownership moves into InstallRecording on the next line. This plain pointer is kept to read
    // the figures at the end, so it is good only while the conversion lives.
    TimedConversion* timed = conversion.get();
    auto pipeline = InstallRecording(core, std::move(conversion));

    const int seconds = static_cast<int>(state.range(0));
    double cpu = 0, wall = 0;
    double worstPickupLateMs = 0, sumPickupLateMs = 0;
    int pickupTicks = 0;
    for (auto _ : state) {
        for (int n = 0; n < kLines; ++n) {
            core.hooks.StartRecording(n, QStringLiteral("M"), QString::number(n));
        }
        std::array<QTimer, kLines> source;
        for (int n = 0; n < kLines; ++n) {
            QObject::connect(&source[n], &QTimer::timeout, [&audio, n] { audio.returnSome(n); });
            source[n].setTimerType(Qt::PreciseTimer);
            // The starts are staggered by 0, 312, 625 and 937 ms, and each timer then waits a full
            // period, so the first buffers come back at 1250, 1562, 1875 and 2187 ms. The timer is
            // also the context object, so a pending start is dropped if the timer goes first.
            QTimer::singleShot(n * kBufferMs / kLines, &source[n],
                               [&source, n] { source[n].start(kBufferMs); });
        }
        // Pickup timers as a ringing line arms them: periodic, each tick checked
        // against the moment it was due.
        constexpr int kPickupMs = 410;
        std::array<std::unique_ptr<Timer>, kLines> pickup;
        std::array<std::int64_t, kLines> due{};
        for (int n = 0; n < kLines; ++n) {
            pickup[n] = clock.createTimer([&, n] {
                const std::int64_t now = clock.nowMs();
                // Lateness does not build up, because the next due time counts from now. A tick
                // due at 410 that runs at 413 adds 3 ms and makes the next one due at 823.
                worstPickupLateMs = std::max(worstPickupLateMs, double(now - due[n]));
                sumPickupLateMs += double(now - due[n]);
                ++pickupTicks;
                // Re-armed at each tick, as each ring re-arms the line's timer.
                due[n] = now + kPickupMs;
                pickup[n]->start(kPickupMs);
            });
            // The first ticks fall at 410, 447, 484 and 521 ms, so the four timers do not start
            // out firing together.
            due[n] = clock.nowMs() + kPickupMs + 37 * n;
            pickup[n]->start(kPickupMs + 37 * n);
        }
        // Taken after the recordings have started, so opening them is not measured. The 2.5 s of
        // closing work below is inside both the processor time and the wall time.
        const double cpu0 = CpuSeconds();
        const auto wall0 = clock.nowMs();
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        // The sources stop before the resets so that no further full buffer arrives, and the
        // pickup timers stop so that closing the recordings does not count as pickup lateness.
        for (auto& t : source)
            t.stop();
        for (auto& t : pickup)
            t->stop();
        for (int n = 0; n < kLines; ++n) {
            // Cleared before the reset, because the reset calls back at once and those callbacks
            // must already see the line as no longer recording.
            core.lineTable.line[n].recording = 0;
            audio.waveInReset(core.lineTable.line[n].hWaveIn);
        }
        QTimer::singleShot(2500, &loop, &QEventLoop::quit);
        loop.exec(); // last buffers, close, files written
        cpu += CpuSeconds() - cpu0;
        wall += double(clock.nowMs() - wall0) / 1000.0;
    }
    // For example, 0.9 s of processor time over 22.5 s of wall time gives 4 %. The zero case
    // covers a loop that did not run.
    state.counters["core_share_pct"] = wall > 0 ? 100.0 * cpu / wall : 0;
    state.counters["worst_handover_ms"] = timed->worstHandOverMs;
    state.counters["buffers"] = timed->buffers;
    state.counters["worst_pickup_late_ms"] = worstPickupLateMs;
    state.counters["mean_pickup_late_ms"] = pickupTicks ? sumPickupLateMs / pickupTicks : 0;
    state.counters["recordings"] =
        double(QDir(core.lineTable.saveFolder).entryList(QDir::Files).size());
}

} // namespace

// The argument is the recording time in seconds. One iteration is fixed because the event loop
// sets its length, and repeating it would only add waiting.
BENCHMARK(BM_FourLinesRecording)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);
