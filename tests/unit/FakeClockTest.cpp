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
    clock.singleShot(50, [&] { ++runs; });
    clock.advance(49);
    EXPECT_EQ(runs, 0);
    clock.advance(100);
    EXPECT_EQ(runs, 1);
}
