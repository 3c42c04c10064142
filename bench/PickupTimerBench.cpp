// How late the pickup timer fires on the real clock while four lines ring at once.
//
// The decision "the ringing stopped, someone answered on an extension" has only
// the 100 ms (150 ms after ring 6) added to each learnt gap as tolerance, so what
// matters is how far behind its deadline the `Timer1` tick runs on the Qt event
// loop when every line is busy. Each iteration offers a call on each of the four
// lines, rings them with a shortened cadence from an in-process event source (Qt
// timers, delivered through `LineCallback` like a telephony backend would), stops
// ringing after a random ring, and measures from the moment the pickup was due
// (last ring + learnt interval) to the moment lineAnswer reached the service.

#include "base/Core.h"
#include "base/QtClock.h"
#include "base/SettingsStore.h"
#include "base/StatusJournal.h"
#include "calls/CallStates.h"
#include "calls/LineSetup.h"
#include "calls/RingCadence.h"
#include "tests/support/ProcessApplication.h"
#include "tests/support/RefusingTelephony.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <random>

namespace {

constexpr int kGapMs = 300;    // ring to ring; real lines ring about 4000 ms apart
constexpr int kMarginMs = 100; // what the calibration adds to the measured gap
constexpr int kLines = 4;

// Just the events a ringing line produces and the one operation that ends them.
class RingSource final : public RefusingTelephony {
public:
    explicit RingSource(const QElapsedTimer& wall) : m_wall(wall) {}

    std::array<qint64, kLines> answeredNs{};
    LineCallbackFn callback;

