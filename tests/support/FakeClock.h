#pragma once

#include "base/Clock.h"

#include <map>
#include <memory>
#include <vector>

// Test time. Due timers and one-shots fire in deadline order as the clock advances,
// those due at the same moment in the order they were armed; a timer re-armed
// inside a tick is scheduled from the time of that tick.
class FakeClock final : public Clock {
public:
    // Local time at test-time zero; defaults to 2001-09-06 10:00:00.
    explicit FakeClock(QDateTime start = QDateTime(QDate(2001, 9, 6), QTime(10, 0)));
    ~FakeClock() override;

    std::int64_t nowMs() const override { return m_now; }
    QDateTime localNow() const override { return m_start.addMSecs(m_now); }
    std::unique_ptr<Timer> createTimer(std::function<void()> onTimeout) override;
    OneShot singleShot(int delayMs, std::function<void()> work) override;
    // Posted work runs as the clock advances (before and after each due timer)
    // and when a handler yields, as a queued call would on the event loop.
    std::unique_ptr<Wake> createWake(std::function<void()> work) override;
    void processEvents() override
    {
        ++m_processEventsCalls;
        runWakes();
        if (onProcessEvents)
            onProcessEvents();
    }
    // Runs inside processEvents: stands for an event handled while a handler yields.
    std::function<void()> onProcessEvents;

    // Moves test time forward, firing every timer that falls due on the way.
    void advance(std::int64_t ms);
    // Advances to the next due timer and fires it; false when none is armed.
    bool fireNext();
    void setLocalTime(const QDateTime& at) { m_start = at.addMSecs(-m_now); }
    int processEventsCalls() const { return m_processEventsCalls; }
    // Timers and one-shots armed now: what would wake an idle program.
    std::size_t armedCount() const { return m_queue.size(); }

    struct Entry;
    struct WakeEntry;

private:
    friend class FakeTimer;
    friend class FakeOneShot;
    friend class FakeWake;
    void forget(const std::shared_ptr<WakeEntry>& entry);
    void runWakes();
    void arm(const std::shared_ptr<Entry>& e, std::int64_t due);
    void disarm(Entry& e);
    void fireFirst();

    QDateTime m_start;
    std::int64_t m_now = 0;
    std::uint64_t m_sequence = 0;
    int m_processEventsCalls = 0;
    // Keyed by (due, sequence) so equal deadlines fire in arming order.
    // The handles own the entries; destroying one takes it out of here.
    std::map<std::pair<std::int64_t, std::uint64_t>, std::shared_ptr<Entry>> m_queue;
    std::vector<std::shared_ptr<WakeEntry>> m_wakes;
};
