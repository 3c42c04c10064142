#pragma once

#include "base/Clock.h"
#include "base/Hook.h"
#include "telephony/sim/Scenario.h"

#include <QStringList>

struct Core;

// Plays one far-end event on the lines, as a scenario does; false when the line
// is in no state to take it. Quit, dial and drop are not line events and are
// refused.
// The line simulator window drives the lines through here too.
[[nodiscard]] bool RunScenarioEvent(SimLines& lines, const ScenarioEvent& e);

// Plays a scenario's timed events on the simulated lines. Events run at start
// moment + at_ms on the clock; events due at the same moment run in file order.
// An event the line cannot take (pickup without a call...) is skipped with a
// warning on standard error and kept in warnings().
class ScenarioRunner {
public:
    ScenarioRunner(Clock& clock, SimLines& lines, Scenario scenario);
    ~ScenarioRunner();
    ScenarioRunner(const ScenarioRunner&) = delete;
    ScenarioRunner& operator=(const ScenarioRunner&) = delete;

    // Takes now as the start moment (the main window has finished loading).
    // `quit` presses Exit through core.hooks.PressExit. Starting twice does nothing.
    void start(Core& core);
    bool started() const { return m_started; }
    bool finished() const { return m_started && m_next >= m_events.size(); }
    const QStringList& warnings() const { return m_warnings; }

    // Dial and Drop join it as they are declared.
    HookList hookList;
    // The person at the computer, for the `dial` and `drop` items: the dial-out
    // window's Dial with the line and number, and its Drop Call with the line.
    // False when the window did not take the press (refused, or nothing to drop).
    Hook<bool(int line, const QString& number)> Dial{hookList, "ScenarioDial"};
    Hook<bool(int line)> Drop{hookList, "ScenarioDrop"};

private:
    void scheduleNext();
    void runDue();
    [[nodiscard]] bool run(const ScenarioEvent& e);
    void warn(const ScenarioEvent& e);

    Clock& m_clock;
    SimLines& m_lines;
    std::vector<ScenarioEvent> m_events; // by time, file order kept for ties
    Core* m_core = nullptr;
    bool m_started = false;
    std::int64_t m_startMs = 0;
    std::size_t m_next = 0;
    QStringList m_warnings;
    OneShot m_wake; // at the moment of the next event
};
