/*
 * Tests the serial queue. The first test checks that 200 submitted blocks run in order, never
 * overlap, and never run on the submitting thread. The second destroys the queue while a gated
 * block runs and expects only that block to run. The third lets a block release the last owner of
 * its own queue and then finish.
 */
#include "Utilities/SerialQueue.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(SerialQueueTest, RunsBlocksOneAtATimeInOrderOffTheCallingThread) {
    SerialQueue queue(QStringLiteral("io.sorvane.test"));
    std::vector<int> order;
    std::atomic<int> running = 0;
    std::atomic<bool> overlapped = false;
    std::atomic<bool> onCaller = false;
    const auto caller = std::this_thread::get_id();
    for (int i = 0; i < 200; ++i) {
        queue.submit([&, i] {
            // running goes above 1 only if two blocks are inside at once, which sets overlapped
            // for good.
            if (++running > 1)
                overlapped = true;
            onCaller = onCaller || std::this_thread::get_id() == caller;
            order.push_back(i);
            --running;
        });
    }
    // drain returns after every submitted block has run, so order can be read without a race.
    queue.drain();
    ASSERT_EQ(order.size(), 200u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(onCaller);
}

TEST(SerialQueueTest, DestroyingDropsBlocksNotYetStarted) {
    std::atomic<int> ran = 0;
    std::promise<void> gate, started;
    std::thread release;
    {
        SerialQueue queue(QStringLiteral("io.sorvane.test"));
        // The first block signals that it has started and then waits on the gate, so the queue is
        // destroyed at the closing brace while this block runs and ten more are waiting.
        queue.submit([&, opened = gate.get_future().share()] {
            started.set_value();
            opened.wait();
            ++ran;
        });
        for (int i = 0; i < 10; ++i)
            queue.submit([&] { ++ran; });
        started.get_future().wait();
        // The gate opens 50 ms later from another thread, after the queue's destructor has begun.
        release = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            gate.set_value();
        });
    }
    release.join();
    // A count of 1 is the gated block alone; none of the ten blocks behind it ran.
    EXPECT_EQ(ran, 1);
}

TEST(SerialQueueTest, AQueueReleasedByItsOwnBlockEndsCleanly) {
    auto queue = std::make_shared<SerialQueue>(QStringLiteral("io.sorvane.test"));
    std::atomic<bool> done = false;
    auto* raw = queue.get();
    // The block holds the only shared_ptr and resets it, so the queue is destroyed from inside one
    // of its own blocks.
    raw->submit([owned = std::move(queue), &done]() mutable {
        owned.reset();
        done = true;
    });
    // The test only needs the block to finish without deadlocking or crashing.
    while (!done)
        std::this_thread::yield();
    SUCCEED();
}

} // namespace
