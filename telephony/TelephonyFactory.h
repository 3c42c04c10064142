#pragma once

#include "app/Result.h"

#include <QString>
#include <memory>

class AudioService;
class Clock;
class ScenarioRunner;
class SimLines;
class TelephonyService;

// The line backend the program runs on, with the call audio that comes with it.
struct TelephonyBackend {
    TelephonyBackend();
    ~TelephonyBackend();
    TelephonyBackend(TelephonyBackend&&) noexcept;
    TelephonyBackend& operator=(TelephonyBackend&&) noexcept;

    std::unique_ptr<SimLines> simLines;
    // Set for a scripted run; start it when the main window has finished loading.
    std::unique_ptr<ScenarioRunner> scenario;

    TelephonyService* telephony() const;
    AudioService* audio() const;
};

// The scenario named by PARLOWIN_SIM_SCRIPT, or empty.
QString SimScriptFromEnvironment();

// Picks the backend. With a scenario path: simulated lines with the scenario's
// devices and failure rules, and a runner for its events. Without one (no modem
// backend exists yet): simulated lines with the default devices (one voice line,
// "Simulated voice line 0"). A failure is one line for standard error naming the
// scenario file and line; `backend` is then untouched and the run must not start.
Result CreateTelephonyBackend(Clock& clock, const QString& scenarioPath, TelephonyBackend& backend);
