#pragma once

#include <QDateTime>
#include <cstdint>
#include <functional>
#include <memory>

// The one way the program reaches time. Every timer of the program and the
// millisecond clock come from here, so call flows run on a fake clock in tests.

// A window timer: periodic until disabled. Enabling it, or changing its interval
// while enabled, starts a new period. An interval of 0 never fires. Ticks run one
// at a time on the UI thread. Destroying it stops it, also from inside its own tick.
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

// The handle of work that Clock::singleShot runs once, later. The handle owns the
// pending work: destroying it, assigning another handle over it or cancel() before
// the work has started cancels it, and the work never runs after that. Moving it
// moves the ownership; an empty handle (default-constructed, moved from, cancelled)
// holds nothing. A handle must not outlive the clock that made it.
class [[nodiscard]] OneShot {
public:
    // What a clock keeps for one piece of work; destroying it cancels the work.
    class Pending {
    public:
        virtual ~Pending() = default;
        virtual bool isPending() const = 0;
    };

    OneShot() = default;
    explicit OneShot(std::unique_ptr<Pending> pending) : m_pending(std::move(pending)) {}
    OneShot(OneShot&&) noexcept = default;
    OneShot& operator=(OneShot&&) noexcept = default;

    void cancel() { m_pending.reset(); }
    // From singleShot until the work starts or is cancelled.
    bool isPending() const { return m_pending && m_pending->isPending(); }

private:
    std::unique_ptr<Pending> m_pending;
};

// Work that another thread asks the UI thread to run: how a device with a thread
// of its own says something has arrived while no timer of the program runs, so an
// idle program sleeps instead of polling. post() may be called from any thread and
// any number of times; the work then runs once, soon, on the UI thread (posts
// that come while it is still waiting join it). Destroying the wake cancels work
// still waiting; the owner stops every thread that may post before that.
class Wake {
public:
    virtual ~Wake() = default;
    virtual void post() = 0;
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
    // Runs `work` once, `delayMs` (0 or more) from now, on the UI thread, unless the
    // handle is gone first. The caller keeps the handle as long as the work may run,
    // beside what the work touches, so that destroying that object cancels the work.
    // Work may destroy or replace its own handle (a repeating step does, to schedule
    // the next) and the handles of other work, even work due at the same moment,
    // which then never runs.
    virtual OneShot singleShot(int delayMs, std::function<void()> work) = 0;
    // The wake runs `work` on the UI thread after each post (Wake above).
    virtual std::unique_ptr<Wake> createWake(std::function<void()> work) = 0;
    // "Let pending window messages run": handlers yield exactly where they must.
    virtual void processEvents() = 0;
};
