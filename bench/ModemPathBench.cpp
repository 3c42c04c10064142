// The serial path of the voice-modem lines against emulated modems in real
// time: bytes and CPU per second of call per line (answered call, the modem
// streaming the caller into a recording buffer chain), and the worst delay from
// the modem sending RING to the ring event reaching the program.
#include "base/QtClock.h"
#include "telephony/modem/ModemLines.h"
#include "telephony/modem/ModemProbe.h"
#include "tests/support/CpuSeconds.h"
#include "tests/support/EmulatedModem.h"
#include "tests/support/ProcessApplication.h"

#include <benchmark/benchmark.h>
#include <chrono>

using namespace tapi;

namespace {

// Whole milliseconds on the steady clock, which wall-clock adjustments do not move; the difference
// between two such stamps is exact to about 1 ms.
std::int64_t SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// One running set of modems and lines for an iteration. Members are destroyed in reverse order, so
// the lines go before the modems and the clock they were built on; keep that order when adding
// members.
struct Rig {
    QtClock clock;
    std::vector<std::unique_ptr<EmulatedModem>> modems;
    std::unique_ptr<ModemLines> lines;
    std::uint32_t app = 0;
    std::vector<std::uint32_t> calls;
    std::vector<std::int64_t> ringSeenMs;

    // Takes one argument list per modem and returns true once all the lines report ready within 10
    // s. The callback registered here captures this, so the Rig must not be moved or copied
    // afterwards.
    bool start(const std::vector<QStringList>& args)
    {
        std::vector<ModemInfo> infos;
        for (const QStringList& a : args) {
            modems.push_back(std::make_unique<EmulatedModem>(PARLOWIN_MODEM_EMU, a));
            if (!modems.back()->started())
                return false;
            infos.push_back(ProbeModem(modems.back()->port()));
        }
        lines = std::make_unique<ModemLines>(clock, infos);
        std::uint32_t count = 0;
        if (lines->lineInitialize(
                [this](std::uint32_t d, std::uint32_t m, std::uint32_t, std::uint32_t p1,
                       std::uint32_t, std::uint32_t) {
                    // The kind of device state is not checked here, because the loop below asks
                    // each line for LINEDEVSTATE_RINGING only.
                    if (m == LINE_LINEDEVSTATE)
                        ringSeenMs.push_back(SteadyMs());
                    // For a call state message the first parameter is the call's handle, which
                    // lineAnswer needs later.
                    if (m == LINE_CALLSTATE && p1 == LINECALLSTATE_OFFERING)
                        calls.push_back(d);
                },
                "bench", app, count) != 0)
            return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t h = 0;
            if (lines->lineOpen(app, i, h, 0x20000, i, 0x4, LINEMEDIAMODE_AUTOMATEDVOICE) != 0 ||
                lines->lineSetStatusMessages(h, LINEDEVSTATE_RINGING, 0) != 0)
                return false;
        }
        return SpinUntil(
            [&] {
                for (std::uint32_t i = 0; i < count; ++i)
                    if (!lines->isReady(int(i)))
                        return false;
                return true;
            },
            10000);
    }
};

