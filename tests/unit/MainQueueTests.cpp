/*
 * Checks that MainQueue::post defers a block to the main thread's event loop rather than running
 * it at once. Blocks must run in posting order, whether posted from the main thread or another
 * one, and a block bound through a weak pointer must be skipped once its object is gone.
 * processEventsUntil spins the loop until its condition holds.
 */
#include "Utilities/MainQueue.h"
#include "support/EventLoop.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(MainQueueTest, RunsBlocksLaterOnTheMainThreadInPostingOrder) {
    std::vector<int> order;
    bool ranOnMain = true;
    for (int i = 0; i < 100; ++i) {
        MainQueue::post([&, i] {
            order.push_back(i);
            ranOnMain = ranOnMain && QThread::currentThread() == QCoreApplication::instance()->thread();
        });
    }
    EXPECT_TRUE(order.empty()) << "a post from the main thread must not run at once";
    ASSERT_TRUE(processEventsUntil([&] { return order.size() == 100; }));
    std::vector<int> expected(100);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(ranOnMain);
}

TEST(MainQueueTest, KeepsTheOrderOfPostsFromAnotherThread) {
    std::vector<int> order;
    std::thread poster([&] {
        for (int i = 0; i < 1000; ++i)
            MainQueue::post([&, i] { order.push_back(i); });
    });
    poster.join();
    ASSERT_TRUE(processEventsUntil([&] { return order.size() == 1000; }));
    // The blocks run on the main thread only after the poster has joined, so order is never
    // touched by two threads at once.
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST(MainQueueTest, BlockHoldingAGoneObjectDoesNothing) {
    struct Target {
        int calls = 0;
    };
    auto target = std::make_shared<Target>();
    int calls = 0;
    MainQueue::post(std::weak_ptr<Target>(target), [&](Target&) { ++calls; });
    target.reset();
    bool flushed = false;
    // Blocks run in posting order, so once this later block has run, the earlier one has had its
    // turn; calls still at zero then means it was skipped.
    MainQueue::post([&] { flushed = true; });
    ASSERT_TRUE(processEventsUntil([&] { return flushed; }));
    EXPECT_EQ(calls, 0);
}

} // namespace
