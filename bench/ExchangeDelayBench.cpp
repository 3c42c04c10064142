// The delay a bridged call of an exchange line adds between its two legs, and
// how soon the provider's INVITE reaches the house's phone. Both far ends are
// written by hand on 127.0.0.1 (tests/support/HandBridgeCall.h: a provider's
// caller and a phone of the house), so nothing but the program stands between
// them: each sends a frame every 20 ms, silence but for a loud frame every
// 500 ms, and the other end notes when that frame comes out of the program.
// What is measured is the whole of the program's part, its jitter buffers and
// 20 ms clocks included; a direct call on loopback adds nothing.
//   caller_to_phone_ms         mean delay of the caller's loud frames to the
//                              phone, one way, from 1 s to 6.2 s of the call
//                              (11 frames); goal under 60
//   caller_to_phone_worst_ms   the longest of them
//   caller_to_phone_after_stall_ms  the mean from 11 s on, after the caller's
//                              packets stopped for 100 ms and came all at once
//                              at 6.3 s: back to the figure before once the
//                              jitter buffer has let go of what that left in it
//   phone_to_caller_ms, phone_to_caller_worst_ms   the other way, 1 s to 14 s
//   invite_to_phone_invite_ms  the provider's INVITE sent to the phone's INVITE
//                              received (screening, the journal, the fork); goal
//                              under 20
// The far ends start sending at the answer, as the program's 20 ms clock of
// the call starts, so their packets arrive just after its ticks and wait
// nearly a whole tick: the least favourable phase. At another phase a frame
// comes out up to 20 ms sooner.
#include "tests/support/ExchangeSettings.h"
#include "tests/support/FreePort.h"
#include "tests/support/HandBridgeCall.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempHome.h"

#include <benchmark/benchmark.h>

namespace {

// The caller's packets stop for 100 ms at 6.2 s and then come all at once, as
// a network's spell of jitter would bring them; its later loud frames, from
// 11 s on, tell whether the delay came back (the jitter buffer lets go of
// what it held unused through a whole window of 2 s: by 10 s here).
constexpr int kStallFrame = 310;
constexpr int kAfterStallFrame = 550;
constexpr int kCallFrames = 50 * 14;

void BM_ExchangeBridgeDelay(benchmark::State& state)
{
    TestApplication app;
    for (auto _ : state) {
        TempHome home;
        const std::uint16_t listen = FreeUdpPort();
        ProgramRun run(home, QStringLiteral(PARLOWIN_EXE));
        run.writeSettings(ExchangeSettings(home, listen, 9, "sip:alice@127.0.0.1", 1));
        if (!run.start({})) {
            state.SkipWithError("parlowin did not start");
            return;
        }
        if (!run.waitFor([&] { return run.journal().join(u'\n').contains("is ready"); }, 20000)) {
            state.SkipWithError("the line did not open");
            return;
        }
        HandBridgeCall call;
        const QString failed = call.connect(listen, "201", "pw-201");
        if (!failed.isEmpty()) {
            state.SkipWithError(failed.toUtf8().constData());
            return;
        }
        HandBridgeCall::Plan plan;
        plan.frames = kCallFrames;
        plan.stallAt = kStallFrame;
        plan.stallFrames = 5;
        call.talk(plan);
        call.hangUp();
        const std::vector<double> before = call.toPhone().between(0, kStallFrame);
        const std::vector<double> after = call.toPhone().between(kAfterStallFrame, kCallFrames);
        const std::vector<double> back = call.toCaller().between(0, kCallFrames);
        if (before.size() < 10 || after.size() < 5 || back.size() < 25) {
            state.SkipWithError("loud frames were lost in the bridge");
            return;
        }
        state.counters["invite_to_phone_invite_ms"] = call.inviteToPhoneMs();
        state.counters["caller_to_phone_ms"] = HandBridgeCall::Mean(before);
        state.counters["caller_to_phone_worst_ms"] = HandBridgeCall::Worst(before);
        state.counters["caller_to_phone_after_stall_ms"] = HandBridgeCall::Mean(after);
        state.counters["phone_to_caller_ms"] = HandBridgeCall::Mean(back);
        state.counters["phone_to_caller_worst_ms"] = HandBridgeCall::Worst(back);
        run.terminate();
        (void)run.waitForExit(10000);
    }
}

} // namespace

BENCHMARK(BM_ExchangeBridgeDelay)->Iterations(1)->Unit(benchmark::kSecond);