// One answered call per line; the counters are per line and per second of call.
void BM_ModemCallSerialPath(benchmark::State& state)
{
    ProcessApplication();
    const int lineCount = static_cast<int>(state.range(0));
    const int seconds = static_cast<int>(state.range(1));
    for (auto _ : state) {
        Rig rig;
        std::vector<QStringList> args;
        // Even lines get the usr family and odd ones conexant, so the one-line run measures usr
        // alone and the four-line run two of each.
        for (int i = 0; i < lineCount; ++i)
            args.push_back({"--family", i % 2 ? "conexant" : "usr"});
        if (!rig.start(args)) {
            state.SkipWithError("the emulated modems did not come up");
            return;
        }
        for (auto& m : rig.modems)
            m->order("ring 10 1000");
        // Answering needs the handles the callback collects, so this waits up to 5 s for one
        // offered call per line.
        SpinUntil([&] { return int(rig.calls.size()) == lineCount; }, 5000);
        for (std::uint32_t c : rig.calls)
            (void)rig.lines->lineAnswer(c);
        // Recording buffers of the program's size, returned and queued again.
        struct Capture {
            std::uint32_t handle = 0;
            std::vector<char> memory[2];
            WaveHeader header[2];
            int next = 0;
            // Counts buffers handed back; the callback raises it and the measuring loop compares
            // it with its own count to notice a return.
            int returned = 0;
        };
        // Sized once and never grown: the callbacks hold references to the elements, and the
        // headers point into their memory, so a reallocation would leave both dangling.
        std::vector<Capture> captures(static_cast<std::size_t>(lineCount));
        for (int i = 0; i < lineCount; ++i) {
            Capture& c = captures[std::size_t(i)];
            (void)rig.lines->waveInOpen(c.handle, i, WaveFormat{},
                                        [&c](std::uint32_t, std::uint32_t msg, WaveHeader*) {
                                            if (msg == wave::WIM_DATA)
                                                ++c.returned;
                                        });
            // Both buffers are prepared up front but only the first is queued; the second takes
            // its turn when the first comes back.
            for (int b = 0; b < 2; ++b) {
                c.memory[b].resize(20000);
                c.header[b].data = c.memory[b].data();
                c.header[b].bufferLength = 20000;
                (void)rig.lines->waveInPrepareHeader(c.handle, &c.header[b]);
            }
            (void)rig.lines->waveInAddBuffer(c.handle, &c.header[0]);
            (void)rig.lines->waveInStart(c.handle);
        }
        // The condition is never true, so this simply lets 1.5 s pass. The traffic baseline is
        // read after it, which keeps the bytes of answering out of the figures.
        SpinUntil([] { return false; }, 1500); // answered and streaming
        std::vector<ModemLines::Traffic> before;
        for (int i = 0; i < lineCount; ++i)
            before.push_back(rig.lines->traffic(i));
        const double cpu0 = CpuSeconds();
        // Starts at 0 rather than at the present count, so a buffer returned during the 1.5 s wait
        // is noticed on the first pass and the chain goes on.
        std::vector<int> seen(static_cast<std::size_t>(lineCount), 0);
        SpinUntil(
            [&] {
                // Polls for the whole window, as it always returns false. When a line's first
                // buffer returns, returned is 1 against a seen of 0, next flips from 0 to 1 and
                // header 1 is queued; the following return flips it back to header 0.
                for (int i = 0; i < lineCount; ++i) {
                    Capture& c = captures[std::size_t(i)];
                    if (c.returned > seen[std::size_t(i)]) {
                        seen[std::size_t(i)] = c.returned;
                        c.next = 1 - c.next;
                        (void)rig.lines->waveInAddBuffer(c.handle, &c.header[c.next]);
                    }
                }
                return false;
            },
            seconds * 1000);
        const double cpu = CpuSeconds() - cpu0;
        std::int64_t in = 0, out = 0;
        for (int i = 0; i < lineCount; ++i) {
            in += rig.lines->traffic(i).bytesIn - before[std::size_t(i)].bytesIn;
            out += rig.lines->traffic(i).bytesOut - before[std::size_t(i)].bytesOut;
        }
        // Four lines over 10 s make 40 line-seconds, so 1.2 s of processor time would show as 30
        // ms per line and second.
        const double perLineSecond = double(lineCount) * seconds;
        state.counters["bytes_in_per_line_s"] = double(in) / perLineSecond;
        state.counters["bytes_out_per_line_s"] = double(out) / perLineSecond;
        state.counters["cpu_ms_per_line_s"] = cpu * 1000 / perLineSecond;
        // The benchmark runs on manual time, so the reported duration is the nominal window,
        // without the modem start and the waits.
        state.SetIterationTime(seconds);
    }
}

// Rings 600 ms apart on one line; the delay is the event's arrival in the
// program minus the moment the emulator wrote RING (both on the machine's
// monotonic clock).
void BM_ModemRingToOnRing(benchmark::State& state)
{
    ProcessApplication();
    const int rings = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Rig rig;
        if (!rig.start({{"--family", "usr"}})) {
            state.SkipWithError("the emulated modem did not come up");
            return;
        }
        EmulatedModem& modem = *rig.modems[0];
        // Remembers the log's length before ordering the rings, so that entries from the start-up
        // are not paired with them.
        const int from = int(modem.log().size());
        modem.order("ring " + QByteArray::number(rings) + " 600");
        // Allows the nominal ringing time plus 5 s: 17 s for 20 rings. It ends as soon as the last
        // ring has been seen.
        SpinUntil([&] { return int(rig.ringSeenMs.size()) >= rings; }, rings * 600 + 5000);
        const QStringList log = modem.log().mid(from).filter(QStringLiteral("ring "));
        double worst = 0, sum = 0;
        int n = 0;
        // Pairs the i-th logged ring with the i-th event and stops at the shorter list. A ring
        // missing at the end therefore lowers rings_seen instead of adding a false delay.
        for (int i = 0; i < rings && i < log.size() && i < int(rig.ringSeenMs.size()); ++i) {
            // The third space-separated field of the log entry is the sending time in
            // milliseconds.
            const std::int64_t sent = log[i].section(u' ', 2, 2).toLongLong();
            const double delay = double(rig.ringSeenMs[std::size_t(i)] - sent);
            worst = std::max(worst, delay);
            sum += delay;
            ++n;
        }
        state.counters["worst_ring_delay_ms"] = worst;
        state.counters["mean_ring_delay_ms"] = n ? sum / n : 0;
        state.counters["rings_seen"] = n;
        // A nominal second, since manual time needs some value; the results are in the counters.
        state.SetIterationTime(1);
    }
}

} // namespace

// The arguments are the number of lines and the seconds measured.
BENCHMARK(BM_ModemCallSerialPath)
    ->Args({1, 10})
    ->Args({4, 10})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModemRingToOnRing)->Arg(20)->Iterations(1)->UseManualTime();
