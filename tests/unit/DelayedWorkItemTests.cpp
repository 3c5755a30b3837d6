/*
 * Checks a one-shot timer wrapper that runs its block on the event loop after a delay given in
 * seconds. Each test schedules, cancels or reschedules an item, then pumps events with
 * processEventsUntil or processEventsFor before counting how often the block ran.
 */
#include "Utilities/DelayedWorkItem.h"
#include "support/EventLoop.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

TEST(DelayedWorkItemTest, RunsOnceAtOrAfterTheDeadline) {
    int runs = 0;
    DelayedWorkItem item([&] { ++runs; });
    QElapsedTimer clock;
    clock.start();
    item.schedule(0.05);
    ASSERT_TRUE(processEventsUntil([&] { return runs > 0; }));
    // 0.05 seconds is 50 ms. The bound is 49 so that a millisecond of timer rounding does not fail
    // the test.
    EXPECT_GE(clock.elapsed(), 49);
    // Pumping another 100 ms shows that the item does not fire a second time once it has run.
    processEventsFor(100);
    EXPECT_EQ(runs, 1);
}

TEST(DelayedWorkItemTest, ACancelledItemNeverRunsAndCancellingTwiceIsHarmless) {
    int runs = 0;
    DelayedWorkItem item([&] { ++runs; });
    item.schedule(0.02);
    item.cancel();
    item.cancel();
    processEventsFor(80);
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(item.isPending());
}

TEST(DelayedWorkItemTest, ReschedulingReplacesTheDeadline) {
    int runs = 0;
    DelayedWorkItem item([&] { ++runs; });
    item.schedule(0.02);
    // The second schedule moves the deadline from 20 ms out to 200 ms, so nothing has run by 80
    // ms.
    item.schedule(0.2);
    processEventsFor(80);
    EXPECT_EQ(runs, 0);
    ASSERT_TRUE(processEventsUntil([&] { return runs == 1; }));
}

TEST(DelayedWorkItemTest, TheBlockMayDestroyItsOwnItem) {
    bool ran = false;
    std::unique_ptr<DelayedWorkItem> item;
    item = std::make_unique<DelayedWorkItem>([&] {
        // Resetting the pointer destroys the item while its own block is running. The test passes
        // only if the block can still set ran afterwards without a crash.
        item.reset();
        ran = true;
    });
    item->schedule(0.01);
    ASSERT_TRUE(processEventsUntil([&] { return ran; }));
    EXPECT_EQ(item, nullptr);
}

} // namespace
