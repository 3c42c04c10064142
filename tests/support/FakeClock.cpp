/*
 * Keeps test time as a number that moves only through advance() and fireNext(), with armed timers
 * in a map ordered by deadline. A timer or one-shot handle shares an Entry with that map: arming
 * puts it in, while firing, disabling or destroying the handle takes it out. Wakes are kept apart
 * in a list and run around timers and from processEvents(). The handles keep a reference to the
 * clock, so the clock must outlive them.
 */
#include "tests/support/FakeClock.h"

#include <atomic>

// `key` is the entry's place in the queue and means something only while `armed` is true.
struct FakeClock::Entry {
    std::function<void()> onTimeout;
    int intervalMs = 0;
    bool enabled = false;
    bool singleShot = false;
    bool armed = false;
    std::pair<std::int64_t, std::uint64_t> key;
};

class FakeTimer final : public Timer {
public:
    FakeTimer(FakeClock& clock, std::function<void()> f)
        : m_clock(clock), m_entry(std::make_shared<FakeClock::Entry>())
    {
        m_entry->onTimeout = std::move(f);
    }
    ~FakeTimer() override { m_clock.disarm(*m_entry); }
    void setInterval(int intervalMs) override
    {
        // On an enabled timer a new interval restarts the wait from now; on a disabled one it is
        // just stored.
        m_entry->intervalMs = intervalMs;
        if (m_entry->enabled)
            rearm();
    }
    int interval() const override { return m_entry->intervalMs; }
    void setEnabled(bool enabled) override
    {
        m_entry->enabled = enabled;
        if (enabled)
            rearm();
        else
            m_clock.disarm(*m_entry);
    }
    bool isEnabled() const override { return m_entry->enabled; }

private:
    void rearm()
    {
        m_clock.disarm(*m_entry);
        // With an interval of zero or less the timer stays enabled but unarmed; queued, it would
        // fall due again at the same moment and advance() would never finish.
        if (m_entry->intervalMs > 0)
            m_clock.arm(m_entry, m_clock.nowMs() + m_entry->intervalMs);
    }
    FakeClock& m_clock;
    std::shared_ptr<FakeClock::Entry> m_entry;
};

class FakeOneShot final : public OneShot::Pending {
public:
    FakeOneShot(FakeClock& clock, std::int64_t due, std::function<void()> work)
        : m_clock(clock), m_entry(std::make_shared<FakeClock::Entry>())
    {
        m_entry->onTimeout = std::move(work);
        m_entry->singleShot = true;
        m_clock.arm(m_entry, due);
    }
    ~FakeOneShot() override { m_clock.disarm(*m_entry); }
    bool isPending() const override { return m_entry->armed; }

private:
    FakeClock& m_clock;
    std::shared_ptr<FakeClock::Entry> m_entry;
};

// Posted from any thread; the work runs on the test's thread as the clock moves.
struct FakeClock::WakeEntry {
    std::function<void()> work;
    // Atomic because post() may come from another thread; the other fields are plain and belong to
    // the test's thread.
    std::atomic<bool> posted{false};
    bool alive = true;
};

class FakeWake final : public Wake {
public:
    FakeWake(FakeClock& clock, std::shared_ptr<FakeClock::WakeEntry> entry)
        : m_clock(clock), m_entry(std::move(entry))
    {
    }
    ~FakeWake() override { m_clock.forget(m_entry); }
    void post() override { m_entry->posted.store(true); }

private:
    FakeClock& m_clock;
    std::shared_ptr<FakeClock::WakeEntry> m_entry;
};

FakeClock::FakeClock(QDateTime start) : m_start(std::move(start)) {}

std::unique_ptr<Wake> FakeClock::createWake(std::function<void()> work)
{
    auto entry = std::make_shared<WakeEntry>();
    entry->work = std::move(work);
    m_wakes.push_back(entry);
    return std::make_unique<FakeWake>(*this, std::move(entry));
}

void FakeClock::forget(const std::shared_ptr<WakeEntry>& entry)
{
    // runWakes() may be walking a copy that still holds this entry, and the flag makes it skip the
    // work.
    entry->alive = false;
    std::erase(m_wakes, entry);
}

void FakeClock::runWakes()
{
    // A copy: the work may make or destroy wakes.
    const auto wakes = m_wakes;
    // The flag is cleared before the work runs, so several posts give one run, and a post made by
    // the work itself waits for the next runWakes().
    for (const auto& w : wakes)
        if (w->alive && w->posted.exchange(false))
            w->work();
}

FakeClock::~FakeClock() = default;

std::unique_ptr<Timer> FakeClock::createTimer(std::function<void()> onTimeout)
{
    return std::make_unique<FakeTimer>(*this, std::move(onTimeout));
}

OneShot FakeClock::singleShot(int delayMs, std::function<void()> work)
{
    // A negative delay counts as zero: the work is due now but waits for the clock to be driven,
    // for which advance(0) is enough.
    return OneShot(
        std::make_unique<FakeOneShot>(*this, m_now + std::max(delayMs, 0), std::move(work)));
}

void FakeClock::arm(const std::shared_ptr<Entry>& e, std::int64_t due)
{
    // At equal deadlines the lower sequence sorts first: {500, 3} fires before {500, 4}.
    e->key = {due, m_sequence++};
    e->armed = true;
    m_queue[e->key] = e;
}

void FakeClock::disarm(Entry& e)
{
    if (e.armed) {
        m_queue.erase(e.key);
        e.armed = false;
    }
}

void FakeClock::fireFirst()
{
    // Held here: a tick that destroys its own timer or one-shot keeps its function
    // until it returns.
    const std::shared_ptr<Entry> e = m_queue.begin()->second;
    m_now = std::max(m_now, e->key.first);
    disarm(*e);
    if (e->singleShot) {
        // Already disarmed, so isPending() is false inside the work.
        const auto work = std::move(e->onTimeout);
        work();
        return;
    }
    // Re-arm before the tick so a handler that disables or restarts the timer wins.
    arm(e, m_now + e->intervalMs);
    e->onTimeout();
}

void FakeClock::advance(std::int64_t ms)
{
    const std::int64_t end = m_now + ms;
    runWakes();
    // The queue is read afresh on each turn, so a 100 ms timer under advance(250) fires at 100 and
    // 200 and stays armed for 300.
    while (!m_queue.empty() && m_queue.begin()->first.first <= end) {
        fireFirst();
        runWakes();
    }
    m_now = end;
}

bool FakeClock::fireNext()
{
    // Wakes go first because their work may arm the timer that is then fired.
    runWakes();
    if (m_queue.empty())
        return false;
    fireFirst();
    return true;
}
