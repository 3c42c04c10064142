/*
 * Wraps a real clock so that timer ticks and one-shots are measured against their due moment
 * before the caller's work runs. createTimer puts a WatchedTimer around a real timer, and
 * singleShot wraps the work itself. Both add each delay to two tallies, one that can be cleared
 * between phases and one for the run.
 */
#include "tests/support/WatchedClock.h"

#include <algorithm>
#include <chrono>

namespace {

class WatchedTimer final : public Timer {
public:
    WatchedTimer(WatchedClock& clock, WatchedClock::Lateness& now, WatchedClock::Lateness& run,
                 std::function<void()> onTimeout)
        : m_clock(clock), m_now(now), m_run(run)
    {
        m_inner = clock.QtClockTimer([this, f = std::move(onTimeout)] {
            const double at = m_clock.nowPreciseMs();
            // A tick is due one interval after its period began: a period begun at 1000 ms with an
            // interval of 50 that ticks at 1053 is 3 ms late.
            const double late = at - (m_periodStart + m_interval);
            m_now.add(late);
            m_run.add(late);
            // The next period counts from the end of this tick, so a tick that
            // takes long is charged to the timers it holds up, not to itself.
            m_periodStart = at;
            // This copy on the stack outlives the timer, so the flag can still be read after f has
            // destroyed this object.
            const std::shared_ptr<bool> alive = m_alive;
            f();
            if (*alive)
                m_periodStart = m_clock.nowPreciseMs();
        });
    }
    void setInterval(int intervalMs) override
    {
        m_interval = intervalMs;
        // A new interval on a running timer is taken to restart its period; a stopped timer gets
        // its start in setEnabled.
        if (m_inner->isEnabled())
            m_periodStart = m_clock.nowPreciseMs();
        m_inner->setInterval(intervalMs);
    }
    int interval() const override { return m_inner->interval(); }
    void setEnabled(bool enabled) override
    {
        if (enabled)
            m_periodStart = m_clock.nowPreciseMs();
        m_inner->setEnabled(enabled);
    }
    bool isEnabled() const override { return m_inner->isEnabled(); }

private:
    WatchedClock& m_clock;
    WatchedClock::Lateness& m_now;
    WatchedClock::Lateness& m_run;
    std::unique_ptr<Timer> m_inner;
    double m_periodStart = 0;
    int m_interval = 0;
    // A tick may destroy its own timer.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

public:
    ~WatchedTimer() override { *m_alive = false; }
};

} // namespace

void WatchedClock::Lateness::add(double ms)
{
    // An early tick counts as on time, so it cannot offset a late one in sumMs.
    ms = std::max(ms, 0.0);
    worstMs = std::max(worstMs, ms);
    sumMs += ms;
    ++ticks;
}

double WatchedClock::nowPreciseMs() const
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

std::unique_ptr<Timer> WatchedClock::QtClockTimer(std::function<void()> onTimeout)
{
    return m_inner.createTimer(std::move(onTimeout));
}

std::unique_ptr<Timer> WatchedClock::createTimer(std::function<void()> onTimeout)
{
    // Creation order alone decides: timers 1 to 4 go to the pickup tallies, the fifth and later
    // ones to the others.
    const bool isPickup = timersCreated++ < 4;
    return std::make_unique<WatchedTimer>(*this, isPickup ? pickup : otherTimers,
                                          isPickup ? pickupRun : otherTimersRun,
                                          std::move(onTimeout));
}

OneShot WatchedClock::singleShot(int delayMs, std::function<void()> work)
{
    // Without the clamp, a delay of -5 would add 5 ms of false lateness.
    const double due = nowPreciseMs() + std::max(delayMs, 0);
    // The callback holds a pointer to this clock, so the clock must outlive a one-shot that is
    // still to fire.
    return m_inner.singleShot(delayMs, [this, due, w = std::move(work)] {
        const double late = nowPreciseMs() - due;
        oneShots.add(late);
        oneShotsRun.add(late);
        w();
    });
}
