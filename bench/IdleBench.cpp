// What an idle line costs the machine: with no call at all, how often the
// program's threads wake (context switches of every thread of the process, as
// the kernel counts them) and how much processor time it takes, with one SIP
// account and with four registered at kamailio on 127.0.0.1, beside baresip
// registered the same way. A laptop's processor sleeps only while nothing wakes.
#include "tests/support/FreePort.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SipFarEnds.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

// A start (splash, first-run notes, registration) is over by then.
constexpr int kSettleMs = 10000;
constexpr int kWindowMs = 20000;

struct ProcessCounts {
    std::int64_t switches = 0; // voluntary and involuntary, every thread
    double cpuSeconds = 0;     // user and system
};

ProcessCounts CountsOf(qint64 pid)
{
    ProcessCounts counts;
    const QString proc = QStringLiteral("/proc/%1").arg(pid);
    for (const QString& task :
         QDir(proc + QStringLiteral("/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(proc + QStringLiteral("/task/") + task + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:") ||
                line.startsWith("nonvoluntary_ctxt_switches:"))
                counts.switches += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    QFile stat(proc + QStringLiteral("/stat"));
    if (stat.open(QIODevice::ReadOnly)) {
        // Fields after the command's closing parenthesis: utime is the 14th field
        // of the line, stime the 15th.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (f.size() > 12)
            counts.cpuSeconds =
                double(f[11].toLongLong() + f[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
    }
    return counts;
}

// Waits out the start, then counts over the window.
void Measure(benchmark::State& state, qint64 pid)
{
    QThread::msleep(kSettleMs);
    const ProcessCounts before = CountsOf(pid);
    QThread::msleep(kWindowMs);
    const ProcessCounts after = CountsOf(pid);
    const double seconds = kWindowMs / 1000.0;
    state.counters["wakeups_per_s"] = double(after.switches - before.switches) / seconds;
    state.counters["cpu_percent"] = 100.0 * (after.cpuSeconds - before.cpuSeconds) / seconds;
}

QByteArray Accounts(int lines, const Registrar& registrar)
{
    QByteArray ini;
    for (int k = 0; k < lines; ++k) {
        const QByteArray n = QByteArray::number(k);
        ini += "Account" + n + "=sip:alice@127.0.0.1\nRegistrar" + n + "=" +
               registrar.uri().toUtf8() + "\nPassword" + n + "=secret\n";
    }
    return ini;
}

// The registrar both measured programs register at, with `lines` accounts.
struct IdleRig {
    TempHome home;
    // A provider's registrations last minutes; the tests' registrar's 20 s would
    // make both programs register again every 18 s of the count.
    Registrar registrar{home.root() + QStringLiteral("/kamailio"), 0, 600};

    bool start(benchmark::State& state)
    {
        if (registrar.start())
            return true;
        state.SkipWithError("kamailio did not start");
        return false;
    }
};

void BM_IdleParlowin(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    for (auto _ : state) {
        IdleRig rig;
        if (!rig.start(state))
            return;
        TempHome& home = rig.home;
        ProgramRun run(home, QStringLiteral(PARLOWIN_EXE));
        run.writeSettings("[Config]\nLanguage=0\nLine=1\nLine0=1\nTime=195\nRings=2\nSaveFile=" +
                          home.data().toUtf8() + "/waveFiles/\n[Sip]\nListen=127.0.0.1:" +
                          QByteArray::number(FreeUdpPort()) + "\n" +
                          Accounts(lines, rig.registrar));
        if (!run.start({})) {
            state.SkipWithError("parlowin did not start");
            return;
        }
        Measure(state, run.processId());
        run.terminate();
        (void)run.waitForExit(10000);
    }
}

void BM_IdleBaresip(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    for (auto _ : state) {
        IdleRig rig;
        if (!rig.start(state))
            return;
        TempHome& home = rig.home;
        const QString folder = home.root() + QStringLiteral("/baresip");
        QDir().mkpath(folder);
        // The modules a line needs (G.711, files for its audio), no sound card.
        const QByteArray config = "poll_method epoll\nnet_interface 127.0.0.1\n"
                                  "sip_listen 127.0.0.1:" +
                                  QByteArray::number(FreeUdpPort()) +
                                  "\nmodule_path /usr/lib/baresip/modules\n"
                                  "module g711.so\nmodule aufile.so\nmodule_app account.so\n";
        QByteArray accounts;
        for (int k = 0; k < lines; ++k)
            accounts += "<sip:alice@127.0.0.1:" + QByteArray::number(rig.registrar.port()) +
                        ">;auth_pass=secret;regint=3600\n";
        for (const auto& [name, text] : {std::pair{QStringLiteral("/config"), config},
                                         std::pair{QStringLiteral("/accounts"), accounts}}) {
            QFile out(folder + name);
            if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size()) {
                state.SkipWithError("no baresip configuration");
                return;
            }
        }
        QProcess baresip;
        baresip.start(QStringLiteral("baresip"), {QStringLiteral("-f"), folder});
        if (!baresip.waitForStarted(5000)) {
            state.SkipWithError("baresip did not start");
            return;
        }
        Measure(state, baresip.processId());
        baresip.kill();
        baresip.waitForFinished(5000);
    }
}

} // namespace

BENCHMARK(BM_IdleParlowin)->Arg(1)->Arg(4)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleBaresip)->Arg(1)->Arg(4)->Iterations(1)->Unit(benchmark::kSecond);
