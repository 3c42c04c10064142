// What a bridged call of an exchange line costs: the program between a caller
// and a phone of the house (two legs, audio both ways, the recording), both
// baresip on 127.0.0.1, against the caller's baresip in the same call, one
// answered call of its own; and the time from the caller's dial to the
// journal's pickup (the INVITE, screening, the phone's INVITE and its answer
// at once).
//   parlowin_cpu_ms_per_s  the program's processor time (all its threads, as
//                          the scheduler counts it) per second of the bridged
//                          call, over 15 s
//   baresip_cpu_ms_per_s   the caller's baresip, one answered call, the same 15 s
//   ratio                  the two divided: the goal is at most 2
//   dial_to_pickup_ms      the caller's dial to the journal's "picked up by a
//                          phone" (the program's journal is read every 20 ms)
// Both programs share the machine with whatever else runs: compare the ratio
// of one run, and run it twice to see its noise.
#include "tests/support/ExchangeSettings.h"
#include "tests/support/FreePort.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SipFarEnds.h"
#include "tests/support/SpinUntil.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestWave.h"
#include "tests/support/ToneShare.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

constexpr int kWindowMs = 15000;

// The processor time of every thread of `pid` so far, to the nanosecond (the
// clock ticks of /proc/<pid>/stat would make 0.7 ms a second of 15 s).
double CpuSeconds(qint64 pid)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    double seconds = 0;
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks + u'/' + task + QStringLiteral("/schedstat"));
        if (stat.open(QIODevice::ReadOnly))
            seconds += double(stat.readAll().split(' ').value(0).toLongLong()) / 1e9;
    }
    return seconds;
}

void BM_ExchangeBridgedCall(benchmark::State& state)
{
    // The phones' output is read through the event loop.
    TestApplication app;
    for (auto _ : state) {
        TempHome home;
        const std::uint16_t listen = FreeUdpPort();
        ProgramRun run(home, QStringLiteral(PARLOWIN_EXE));
        run.writeSettings(ExchangeSettings(home, listen, 9, "sip:alice@127.0.0.1", 1));
        const QString speech = home.root() + QStringLiteral("/speech.wav");
        WriteTestWave(speech, 8000, 1, SineTone(60000, 600));
        if (!run.start({})) {
            state.SkipWithError("parlowin did not start");
            return;
        }
        // The phone registers once the program listens.
        if (!run.waitFor([&] { return run.journal().join(u'\n').contains("is ready"); }, 20000)) {
            state.SkipWithError("the line did not open");
            return;
        }
        BaresipPhone phone(home.root() + QStringLiteral("/phone"), speech, QStringLiteral("201"),
                           {listen, QStringLiteral("pw-201"), false});
        BaresipPhone caller(home.root() + QStringLiteral("/caller"), speech,
                            QStringLiteral("5551234"));
        if (!phone.start() || !caller.start()) {
            state.SkipWithError("baresip did not start");
            return;
        }
        if (!SpinUntil([&] { return phone.output().contains("200 OK"); }, 10000)) {
            state.SkipWithError(("the phone did not register: " + phone.output()).constData());
            return;
        }
        QElapsedTimer sinceDial;
        caller.dial(QStringLiteral("sip:alice@127.0.0.1:%1").arg(listen));
        sinceDial.start();
        if (!run.waitFor([&] { return run.journal().join(u'\n').contains("picked up by a phone"); },
                         20000)) {
            state.SkipWithError("the phone did not pick up");
            return;
        }
        state.counters["dial_to_pickup_ms"] = double(sinceDial.elapsed());
        QThread::msleep(2000);
        const double programBefore = CpuSeconds(run.processId());
        const double callerBefore = CpuSeconds(caller.processId());
        QThread::msleep(kWindowMs);
        const double seconds = kWindowMs / 1000.0;
        const double program = (CpuSeconds(run.processId()) - programBefore) / seconds;
        const double single = (CpuSeconds(caller.processId()) - callerBefore) / seconds;
        state.counters["parlowin_cpu_ms_per_s"] = 1000 * program;
        state.counters["baresip_cpu_ms_per_s"] = 1000 * single;
        state.counters["ratio"] = single > 0 ? program / single : 0;
        caller.type("b");
        run.terminate();
        (void)run.waitForExit(10000);
    }
}

} // namespace

BENCHMARK(BM_ExchangeBridgedCall)->Iterations(1)->Unit(benchmark::kSecond);
