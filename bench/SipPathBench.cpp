// The SIP lines in real time on 127.0.0.1: processor time per line and second of
// an answered call with RTP both ways, and the delay from an INVITE leaving the
// far end to the ring reaching the program.
#include "base/QtClock.h"
#include "telephony/sip/SipLibre.h"
#include "telephony/sip/SipLines.h"
#include "tests/support/CpuSeconds.h"
#include "tests/support/ProcessApplication.h"
#include "tests/support/RawSip.h"
#include "tests/support/SpinUntil.h"

#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <thread>

using namespace tapi;

namespace {

// Counts the calling thread alone, so the sending thread has to call it itself to learn its own
// share.
double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A steady clock, so setting the system time cannot bend a delay. Its starting point is arbitrary:
// only differences between two readings mean anything.
std::int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The simulated exchange side of both benchmarks. The clock is declared before the lines, so it is
// destroyed after them. The message callback captures `this`, so a started Rig must stay where it
// is and not be copied or moved.
struct Rig {
    QtClock clock;
    std::unique_ptr<SipLines> lines;
    // Call handles in the order the offers arrived, which need not be the order of the lines.
    std::vector<std::uint32_t> offered;
    std::vector<std::int64_t> ringSeenMs;
    std::vector<std::uint32_t> hLines;

    bool start(int lineCount)
    {
        QByteArray ini = "[Sip]\nListen=127.0.0.1:0\n";
        for (int i = 0; i < lineCount; ++i)
            ini += "Account" + QByteArray::number(i) + "=sip:10" + QByteArray::number(i) +
                   "@127.0.0.1\n";
        lines = std::make_unique<SipLines>(clock, SipConfigFromSettings(ParseSettingsFile(ini)));
        if (!lines->start())
            return false;
        std::uint32_t app = 0, count = 0;
        if (lines->lineInitialize(
                [this](std::uint32_t d, std::uint32_t m, std::uint32_t, std::uint32_t p1,
                       std::uint32_t, std::uint32_t) {
                    if (m == LINE_CALLSTATE && p1 == LINECALLSTATE_OFFERING)
                        offered.push_back(d);
                    // Stamped in the callback itself, so the waiting loop's polling interval does
                    // not add to the measured delay.
                    if (m == LINE_LINEDEVSTATE && p1 == LINEDEVSTATE_RINGING)
                        ringSeenMs.push_back(SteadyMs());
                },
                "bench", app, count) != 0)
            return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t h = 0;
            // Ring messages have to be asked for in TAPI. Without the lineSetStatusMessages call a
            // line would report the call but no ringing, and ringSeenMs would stay empty.
            if (lines->lineOpen(app, i, h, 0x30000, i, LINECALLPRIVILEGE_MONITOR_OWNER,
                                LINEMEDIAMODE_AUTOMATEDVOICE) != 0 ||
                lines->lineSetStatusMessages(h, LINEDEVSTATE_RINGING, 0) != 0)
                return false;
            hLines.push_back(h);
        }
        return true;
    }
};

// `callId` also makes the branch and the From tag, so it must differ from call to call. With "b0"
// the tag is "fb0", which the ACK has to repeat. {lport} and {len} are left unfilled in the
// returned text. Payload type 0 offers mu-law only.
QByteArray Invite(int line, const QByteArray& callId, int rtpPort)
{
    return "INVITE sip:10" + QByteArray::number(line) +
           "@127.0.0.1 SIP/2.0\n"
           "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bK" +
           callId + "\nFrom: <sip:5551234@127.0.0.1>;tag=f" + callId + "\nTo: <sip:10" +
           QByteArray::number(line) + "@127.0.0.1>\nCall-ID: " + callId +
           "\nCSeq: 1 INVITE\nContact: <sip:far@127.0.0.1:{lport}>\nMax-Forwards: 70\n"
           "Content-Type: application/sdp\nContent-Length: {len}\n\n"
           "v=0\no=far 1 1 IN IP4 127.0.0.1\ns=-\nc=IN IP4 127.0.0.1\nt=0 0\n"
           "m=audio " +
           QByteArray::number(rtpPort) + " RTP/AVP 0\n";
}

