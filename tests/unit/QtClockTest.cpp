#include "base/QtClock.h"

#include <QEventLoop>
#include <gtest/gtest.h>

// The production clock on the real event loop: only the handle rules, with
// delays of a few milliseconds.

namespace {

// Runs the event loop until `last` has run.
void RunUntil(QtClock& clock, int delayMs, std::function<void()> last)
{
    QEventLoop loop;
    const OneShot end = clock.singleShot(delayMs, [&] {
        last();
        loop.quit();
    });
    loop.exec();
}

} // namespace

TEST(QtClock, OneShotRunsOnceUnlessItsHandleIsGone)
{
    QtClock clock;
    QString trace;
    OneShot kept = clock.singleShot(0, [&] { trace += "k"; });
    {
        const OneShot dropped = clock.singleShot(0, [&] { trace += "d"; });
    }
    OneShot cancelled = clock.singleShot(0, [&] { trace += "c"; });
    cancelled.cancel();
    EXPECT_TRUE(kept.isPending());
    RunUntil(clock, 5, [&] { trace += "."; });
    EXPECT_EQ(trace, "k.");
    EXPECT_FALSE(kept.isPending());
}

TEST(QtClock, OneShotMayDestroyItsOwnHandleAndOneDueWithIt)
{
    QtClock clock;
    QString trace;
    auto own = std::make_unique<OneShot>();
    OneShot other;
    *own = clock.singleShot(1, [&, keep = std::make_shared<int>(7)] {
        own.reset();
        other = {};
        trace += QString::number(*keep);
    });
    other = clock.singleShot(1, [&] { trace += "x"; });
    RunUntil(clock, 10, [&] { trace += "."; });
    EXPECT_EQ(trace, "7.");
    EXPECT_EQ(own, nullptr);
}
