#include "tests/support/FakeClock.h"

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
    FakeTimer(FakeClock& clock, std::function<void()> f) : m_clock(clock)
    {
        m_entry.onTimeout = std::move(f);
    }
    ~FakeTimer() override { m_clock.disarm(&m_entry); }
    void setInterval(int intervalMs) override
    {
        m_entry.intervalMs = intervalMs;
        if (m_entry.enabled)
            rearm();
    }
    int interval() const override { return m_entry.intervalMs; }
    void setEnabled(bool enabled) override
    {
        m_entry.enabled = enabled;
        if (enabled)
            rearm();
        else
            m_clock.disarm(&m_entry);
    }
    bool isEnabled() const override { return m_entry.enabled; }

private:
    void rearm()
    {
        m_clock.disarm(&m_entry);
        if (m_entry.intervalMs > 0)
            m_clock.arm(&m_entry, m_clock.nowMs() + m_entry.intervalMs);
    }
    FakeClock& m_clock;
    FakeClock::Entry m_entry;
};

FakeClock::FakeClock(QDateTime start) : m_start(std::move(start)) {}

FakeClock::~FakeClock() = default;

std::unique_ptr<Timer> FakeClock::createTimer(std::function<void()> onTimeout)
{
    return std::make_unique<FakeTimer>(*this, std::move(onTimeout));
}

void FakeClock::singleShot(int delayMs, std::function<void()> work)
{
    auto e = std::make_unique<Entry>();
    e->onTimeout = std::move(work);
    e->singleShot = true;
    arm(e.get(), m_now + std::max(delayMs, 0));
    m_singleShots.push_back(std::move(e));
}

void FakeClock::arm(Entry* e, std::int64_t due)
{
    e->key = {due, m_sequence++};
    e->armed = true;
    m_queue[e->key] = e;
}

void FakeClock::disarm(Entry* e)
{
    if (e->armed) {
        m_queue.erase(e->key);
        e->armed = false;
    }
}

void FakeClock::fire(Entry* e)
{
    disarm(e);
    if (e->singleShot) {
        auto f = std::move(e->onTimeout);
        std::erase_if(m_singleShots, [e](const auto& p) { return p.get() == e; });
        f();
        return;
    }
    // Re-arm before the tick so a handler that disables or restarts the timer wins.
    arm(e, m_now + e->intervalMs);
    e->onTimeout();
}

void FakeClock::advance(std::int64_t ms)
{
    const std::int64_t end = m_now + ms;
    while (!m_queue.empty() && m_queue.begin()->first.first <= end) {
        Entry* e = m_queue.begin()->second;
        m_now = std::max(m_now, e->key.first);
        fire(e);
    }
    m_now = end;
}

bool FakeClock::fireNext()
{
    if (m_queue.empty())
        return false;
    Entry* e = m_queue.begin()->second;
    m_now = std::max(m_now, e->key.first);
    fire(e);
    return true;
}
