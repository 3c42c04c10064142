/*
 * Tests a clock that moves only when told to: timers and one-shots fire inside advance, in
 * deadline order, and a callback that reads nowMs sees its own deadline, not the end of the
 * advance. Callbacks leave marks in a string, a counter or a vector, which is compared once the
 * clock has moved. Several of them stop, replace or destroy handles while work is running,
 * including the handle they were started from, so the callable must outlive its handle.
 */
#include "tests/support/FakeClock.h"

#include <gtest/gtest.h>

TEST(FakeClock, FiresDueTimersInDeadlineOrder)
{
    FakeClock clock;
    QString trace;
    auto a = clock.createTimer([&] { trace += "a"; });
    auto b = clock.createTimer([&] { trace += "b"; });
    a->start(300);
    b->start(200);
    // b is due at 200, 400 and 600, a at 300 and 600. At 600 they tie, and a, which was started
    // and last re-armed earlier, goes first.
    clock.advance(650);
    EXPECT_EQ(trace, "babab");
    clock.advance(0);
    EXPECT_EQ(clock.nowMs(), 650);
}

TEST(FakeClock, RestartingInsideATickStartsANewPeriod)
{
    FakeClock clock;
    std::vector<std::int64_t> fired;
    std::unique_ptr<Timer> t;
    t = clock.createTimer([&] {
        fired.push_back(clock.nowMs());
        // Setting the interval inside the tick counts the new period from that tick: 100, then 600
        // and 1100. The next would be 1600, past the end of the advance.
        t->setInterval(500);
    });
    t->start(100);
    clock.advance(1200);
    EXPECT_EQ(fired, (std::vector<std::int64_t>{100, 600, 1100}));
}

TEST(FakeClock, IntervalZeroNeverFiresAndDisabledTimersStayQuiet)
{
    FakeClock clock;
    int ticks = 0;
    auto t = clock.createTimer([&] { ++ticks; });
    t->start(0);
    clock.advance(10000);
    t->start(10);
    t->stop();
    clock.advance(10000);
    EXPECT_EQ(ticks, 0);
}

TEST(FakeClock, SingleShotRunsOnce)
{
    FakeClock clock;
    int runs = 0;
    const OneShot shot = clock.singleShot(50, [&] { ++runs; });
    clock.advance(49);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(shot.isPending());
    clock.advance(100);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(shot.isPending());
}

TEST(FakeClock, DestroyedOrCancelledOneShotNeverRuns)
{
    FakeClock clock;
    QString trace;
    {
        const OneShot dropped = clock.singleShot(10, [&] { trace += "d"; });
    }
    OneShot cancelled = clock.singleShot(10, [&] { trace += "c"; });
    cancelled.cancel();
    OneShot replaced = clock.singleShot(10, [&] { trace += "r"; });
    // Assigning over a pending handle drops the work it held, so "r" is lost and only "n" is left
    // to run at 20.
    replaced = clock.singleShot(20, [&] { trace += "n"; });
    clock.advance(100);
    EXPECT_EQ(trace, "n");
    EXPECT_FALSE(clock.fireNext());
}

TEST(FakeClock, OneShotDestroyedByWorkDueAtTheSameMomentNeverRuns)
{
    FakeClock clock;
    QString trace;
    OneShot second;
    auto timer = clock.createTimer([&] {
        trace += "t";
        second.cancel();
    });
    const OneShot first = clock.singleShot(30, [&] {
        trace += "1";
        second = {};
    });
    second = clock.singleShot(30, [&] { trace += "2"; });
    OneShot third = clock.singleShot(60, [&] { trace += "3"; });
    timer->start(60);
    OneShot fourth = clock.singleShot(60, [&] { trace += "4"; });
    // At 30 the first one-shot empties second before its turn. At 60 the rest run in the order
    // they were armed: third, timer, fourth.
    clock.advance(60);
    EXPECT_EQ(trace, "13t4");
    // The timer destroys a one-shot of its own moment, armed after it.
    second = clock.singleShot(60, [&] { trace += "x"; });
    clock.advance(60);
    EXPECT_EQ(trace, "13t4t");
}

TEST(FakeClock, OneShotMayDestroyOrReplaceItsOwnHandle)
{
    FakeClock clock;
    std::vector<std::int64_t> fired;
    int steps = 0;
    OneShot step;
    std::function<void()> again = [&] {
        fired.push_back(clock.nowMs());
        if (++steps < 3)
            step = clock.singleShot(100, again);
    };
    step = clock.singleShot(100, again);
    auto gone = std::make_unique<OneShot>();
    *gone = clock.singleShot(150, [&] {
        // The lines after this still use the closure's captures although its handle is gone.
        gone.reset();
        fired.push_back(-clock.nowMs());
    });
    clock.advance(1000);
    EXPECT_EQ(fired, (std::vector<std::int64_t>{100, -150, 200, 300}));
    EXPECT_EQ(gone, nullptr);
    EXPECT_FALSE(step.isPending());
}

TEST(FakeClock, MovedOneShotKeepsItsWork)
{
    FakeClock clock;
    QString trace;
    OneShot a = clock.singleShot(10, [&] { trace += "a"; });
    OneShot b = std::move(a);
    std::vector<OneShot> held;
    held.push_back(std::move(b));
    held.push_back(clock.singleShot(5, [&] { trace += "b"; }));
    held.reserve(100); // moves the handles again
    EXPECT_FALSE(a.isPending());
    EXPECT_TRUE(held[0].isPending());
    clock.advance(10);
    EXPECT_EQ(trace, "ba");
}

TEST(FakeClock, TimerMayDestroyItselfInItsTick)
{
    FakeClock clock;
    int ticks = 0;
    // The callable itself owns keep, so reading it after the reset shows whether the callable is
    // still alive.
    std::unique_ptr<Timer> t = clock.createTimer([&, keep = std::make_shared<int>(7)] {
        ++ticks;
        t.reset();
        // What the tick captured lives until it returns.
        EXPECT_EQ(*keep, 7);
    });
    t->start(10);
    clock.advance(100);
    EXPECT_EQ(ticks, 1);
}
