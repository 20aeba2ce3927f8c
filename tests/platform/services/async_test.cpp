/*
 * Checks that functions run on worker threads and that their results, values or exceptions, come
 * back through futures. The Async tests put the component in a scene, and one of them awaits the
 * futures from a task that must resume on the main thread; the WorkerPool tests block on Get
 * instead. The component starts its workers in the scene's first update, so Run is usable only
 * after RunUpdates. Async::instance is shared static state, which is why the tests that add the
 * component finish with ResetStatics.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/error.h"
#include "core/cpu_boost.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "platform/device_performance.h"
#include "platform/scene.h"
#include "platform/task.h"

namespace bramble::platform {
namespace {

using namespace std::chrono_literals;

// Frames of 1/60 s until `done` holds (false after 5 s of real time).
bool PumpUntil(ManualClock& clock, TaskScheduler& tasks, const std::function<bool()>& done) {
    // The limit needs a real clock, because the manual one moves on with every pass whether or not
    // a worker makes progress.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        clock.Advance(1.0 / 60);
        // A new frame has to begin before RunTasks, since a waiting task is resumed at most once
        // per frame.
        clock.BeginFrame();
        tasks.RunTasks();
        // Workers run in real time; the pause lets them finish instead of spinning through
        // thousands of frames.
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A gate that worker functions wait on (bounded, so a broken test cannot hang).
class Gate {
public:
    void Open() {
        {
            // The flag changes under the mutex so that a waiter cannot miss it between testing it
            // and going to sleep. The lock is gone before the notification, so a woken waiter need
            // not block on it.
            std::lock_guard lock(m_);
            open_ = true;
        }
        cv_.notify_all();
    }
    bool Wait() {
        std::unique_lock lock(m_);
        // Testing the flag covers a gate opened before the wait as well as spurious wakeups. The
        // result is false if five seconds pass first.
        return cv_.wait_for(lock, 5s, [&] { return open_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

TEST(AsyncTest, WorkerCountFromClusters) {
    struct Case {
        std::optional<ClusterInfo> clusters;
        std::int32_t workers;
    };
    // With both kinds of core the expected number equals the medium count: 2 big and 4 medium give
    // 4. With one kind it is one fewer than the cores, 4 giving 3, but at least 1. A medium count
    // of -1 is treated as none, so 8 big cores give 7.
    const Case cases[] = {
        {ClusterInfo{2, 4}, 4}, {ClusterInfo{0, 4}, 3}, {ClusterInfo{4, 0}, 3}, {ClusterInfo{1, 0}, 1},
        {ClusterInfo{8, -1}, 7}, {ClusterInfo{2, 1}, 1}, {ClusterInfo{0, 0}, 1}, {std::nullopt, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clusters ? std::to_string(c.clusters->big) + " big, " + std::to_string(c.clusters->medium) +
                                      " medium"
                                : std::string("no cluster information"));
        EXPECT_EQ(Async::WorkerCount(c.clusters), c.workers);
    }
}

// A worker writes ranOn and the task writes the rest. The test reads the fields after the task has
// ended, so they need no lock.
struct Outcome {
    std::optional<int> value;
    std::optional<double> converted;
    bool voidDone = false;
    std::string error;
    std::thread::id resumedOn;
    std::thread::id ranOn;
};

// The coroutine keeps references, so pool and out must outlive the task.
Task AwaitResults(Async& pool, Outcome& out) {
    out.value = co_await pool.Run([&out] {
        out.ranOn = std::this_thread::get_id();
        return 6 * 7;
    });
    out.resumedOn = std::this_thread::get_id();
    // The function returns the int 3; naming double as the result type makes the future deliver
    // 3.0.
    out.converted = co_await pool.Run<double>([] { return 3; });
    co_await pool.Run([] {});
    out.voidDone = true;
    try {
        // The exception is thrown on a worker and comes out of co_await, so an ordinary catch in
        // the task handles it.
        co_await pool.Run([]() -> int { throw std::runtime_error("decode failed"); });
    } catch (const std::runtime_error& e) {
        out.error = e.what();
    }
}

TEST(AsyncTest, ComponentRunsFunctionsAndResumesTheTaskOnTheMainThread) {
    ManualClock clock;
    Scene scene(clock);
    // Three medium cores and no big ones give 3 - 1 = 2 workers.
    DevicePerformance perf(ClusterInfo{0, 3});
    Async& pool = scene.CreateObject("Async").AddComponent<Async>(&perf);

    EXPECT_FALSE(pool.started());
    EXPECT_THROW(pool.Run([] { return 1; }), InvalidOperation);
    scene.RunUpdates();  // Start
    ASSERT_TRUE(pool.started());
    EXPECT_EQ(pool.workerCount(), 2);
    EXPECT_EQ(Async::instance, &pool);

    Outcome out;
    TaskHandle task = scene.tasks().Start(AwaitResults(pool, out));
    ASSERT_TRUE(PumpUntil(clock, scene.tasks(), [&] { return !task.running(); }));
    EXPECT_EQ(out.value, 42);
    EXPECT_EQ(out.converted, 3.0);
    EXPECT_TRUE(out.voidDone);
    EXPECT_EQ(out.error, "decode failed");
    EXPECT_EQ(out.resumedOn, std::this_thread::get_id());
    EXPECT_NE(out.ranOn, std::this_thread::get_id());

    scene.Destroy(pool.gameObject());
    // Destroy only requests the removal and this call carries it out, so pool must not be used
    // from here on.
    scene.DestroyPending();
    EXPECT_EQ(Async::instance, nullptr);
    Async::ResetStatics();
}

TEST(AsyncTest, WithoutClusterInformationOneWorkerAndOnThisMachineOneFewerThanTheCores) {
    ManualClock clock;
    Scene scene(clock);
    Async& none = scene.CreateObject("a").AddComponent<Async>(nullptr);
    DevicePerformance host;
    Async& hosted = scene.CreateObject("b").AddComponent<Async>(&host);
    scene.RunUpdates();
    EXPECT_EQ(none.workerCount(), 1);
    const auto cores = static_cast<std::int32_t>(std::thread::hardware_concurrency());
    // hardware_concurrency may return 0 when the number is unknown; like one or two cores, that
    // gives a single worker.
    EXPECT_EQ(hosted.workerCount(), cores > 2 ? cores - 1 : 1);
    Async::ResetStatics();
}

TEST(AsyncTest, ByDefaultThePoolAsksTheInstalledPerformanceService) {
    ManualClock clock;
    Scene scene(clock);
    DevicePerformance clusters(ClusterInfo{2, 4});
    CpuBoost::SetDevice(&clusters);
    Async& withService = scene.CreateObject("a").AddComponent<Async>();
    // Cleared before RunUpdates on purpose: the first component still gets 4 workers, so the
    // device is picked up when the component is added, not when it starts.
    CpuBoost::SetDevice(nullptr);
    Async& without = scene.CreateObject("b").AddComponent<Async>();
    scene.RunUpdates();
    EXPECT_EQ(withService.workerCount(), 4);
    EXPECT_EQ(without.workerCount(), 1);
    Async::ResetStatics();
}

TEST(WorkerPoolTest, AWorkerSurvivesAThrowingFunction) {
    WorkerPool pool(1);
    // With a single worker, the good function can only run if the thread outlived this exception.
    Future<int> bad = pool.Run([]() -> int { throw std::logic_error("bad input"); });
    Future<int> good = pool.Run([] { return 5; });
    EXPECT_THROW(
        {
            try {
                bad.Get();
            } catch (const std::logic_error& e) {
                EXPECT_STREQ(e.what(), "bad input");
                // Rethrown so that EXPECT_THROW still sees the type after the message has been
                // checked.
                throw;
            }
        },
        std::logic_error);
    EXPECT_EQ(good.Get(), 5);
    Future<int> bad2 = pool.Run([]() -> int { throw 17; });  // not even a std::exception
    EXPECT_THROW(bad2.Get(), int);
    EXPECT_EQ(pool.Run([] { return 6; }).Get(), 6);
}

TEST(WorkerPoolTest, OneWorkerStartsActionsInQueueOrder) {
    WorkerPool pool(1);
    std::vector<int> order;  // touched by the one worker only
    std::vector<Future<void>> done;
    for (int i = 0; i < 50; ++i) done.push_back(pool.Run([&order, i] { order.push_back(i); }));
    // Waiting for every future makes the worker's writes to order visible here before they are
    // read.
    for (auto& f : done) f.Get();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
}

TEST(WorkerPoolTest, ActionsRunInParallel) {
    constexpr int kWorkers = 4;
    WorkerPool pool(kWorkers);
    // Each action waits for all the others to have started: only parallel workers get through.
    std::mutex m;
    std::condition_variable cv;
    int arrived = 0;
    std::vector<Future<bool>> all;
    for (int i = 0; i < kWorkers; ++i) {
        all.push_back(pool.Run([&] {
            std::unique_lock lock(m);
            ++arrived;
            cv.notify_all();
            // The wait releases the mutex, which lets the other actions in to count themselves.
            // With only three running at once, arrived would stay at 3 and the wait would return
            // false after five seconds.
            return cv.wait_for(lock, 5s, [&] { return arrived == kWorkers; });
        }));
    }
    for (auto& f : all) EXPECT_TRUE(f.Get());
}

TEST(WorkerPoolTest, StopDropsQueuedActionsAndWaitsForRunningOnes) {
    Gate gate;
    auto pool = std::make_unique<WorkerPool>(1);
    // Shows that the worker has taken the first action. Without it Stop might find that action
    // still queued and drop it.
    std::atomic<bool> started{false};
    Future<bool> running = pool->Run([&] {
        started = true;
        return gate.Wait();
    });
    while (!started) std::this_thread::sleep_for(1ms);
    Future<int> queued = pool->Run([] { return 1; });
    // The only worker is held by `running`, so `queued` stays queued until Stop drops it; the gate
    // opens once it has.
    std::thread opener([&] {
        while (pool->queuedCount() != 0) std::this_thread::sleep_for(1ms);
        gate.Open();
    });
    // Stop blocks until the running action ends, and that action waits for the gate, so the gate
    // has to be opened from another thread.
    pool->Stop();
    opener.join();
    EXPECT_TRUE(running.Get());
    // Dropping a queued action breaks its promise, so Get throws instead of blocking forever.
    EXPECT_THROW(queued.Get(), std::future_error);
    EXPECT_THROW(pool->Run([] { return 2; }), InvalidOperation);
    EXPECT_EQ(pool->workerCount(), 0);
    pool.reset();

    // Pools come and go cleanly, busy or idle.
    for (int round = 0; round < 20; ++round) {
        WorkerPool p(3);
        std::vector<Future<int>> results;
        for (int i = 0; i < round; ++i) results.push_back(p.Run([i] { return i; }));
        // Even rounds collect all results first; odd rounds let the pool be destroyed while
        // actions may still be queued or running.
        if (round % 2 == 0) {
            for (int i = 0; i < round; ++i) EXPECT_EQ(results[static_cast<std::size_t>(i)].Get(), i);
        }
    }
    // A pool without workers could never run anything, so the count must be at least 1.
    EXPECT_THROW(WorkerPool(0), std::invalid_argument);
}

}  // namespace
}  // namespace bramble::platform