    std::int32_t lineInitialize(LineCallbackFn cb, const QString&, std::uint32_t& app,
                                std::uint32_t& count) override
    {
        callback = std::move(cb);
        app = 1;
        count = kLines;
        return 0;
    }
    std::int32_t lineNegotiateAPIVersion(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                         std::uint32_t& v) override
    {
        v = 0x20000;
        return 0;
    }
    std::int32_t lineOpen(std::uint32_t, std::uint32_t device, std::uint32_t& hLine, std::uint32_t,
                          std::uint32_t, std::uint32_t, std::uint32_t) override
    {
        hLine = 0x100 + device;
        return 0;
    }
    std::int32_t lineSetStatusMessages(std::uint32_t, std::uint32_t, std::uint32_t) override
    {
        return 0;
    }
    std::int32_t lineGetCallInfo(std::uint32_t hCall, LineCallInfo& info) override
    {
        info.hLine = 0x100 + (hCall % 10);
        return 0;
    }
    std::int32_t lineAnswer(std::uint32_t hCall) override
    {
        const auto n = hCall % 10;
        if (n < kLines && answeredNs[n] == 0)
            answeredNs[n] = m_wall.nsecsElapsed();
        return 0;
    }
    std::int32_t lineDeallocateCall(std::uint32_t) override { return 0; }

private:
    const QElapsedTimer& m_wall;
};

void BM_PickupTimerLateness(benchmark::State& state)
{
    ProcessApplication();
    QTemporaryDir dir;
    QtClock clock;
    SettingsStore settings(dir.path() + "/Parlowin.ini", dir.path() + "/settings.txt");
    StatusJournal journal(clock, dir.path());
    Core core(clock, settings, journal, dir.path());
    QElapsedTimer wall;
    wall.start();
    RingSource source(wall);
    core.telephony = &source;
    core.setup.txtRings = QStringLiteral("0"); // never by count: every call is a pickup
    core.setup.loaded = true;
    RingCadence rings(core);
    CallStates calls(core, rings);
    for (int n = 0; n < kLines; ++n) {
        settings.WriteSetting("Config", "Line" + QString::number(n), "1");
        core.lineTable.line[static_cast<std::size_t>(n)].ringInterval.fill(kGapMs + kMarginMs);
    }
    if (InitTapi(core, [&calls](std::uint32_t d, std::uint32_t m, std::uint32_t i, std::uint32_t p1,
                                std::uint32_t p2, std::uint32_t p3) {
            calls.LineCallback(d, m, i, p1, p2, p3);
        }) != 0) {
        state.SkipWithError("the ring source refused lineInitialize");
        return;
    }
    OpenLines(core);

    std::mt19937 random(20010906);
    std::vector<double> lateMs;
    std::uint32_t callSerial = 0;
    for (auto _ : state) {
        source.answeredNs.fill(0);
        std::array<qint64, kLines> dueNs{};
        std::array<int, kLines> lastRing{};
        std::array<std::uint32_t, kLines> hCalls{};
        for (int n = 0; n < kLines; ++n)
            lastRing[static_cast<std::size_t>(n)] = 1 + static_cast<int>(random() % 6);
        QEventLoop loop;
        // Lines start a few ms apart so their ticks interleave as on a real exchange.
        for (int n = 0; n < kLines; ++n) {
            const std::uint32_t hCall = (++callSerial) * 10 + static_cast<std::uint32_t>(n);
            hCalls[static_cast<std::size_t>(n)] = hCall;
            const int offsetMs = n * 7;
            QTimer::singleShot(offsetMs, Qt::PreciseTimer, &loop, [&, hCall] {
                source.callback(hCall, tapi::LINE_CALLSTATE, 0, tapi::LINECALLSTATE_OFFERING, 0, 0);
            });
            for (int r = 1; r <= lastRing[static_cast<std::size_t>(n)]; ++r) {
                QTimer::singleShot(
                    offsetMs + (r - 1) * kGapMs + 1, Qt::PreciseTimer, &loop, [&, n, r] {
                        const auto i = static_cast<std::size_t>(n);
                        if (r == lastRing[i])
                            dueNs[i] = wall.nsecsElapsed() + qint64(kGapMs + kMarginMs) * 1'000'000;
                        source.callback(0x100 + static_cast<std::uint32_t>(n),
                                        tapi::LINE_LINEDEVSTATE, 0, tapi::LINEDEVSTATE_RINGING, 0,
                                        static_cast<std::uint32_t>(r));
                    });
            }
        }
        QTimer poll;
        poll.setTimerType(Qt::PreciseTimer);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (std::all_of(source.answeredNs.begin(), source.answeredNs.end(),
                            [](qint64 t) { return t != 0; }))
                loop.quit();
        });
        poll.start(5);
        QTimer::singleShot(10 * kGapMs, &loop, &QEventLoop::quit); // safety net
        loop.exec();
        for (int n = 0; n < kLines; ++n) {
            const auto i = static_cast<std::size_t>(n);
            if (source.answeredNs[i] == 0 || dueNs[i] == 0) {
                state.SkipWithError("a pickup was not detected");
                return;
            }
            lateMs.push_back(double(source.answeredNs[i] - dueNs[i]) / 1e6);
        }
        for (const std::uint32_t hCall : hCalls) // the calls end; the lines ring again next round
            source.callback(hCall, tapi::LINE_CALLSTATE, 0, tapi::LINECALLSTATE_IDLE, 0, 0);
    }
    double sum = 0;
    double worst = -1e9;
    for (double v : lateMs) {
        sum += v;
        worst = std::max(worst, v);
    }
    state.counters["pickups"] = double(lateMs.size());
    state.counters["mean_late_ms"] = lateMs.empty() ? 0 : sum / double(lateMs.size());
    state.counters["max_late_ms"] = lateMs.empty() ? 0 : worst;
    if (!lateMs.empty()) {
        std::sort(lateMs.begin(), lateMs.end());
        state.counters["p95_late_ms"] = lateMs[lateMs.size() * 95 / 100];
    }
    state.counters["tolerance_ms"] = kMarginMs;
}

} // namespace

BENCHMARK(BM_PickupTimerLateness)->Iterations(20)->Unit(benchmark::kMillisecond);
