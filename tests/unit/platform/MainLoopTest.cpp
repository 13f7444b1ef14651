/*
 * Tests the main-thread run loop and the background queue. MainLoop::post and postDelayed queue
 * closures that runUntil runs on the calling thread until a predicate holds or a timeout passes.
 * BackgroundQueue::submit runs tasks on other threads at the same time. The tests check ordering,
 * thread identity and real overlap.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Platform/BackgroundQueue.h"
#include "Platform/MainLoop.h"

using platform::MainLoop;

TEST(MainLoop, PostsRunInOrderOnTheMainThread)
{
    std::vector<int> order;
    std::atomic<bool> allOnMain { true };
    // Posting happens on a separate thread, and that thread is joined before runUntil. All 100
    // closures are therefore queued before any runs, and only the main thread touches order.
    std::thread poster([&] {
        EXPECT_FALSE(MainLoop::isMainThread());
        for (int i = 0; i < 100; ++i)
            MainLoop::post([&, i] {
                allOnMain = allOnMain && MainLoop::isMainThread();
                order.push_back(i);
            });
    });
    poster.join();
    // runUntil returns false if the predicate is still false after 5 seconds. ASSERT then stops
    // the test before the vector is indexed.
    ASSERT_TRUE(MainLoop::runUntil([&] { return order.size() == 100; }, std::chrono::seconds(5)));
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[size_t(i)], i);
    EXPECT_TRUE(allOnMain);
}

TEST(MainLoop, DelayedPostsWaitTheirTurn)
{
    std::vector<std::string> order;
    // The delayed closure is queued first. The immediate one must still run before it, so the
    // delay orders work, not the call order.
    MainLoop::postDelayed(std::chrono::milliseconds(30), [&] { order.push_back("late"); });
    MainLoop::post([&] { order.push_back("soon"); });
    ASSERT_TRUE(MainLoop::runUntil([&] { return order.size() == 2; }, std::chrono::seconds(5)));
    EXPECT_EQ(order, (std::vector<std::string> { "soon", "late" }));
}

TEST(BackgroundQueue, RunsTasksConcurrentlyOffTheMainThread)
{
    std::atomic<int> running { 0 }, peak { 0 }, done { 0 };
    std::atomic<bool> offMain { true };
    for (int i = 0; i < 4; ++i) {
        platform::BackgroundQueue::submit([&] {
            offMain = offMain && !MainLoop::isMainThread();
            int now = ++running;
            int previous = peak.load();
            // This raises peak to the largest count of tasks seen running at once. On failure,
            // compare_exchange_weak reloads previous, and the loop ends as soon as peak is already
            // at least now.
            while (now > previous && !peak.compare_exchange_weak(previous, now)) { }
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            --running;
            ++done;
        });
    }
    ASSERT_TRUE(MainLoop::runUntil([&] { return done == 4; }, std::chrono::seconds(5)));
    EXPECT_TRUE(offMain);
    // With 30 ms sleeps, a peak above 1 shows at least two tasks overlapped instead of running one
    // after another.
    EXPECT_GT(peak.load(), 1);
}
