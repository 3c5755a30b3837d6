#include "Platform/SerialQueue.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>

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
            if (++running > 1)
                overlapped = true;
            onCaller = onCaller || std::this_thread::get_id() == caller;
            order.push_back(i);
            --running;
        });
    }
    queue.drain();
    ASSERT_EQ(order.size(), 200u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(onCaller);
}

TEST(SerialQueueTest, DestroyingDropsBlocksNotYetStarted) {
    std::atomic<int> ran = 0;
    std::mutex gate;
    std::unique_lock hold(gate);
    {
        SerialQueue queue(QStringLiteral("io.sorvane.test"));
        queue.submit([&] {
            std::lock_guard wait(gate);
            ++ran;
        });
        for (int i = 0; i < 10; ++i)
            queue.submit([&] { ++ran; });
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            hold.unlock();
        });
        release.detach();
    }
    EXPECT_EQ(ran, 1);
}

TEST(SerialQueueTest, AQueueReleasedByItsOwnBlockEndsCleanly) {
    auto queue = std::make_shared<SerialQueue>(QStringLiteral("io.sorvane.test"));
    std::atomic<bool> done = false;
    auto* raw = queue.get();
    raw->submit([owned = std::move(queue), &done]() mutable {
        owned.reset();
        done = true;
    });
    while (!done)
        std::this_thread::yield();
    SUCCEED();
}

} // namespace
