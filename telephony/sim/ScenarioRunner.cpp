#include "telephony/sim/ScenarioRunner.h"

#include "base/Clock.h"
#include "base/Core.h"

#include <QtGlobal>
#include <algorithm>

ScenarioRunner::ScenarioRunner(Clock& clock, SimLines& lines, Scenario scenario)
    : m_clock(clock), m_lines(lines), m_events(std::move(scenario.events))
{
    std::stable_sort(
        m_events.begin(), m_events.end(),
        [](const ScenarioEvent& a, const ScenarioEvent& b) { return a.atMs < b.atMs; });
}

ScenarioRunner::~ScenarioRunner() = default;

void ScenarioRunner::start(Core& core)
{
    if (m_started)
        return;
    m_started = true;
    m_core = &core;
    m_startMs = m_clock.nowMs();
    scheduleNext();
}

void ScenarioRunner::scheduleNext()
{
    if (m_next >= m_events.size())
        return;
    const std::int64_t due = m_startMs + m_events[m_next].atMs;
    const auto delay = static_cast<int>(std::max<std::int64_t>(due - m_clock.nowMs(), 0));
    m_wake = m_clock.singleShot(delay, [this] { runDue(); });
}

void ScenarioRunner::runDue()
{
    const std::int64_t now = m_clock.nowMs();
    while (m_next < m_events.size() && m_startMs + m_events[m_next].atMs <= now) {
        const ScenarioEvent& e = m_events[m_next++];
        // Read at the moment of quitting, so a hook installed after start counts;
        // a copy, since the exit may uninstall the hook while it runs.
        if (e.kind == ScenarioEvent::Kind::Quit && m_core && m_core->hooks.PressExit) {
            const std::function<void()> pressExit = m_core->hooks.PressExit.function();
            // Quitting may end the program and this runner with it, so the events
            // after it, even those of the same moment, wait on the runner's timer.
            scheduleNext();
            pressExit();
            return;
        }
        if (!run(e))
            warn(e);
    }
    scheduleNext();
}

bool ScenarioRunner::run(const ScenarioEvent& e)
{
    // Dialling and dropping are presses in the dial-out window, not line events.
    if (e.kind == ScenarioEvent::Kind::Dial)
        return Dial(e.line, e.number);
    if (e.kind == ScenarioEvent::Kind::Drop)
        return Drop(e.line);
    return RunScenarioEvent(m_lines, e);
}

bool RunScenarioEvent(SimLines& lines, const ScenarioEvent& e)
{
    using Kind = ScenarioEvent::Kind;
    bool ok = true;
    switch (e.kind) {
    case Kind::Ring:
        ok = lines.ring(e.line, e.count, e.intervalMs);
        break;
    case Kind::CallerId:
        ok = lines.callerId(e.line, e.number, e.name, e.flags);
        break;
    case Kind::Pickup:
        ok = lines.pickup(e.line);
        break;
    case Kind::Audio:
        ok = lines.farEndAudio(e.line, e.audio);
        break;
    case Kind::Keys:
        ok = lines.keys(e.line, e.digits, e.gapMs);
        break;
    case Kind::Hangup:
        ok = lines.hangup(e.line);
        break;
    case Kind::Answer:
        ok = lines.setNextOutgoing(e.line, {SimOutgoing::Kind::Answer, e.afterMs});
        break;
    case Kind::Busy:
        ok = lines.setNextOutgoing(e.line, {SimOutgoing::Kind::Busy, e.afterMs});
        break;
    case Kind::NoAnswer:
        ok = lines.setNextOutgoing(e.line, {SimOutgoing::Kind::Never, e.afterMs});
        break;
    case Kind::Dial:
    case Kind::Drop:
        ok = false; // the dial-out window's presses: ScenarioRunner::run
        break;
    case Kind::Quit:
        ok = false; // no line event: the runner presses Exit itself
        break;
    }
    return ok;
}

void ScenarioRunner::warn(const ScenarioEvent& e)
{
    const QString warning =
        QStringLiteral("scenario line %1: the line could not take the event at %2 ms")
            .arg(e.lineNumber)
            .arg(e.atMs);
    m_warnings.push_back(warning);
    qWarning("%s", qPrintable(warning));
}
