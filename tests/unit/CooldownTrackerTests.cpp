#include "Services/Dedup/CooldownTracker.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

class CooldownTrackerTest : public ::testing::Test {
protected:
    double now = 1000;
    CooldownTracker tracker{10.0, [this] {
                                return now;
                            }};
};

TEST_F(CooldownTrackerTest, RefusesStrictlyWithinTheWindow) {
    EXPECT_TRUE(tracker.shouldPresent(QStringLiteral("a")));
    now += 9.999;
    EXPECT_FALSE(tracker.shouldPresent(QStringLiteral("a")));
    now = 1010.0;
    EXPECT_TRUE(tracker.shouldPresent(QStringLiteral("a")));
    now += 9.9;
    EXPECT_FALSE(tracker.shouldPresent(QStringLiteral("a")));
}

TEST_F(CooldownTrackerTest, RefusalsDoNotMoveTheRecordedTime) {
    std::vector<int> admittedAt;
    for (int second = 0; second <= 30; ++second) {
        now = 1000 + second;
        if (tracker.shouldPresent(QStringLiteral("a")))
            admittedAt.push_back(second);
    }
    EXPECT_EQ(admittedAt, (std::vector<int>{0, 10, 20, 30}));
}

TEST_F(CooldownTrackerTest, KeysAreExactPayloadsUpToCanonicalEquivalence) {
    EXPECT_TRUE(tracker.shouldPresent(QStringLiteral("tel:1")));
    EXPECT_TRUE(tracker.shouldPresent(QStringLiteral(" tel:1")));
    EXPECT_TRUE(tracker.shouldPresent(QStringLiteral("TEL:1")));
    EXPECT_TRUE(tracker.shouldPresent(QStringLiteral("caf\u00E9")));
    EXPECT_FALSE(tracker.shouldPresent(QStringLiteral("cafe\u0301")));
}

TEST_F(CooldownTrackerTest, ResetForgetsEverything) {
    EXPECT_TRUE(tracker.shouldPresent(QStringLiteral("a")));
    now += 1;
    tracker.reset();
    EXPECT_TRUE(tracker.shouldPresent(QStringLiteral("a")));
}

TEST_F(CooldownTrackerTest, ClockSetBackKeepsRefusingUntilWindowPassesAgain) {
    EXPECT_TRUE(tracker.shouldPresent(QStringLiteral("a")));
    now -= 3600;
    EXPECT_FALSE(tracker.shouldPresent(QStringLiteral("a")));
    now = 1009.9;
    EXPECT_FALSE(tracker.shouldPresent(QStringLiteral("a")));
    now = 1010;
    EXPECT_TRUE(tracker.shouldPresent(QStringLiteral("a")));
}

TEST_F(CooldownTrackerTest, HoldsOnlyThePayloadsOfTheLastWindow) {
    // Three new codes a second for ten minutes.
    for (int i = 0; i < 1800; ++i) {
        now = 1000 + i / 3.0;
        ASSERT_TRUE(tracker.shouldPresent(QStringLiteral("code %1").arg(i)));
    }
    EXPECT_LE(tracker.trackedCount(), 31);
    EXPECT_FALSE(tracker.shouldPresent(QStringLiteral("code 1799"))); // still within its window
    now += 10;
    EXPECT_TRUE(tracker.shouldPresent(QStringLiteral("code 1799")));
    EXPECT_EQ(tracker.trackedCount(), 1);
}

TEST_F(CooldownTrackerTest, ClockSetBackKeepsWhatIsStillInItsWindowAndForgetsTheRestInTime) {
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(tracker.shouldPresent(QStringLiteral("before %1").arg(i)));
    now -= 3600;
    for (int i = 0; i < 100; ++i) {
        now += 1;
        ASSERT_TRUE(tracker.shouldPresent(QStringLiteral("after %1").arg(i)));
        ASSERT_FALSE(tracker.shouldPresent(QStringLiteral("before 0"))); // not admitted early
    }
    // The codes admitted after the change are forgotten on their own times; the earlier ones wait for
    // their own recorded times.
    EXPECT_LE(tracker.trackedCount(), 5 + 10);
    now = 1009.9;
    EXPECT_FALSE(tracker.shouldPresent(QStringLiteral("before 4")));
    now = 1010;
    EXPECT_TRUE(tracker.shouldPresent(QStringLiteral("before 4")));
    EXPECT_EQ(tracker.trackedCount(), 1);
}

TEST(CooldownTrackerConcurrencyTest, OneAdmissionPerWindowAcrossThreads) {
    CooldownTracker tracker(10.0, [] { return 5.0; });
    std::atomic<int> admitted = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                if (tracker.shouldPresent(QStringLiteral("same")))
                    ++admitted;
                if (i % 100 == 0)
                    tracker.shouldPresent(QString::number(i));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(admitted, 1);
}

} // namespace
