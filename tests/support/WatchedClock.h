#pragma once

#include "base/QtClock.h"

#include <array>
#include <cstdint>
#include <memory>

// The real clock, watched: every tick of every timer and one-shot is compared
// with the moment it was due, so a run sees how late the event loop lets
// them run. The first four timers the program creates are the lines' pickup
// timers (the ring cadence is built before anything else that has timers); they
// are kept apart because the pickup decision has the tightest tolerance.
class WatchedClock final : public Clock {
public:
    struct Lateness {
        double worstMs = 0;
        double sumMs = 0;
        std::int64_t ticks = 0;
        void add(double ms);
        void clear() { *this = {}; }
    };

    std::int64_t nowMs() const override { return m_inner.nowMs(); }
    QDateTime localNow() const override { return m_inner.localNow(); }
    std::unique_ptr<Timer> createTimer(std::function<void()> onTimeout) override;
    OneShot singleShot(int delayMs, std::function<void()> work) override;
    std::unique_ptr<Wake> createWake(std::function<void()> work) override
    {
        return m_inner.createWake(std::move(work));
    }
    void processEvents() override { m_inner.processEvents(); }

    // A finer clock than nowMs, for lateness below one millisecond.
    double nowPreciseMs() const;

    // Since the last clear: pickup timers, the other timers, and one-shots.
    Lateness pickup, otherTimers, oneShots;
    // For the whole run.
    Lateness pickupRun, otherTimersRun, oneShotsRun;
    int timersCreated = 0;
    // The real timer underneath a watched one.
    std::unique_ptr<Timer> QtClockTimer(std::function<void()> onTimeout);

private:
    QtClock m_inner;
};
