// The owner's call on a simulated line, on the fake clock.
//
// Latency: the keypad entry "*" + PIN runs at the menu's pause (2.4 to 3.2 s of
// the program's time after the last key, by design); what the owner waits for
// beyond it is the real time the program takes, in the tick that runs the
// entry, to check the PIN (its slow hash) and hand the first prompt to the
// line. CPU: the processor time the whole session (the count, the message with
// its announcement, the menu, the goodbye) costs, per second of the call.

#include "audio/LinePlayer.h"
#include "base/SettingsStore.h"
#include "messages/RemoteAccess.h"
#include "tests/support/CalibratedSettings.h"
#include "tests/support/CpuSeconds.h"
#include "tests/support/DemoFiles.h"
#include "tests/support/ProcessApplication.h"
#include "tests/support/ProgramFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

void BM_RemoteSession(benchmark::State& state)
{
    ProcessApplication();
    double worstFirstPromptMs = 0;
    double sumFirstPromptMs = 0;
    double cpuShare = 0;
    for (auto _ : state) {
        ProgramFixture f;
        f.writeCalibratedSettings();
        {
            SettingsStore settings(f.home.settingsFile(), f.home.data() + "/settings.txt");
            if (!StoreRemotePin(settings, "246813")) {
                state.SkipWithError("the PIN was not stored");
                return;
            }
        }
        QFile::copy(DemoFile("Greeting.wav"), f.home.data() + "/Greeting.wav");
        // A message, then the owner: logs in during the greeting, hears it all
        // and is left at the menu until the goodbye.
        const QString script = f.writeScenario("owner.scn", "1000 0 ring count=10 interval=2000\n"
                                                            "15000 0 audio file=message.wav\n"
                                                            "25000 0 hangup\n"
                                                            "40000 0 ring count=10 interval=2000\n"
                                                            "47000 0 keys digits=*246813\n"
                                                            "150000 quit\n");
        if (!f.start(script)) {
            state.SkipWithError("the program did not start");
            return;
        }
        LinePlayer& player = f.program->recording->player;
        while (f.clock.nowMs() < 47500)
            f.clock.advance(10);
        // The entry runs within the next 3.2 s; the step that starts the play
        // holds all of the work.
        double stepMs = 0;
        while (!player.isPlaying(0) && f.clock.nowMs() < 52000) {
            QElapsedTimer step;
            step.start();
            f.clock.advance(1);
            stepMs = double(step.nsecsElapsed()) / 1e6;
        }
        if (!player.isPlaying(0)) {
            state.SkipWithError("the owner did not get in");
            return;
        }
        worstFirstPromptMs = std::max(worstFirstPromptMs, stepMs);
        sumFirstPromptMs += stepMs;
        const qint64 loginMs = f.clock.nowMs();
        const double cpuBefore = CpuSeconds();
        while (f.program->core.lineTable.line[0].hCall != 0 && f.clock.nowMs() < 140000)
            f.clock.advance(20);
        const double cpu = CpuSeconds() - cpuBefore;
        cpuShare += cpu / (double(f.clock.nowMs() - loginMs) / 1000.0);
    }
    const double n = double(state.iterations());
    state.counters["first_prompt_mean_ms"] = sumFirstPromptMs / n;
    state.counters["first_prompt_max_ms"] = worstFirstPromptMs;
    state.counters["session_cpu_percent"] = 100.0 * cpuShare / n;
}
BENCHMARK(BM_RemoteSession)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
