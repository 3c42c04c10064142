#pragma once

#include <QDateTime>
#include <cstdint>
#include <functional>
#include <memory>

// The one way the program reaches time. Every timer of the program and the
// millisecond clock come from here, so call flows run on a fake clock in tests.

// A window timer: periodic until disabled. Enabling it, or changing its interval
// while enabled, starts a new period. An interval of 0 never fires. Ticks run one
// at a time on the UI thread.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void setInterval(int intervalMs) = 0;
    virtual int interval() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
    // Starts a new period with this interval (setInterval then setEnabled(true)).
    void start(int intervalMs)
    {
        setInterval(intervalMs);
        setEnabled(true);
    }
    void stop() { setEnabled(false); }
};

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds of a monotonic clock (the role of timeGetTime).
    virtual std::int64_t nowMs() const = 0;
    // Local date and time: journal roll at midnight, ring rules, file names.
    virtual QDateTime localNow() const = 0;
    // The timer is created disabled with interval 0; onTimeout runs on each tick.
    virtual std::unique_ptr<Timer> createTimer(std::function<void()> onTimeout) = 0;
    // Runs `work` once, after `delayMs`, on the UI thread.
    virtual void singleShot(int delayMs, std::function<void()> work) = 0;
    // "Let pending window messages run": handlers yield exactly where they must.
    virtual void processEvents() = 0;
};
