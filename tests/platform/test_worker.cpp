// The worker helper: results reach the owner's thread in order, a stop ends the job, and nothing
// of a worker runs after it has gone.
#include "platform/core/worker.h"
#include "support/hang_guard.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Lets the owner's event loop run until done() holds, for at most timeoutMs.
bool runUntil(const std::function<bool()>& done, int timeoutMs = kHangGuardMs)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

}  // namespace

TEST(Worker, ResultsRunOnTheOwnersThreadInTheOrderPosted)
{
    const auto owner = std::this_thread::get_id();
    std::vector<int> seen;
    bool allOnOwner = true;
    bool ended = false;
    plat::Worker worker;
    worker.Start([&](plat::Worker::Context& work) {
        for (int i = 0; i < 2000; ++i)
            work.Post([&, i] {
                allOnOwner = allOnOwner && std::this_thread::get_id() == owner;
                seen.push_back(i);
            });
        work.Post([&] { ended = true; });
    });
    ASSERT_TRUE(runUntil([&] { return ended; }));
    ASSERT_EQ(seen.size(), 2000u);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(seen[size_t(i)], i);
    EXPECT_TRUE(allOnOwner);
    worker.Join();
    EXPECT_FALSE(worker.Running());
}

TEST(Worker, AStopEndsTheJobAndWhatItPostedBeforeCanBeTakenAtOnce)
{
    std::vector<int> seen;
    std::atomic<int> posted{0};
    plat::Worker worker;
    worker.Start([&](plat::Worker::Context& work) {
        while (!work.StopRequested()) {
            const int i = posted++;
            work.Post([&seen, i] { seen.push_back(i); });
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    while (posted < 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(worker.Running());
    // The job loops until a stop is asked for: that the join returns shows that the stop ended it.
    worker.RequestStop();
    worker.Join();
    EXPECT_FALSE(worker.Running());
    EXPECT_TRUE(seen.empty());  // nothing runs before the owner's event loop or DeliverPending
    worker.DeliverPending();
    ASSERT_EQ(int(seen.size()), posted.load());
    for (size_t i = 0; i < seen.size(); ++i)
        ASSERT_EQ(seen[i], int(i));

    // The worker starts again.
    bool again = false;
    worker.Start([&](plat::Worker::Context& work) { work.Post([&] { again = true; }); });
    EXPECT_TRUE(runUntil([&] { return again; }));
}

TEST(Worker, NothingOfAWorkerRunsAfterItHasGone)
{
    auto ran = std::make_shared<std::atomic<int>>(0);
    auto jobEnded = std::make_shared<std::atomic<bool>>(false);
    {
        plat::Worker worker;
        worker.Start([ran, jobEnded](plat::Worker::Context& work) {
            for (int i = 0; i < 100; ++i)
                work.Post([ran] { ++*ran; });
            while (!work.StopRequested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            *jobEnded = true;
        });
    }  // stopped, joined, its results dropped
    EXPECT_TRUE(*jobEnded);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(*ran, 0);
}

TEST(OwnerQueue, CallsOfSeveralThreadsKeepEachThreadsOrder)
{
    std::mutex m;
    std::vector<std::pair<int, int>> seen;  // thread, number
    plat::OwnerQueue queue;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i)
                queue.Post([&, t, i] {
                    std::lock_guard lock(m);
                    seen.emplace_back(t, i);
                });
        });
    for (auto& th : threads)
        th.join();
    queue.DeliverPending();
    ASSERT_EQ(seen.size(), 2000u);
    int next[4] = {0, 0, 0, 0};
    for (const auto& [t, i] : seen)
        ASSERT_EQ(i, next[t]++);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
