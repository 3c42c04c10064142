#pragma once

#include "telephony/sim/SimLines.h"
#include "tests/support/FakeClock.h"

#include <QStringList>
#include <array>
#include <functional>
#include <vector>

// Simulated lines on a fake clock, initialised, with every line event written to
// a trace as "<event>@<ms>": offering, ring<n>, callinfo, connected, disconnected,
// idle, dialing, proceeding, busy, digit:<key>, generate:done, generate:cancel.
struct SimHarness {
    explicit SimHarness(std::vector<SimDeviceConfig> devices = SimLines::DefaultDevices());

    // lineOpen with automated voice, then ring notifications; the line handle.
    std::uint32_t open(int device);
    QString traceText() const { return trace.join(u','); }

    FakeClock clock;
    SimLines lines;
    std::uint32_t hLineApp = 0;
    std::uint32_t deviceCount = 0;
    QStringList trace;
    int depth = 0;
    int deepest = 0;
    // The last event's raw parameters, for checks beyond the trace.
    std::uint32_t lastDevice = 0, lastParam1 = 0, lastParam2 = 0, lastParam3 = 0;
    // Runs after each event is traced, like the program's handler would.
    std::function<void(std::uint32_t hDevice, std::uint32_t msg, std::uint32_t p1,
                       std::uint32_t p3)>
        react;
    // What `react` schedules on the clock; cancelled with the harness.
    std::vector<OneShot> later;
};