// One answered call per line, the far ends sending 20 ms of mu-law each 20 ms
// and the line sending its own back; the counter is per line and per second.
void BM_SipCallMediaPath(benchmark::State& state)
{
    ProcessApplication();
    const int lineCount = static_cast<int>(state.range(0));
    const int seconds = static_cast<int>(state.range(1));
    for (auto _ : state) {
        Rig rig;
        if (!rig.start(lineCount)) {
            state.SkipWithError("the SIP lines did not start");
            return;
        }
        std::vector<std::unique_ptr<RawSip>> far;
        std::vector<std::uint16_t> rtpTo;
        for (int i = 0; i < lineCount; ++i) {
            far.push_back(std::make_unique<RawSip>());
            far.back()->send(rig.lines->boundPort(),
                             Invite(i, "b" + QByteArray::number(i), 40100 + 2 * i));
        }
        SpinUntil([&] { return int(rig.offered.size()) == lineCount; }, 5000);
        for (std::uint32_t c : rig.offered)
            (void)rig.lines->lineAnswer(c);
        for (int i = 0; i < lineCount; ++i) {
            // The ACK cannot be written before this answer is in: it needs the To header with the
            // line's own tag, and the media thread needs the RTP port from the SDP.
            const QByteArray ok = far[std::size_t(i)]->receiveMatching("200", 3000);
            // "m=audio " is 8 characters long. From "m=audio 16384 RTP/AVP 0" the six characters
            // after it are "16384 ", and the split at the space leaves the port.
            const int at = static_cast<int>(ok.indexOf("m=audio "));
            rtpTo.push_back(
                static_cast<std::uint16_t>(ok.mid(at + 8, 6).split(' ').front().toUInt()));
            // The From tag is "fb" plus the line number, as Invite() made it from "b" plus the
            // number. A different tag, Call-ID or CSeq number would not match the call, and the
            // 200 would be repeated.
            far[std::size_t(i)]->send(rig.lines->boundPort(),
                                      "ACK sip:10" + QByteArray::number(i) +
                                          "@127.0.0.1 SIP/2.0\nVia: SIP/2.0/UDP "
                                          "127.0.0.1:{lport};branch=z9hG4bKa\nFrom: "
                                          "<sip:5551234@127.0.0.1>;tag=fb" +
                                          QByteArray::number(i) + "\nTo: " + SipHeader(ok, "To") +
                                          "\nCall-ID: b" + QByteArray::number(i) +
                                          "\nCSeq: 1 ACK\nContent-Length: 0\n\n");
        }
        std::atomic<bool> sending{true};
        std::atomic<double> farCpu{0};
        // Works by reference on `far`, `rtpTo` and the two atomics, so it has to be joined before
        // they go out of scope. This thread leaves the far ends alone once the media thread runs.
        std::thread media([&] {
            std::uint16_t seq = 0;
            std::uint32_t ts = 0;
            // A 12-byte RTP header and 160 mu-law samples, 20 ms at 8000 samples/s. 0xff is
            // silence in mu-law. Bytes 8 to 11, the source identifier, keep that value too, so the
            // packets appear to come from one steady source.
            QByteArray packet(12 + 160, static_cast<char>(0xff));
            // RTP version 2 without padding, extension or extra sources. The zero in the next byte
            // is payload type 0, as offered in the SDP.
            packet[0] = static_cast<char>(0x80);
            packet[1] = 0;
            auto next = std::chrono::steady_clock::now();
            while (sending) {
                // RTP numbers are big-endian: sequence 258 goes out as bytes 1 and 2. The 16-bit
                // counter wraps to 0 after 65535, as RTP expects.
                packet[2] = static_cast<char>(seq >> 8);
                packet[3] = static_cast<char>(seq);
                for (int b = 0; b < 4; ++b)
                    packet[4 + b] = static_cast<char>(ts >> (24 - 8 * b));
                for (int i = 0; i < lineCount; ++i)
                    far[std::size_t(i)]->sendRaw(rtpTo[std::size_t(i)], packet);
                ++seq;
                ts += 160;
                // Published on each round because the main thread cannot read this thread's clock
                // with ThreadCpuSeconds(). The value it sees is about one packet old at worst.
                farCpu = ThreadCpuSeconds();
                // Sleeping until a fixed grid of times keeps the rate at 50 packets/s: time spent
                // sending shortens the sleep and does not stretch the interval.
                next += std::chrono::milliseconds(20);
                std::this_thread::sleep_until(next);
            }
        });
        // A condition that stays false waits the full second, so call setup is over before
        // measuring starts.
        SpinUntil([] { return false; }, 1000);
        // Measured in a plain event loop: SpinUntil's own polling would cost
        // more than the lines do.
        const double cpu0 = CpuSeconds(), far0 = farCpu;
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        // The far ends' sending thread is in this process too: its share is
        // taken out.
        const double cpu = CpuSeconds() - cpu0 - (farCpu - far0);
        // The flag must fall before the join, or the loop would not end.
        sending = false;
        media.join();
        // For example, 0.4 s of processor time for 4 lines over 10 s gives 10 ms per line and
        // second, or 1 % of a core each.
        state.counters["cpu_ms_per_line_s"] = cpu * 1000 / (double(lineCount) * seconds);
        // The nominal length, required by UseManualTime. The result to read is the counter.
        state.SetIterationTime(seconds);
    }
}

// INVITEs on one line, each cancelled after its first ring.
void BM_SipInviteToOnRing(benchmark::State& state)
{
    ProcessApplication();
    const int calls = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Rig rig;
        if (!rig.start(1)) {
            state.SkipWithError("the SIP line did not start");
            return;
        }
        RawSip far;
        double worst = 0, sum = 0;
        int n = 0;
        for (int i = 0; i < calls; ++i) {
            const QByteArray id = "r" + QByteArray::number(i);
            // Noted before sending, so a ring that arrives at once is still seen as new.
            const std::size_t before = rig.ringSeenMs.size();
            const std::int64_t sent = SteadyMs();
            far.send(rig.lines->boundPort(), Invite(0, id, 40200));
            // A call that does not ring within 3 s is left out of the mean and the worst;
            // rings_seen falling short of the argument shows it.
            if (!SpinUntil([&] { return rig.ringSeenMs.size() > before; }, 3000))
                continue;
            const double delay = double(rig.ringSeenMs.back() - sent);
            worst = std::max(worst, delay);
            sum += delay;
            ++n;
            const std::uint32_t hCall = rig.offered.back();
            (void)rig.lines->lineDrop(hCall);
            (void)rig.lines->lineDeallocateCall(hCall);
            // Lets the dropped call finish its exchange before the next INVITE reaches the same
            // line.
            SpinUntil([] { return false; }, 100);
        }
        state.counters["worst_invite_to_ring_ms"] = worst;
        state.counters["mean_invite_to_ring_ms"] = n ? sum / n : 0;
        state.counters["rings_seen"] = n;
        state.SetIterationTime(1);
    }
}

} // namespace

// Each pair is the number of lines and the seconds measured.
BENCHMARK(BM_SipCallMediaPath)
    ->Args({1, 10})
    ->Args({4, 10})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SipInviteToOnRing)->Arg(20)->Iterations(1)->UseManualTime();
