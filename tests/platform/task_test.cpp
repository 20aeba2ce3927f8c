/*
 * Drives coroutine tasks and repeating timers through frames made by hand. A task runs at once on
 * Start up to its first wait; after that it goes on only inside RunTasks, and at most once per
 * frame. Each frame moves the clock, begins the frame and then runs the task phase, in that order.
 * The tests cover waits on time, predicates, futures and other tasks, the ways a task can end, and
 * timers on game and real time. Since the test bodies pass references into coroutines, the locals
 * they refer to have to outlive the tasks.
 */
#include "platform/task.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "core/log.h"
#include "platform/scene.h"

namespace bramble::platform {
namespace {

using Log = std::vector<std::string>;

class TaskTest : public ::testing::Test {
protected:
    ManualClock clock;
    // Declared after the clock it is built on, so it is also destroyed first.
    TaskScheduler tasks{clock};

    // One frame's worth of the scheduler: the clock moves, then the task phase runs.
    void Frame(double seconds) {
        clock.Advance(seconds);
        clock.BeginFrame();
        tasks.RunTasks();
    }
};

// The float is copied into the coroutine frame but done stays a reference to the caller's counter.
Task WaitGame(float s, int& done) {
    co_await WaitSeconds(s);
    ++done;
}

Task WaitReal(float s, int& done) {
    co_await WaitRealSeconds(s);
    ++done;
}

TEST_F(TaskTest, GameTimeWaitsStopWhileTimeScaleIsZeroButRealTimeWaitsGoOn) {
    int game = 0;
    int real = 0;
    clock.SetTimeScale(0);
    tasks.Start(WaitGame(1, game));
    tasks.Start(WaitReal(1, real));
    Frame(0.5);
    EXPECT_EQ(real, 0);
    Frame(0.5);
    EXPECT_EQ(real, 1) << "one real second has passed";
    for (int i = 0; i < 10; ++i) Frame(1);
    EXPECT_EQ(game, 0) << "game time is frozen";
    // The real-time task has finished; the one left is still waiting for game time.
    EXPECT_EQ(tasks.taskCount(), 1u);

    clock.SetTimeScale(2);
    Frame(0.25);
    EXPECT_EQ(game, 0);
    Frame(0.25);
    EXPECT_EQ(game, 1) << "two 0.25 s frames at scale 2 make one game second";
    EXPECT_EQ(tasks.taskCount(), 0u);
}

Task Counter(int& frames, std::vector<std::int64_t>& seen, const Clock& clock) {
    for (;;) {
        seen.push_back(clock.frameCount());
        ++frames;
        co_await NextFrame();
    }
}

// Starts Counter from inside RunTasks, the case where a new task could wrongly be resumed a second
// time in the phase that created it.
Task Spawner(TaskScheduler& tasks, int& frames, std::vector<std::int64_t>& seen, const Clock& clock) {
    co_await NextFrame();
    tasks.Start(Counter(frames, seen, clock));  // started during the task phase
}

TEST_F(TaskTest, ATaskResumesAtMostOncePerFrameAndStartsAtOnce) {
    int frames = 0;
    std::vector<std::int64_t> seen;
    // This runs Spawner only up to its NextFrame, so Counter has not begun and seen is still
    // empty.
    tasks.Start(Spawner(tasks, frames, seen, clock));
    Frame(0.1);
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1})) << "its first part runs on Start";
    Frame(0.1);
    Frame(0.1);
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2, 3}));
    tasks.RunTasks();  // a second task phase in the same frame resumes nothing
    EXPECT_EQ(frames, 3);
}

TEST_F(TaskTest, WaitsEndAtTheFirstFrameThatReachesThem) {
    Log log;
    // The captures live in the lambda object, not in the coroutine frame, so the lambda is kept in
    // a variable that outlasts the task.
    auto body = [&]() -> Task {
        co_await WaitSeconds(0.5f);
        log.push_back("half");
        co_await WaitSeconds(0);  // still one frame
        log.push_back("zero");
        co_await WaitSeconds(-3);
        log.push_back("negative");
    };
    tasks.Start(body());
    Frame(0.25);
    EXPECT_TRUE(log.empty());
    Frame(0.25);
    EXPECT_EQ(log, (Log{"half"}));
    // No time passes, but it is a new frame, and that is all a wait of zero or less needs.
    Frame(0);
    EXPECT_EQ(log, (Log{"half", "zero"}));
    Frame(0);
    EXPECT_EQ(log, (Log{"half", "zero", "negative"}));
}

TEST_F(TaskTest, PredicateWaits) {
    bool open = false;
    int step = 0;
    auto body = [&]() -> Task {
        co_await WaitUntil([&] { return open; });
        step = 1;
        co_await WaitWhile([&] { return open; });
        step = 2;
        try {
            // The predicate is evaluated in the task phase, and what it throws comes out of this
            // co_await.
            co_await WaitUntil([]() -> bool { throw std::runtime_error("bad predicate"); });
        } catch (const std::runtime_error& e) {
            step = std::string(e.what()) == "bad predicate" ? 3 : -1;
        }
    };
    open = true;  // already true when the wait begins: still waits for the next frame
    tasks.Start(body());
    EXPECT_EQ(step, 0);
    Frame(0.1);
    EXPECT_EQ(step, 1);
    Frame(0.1);
    EXPECT_EQ(step, 1);
    open = false;
    Frame(0.1);
    // The task has already reached the throwing wait in this frame, but its predicate is first
    // asked in the next one, so step is still 2.
    EXPECT_EQ(step, 2);
    Frame(0.1);
    EXPECT_EQ(step, 3) << "a throwing predicate reaches the task";
}

// Notes when the task frame is released.
struct Guard {
    bool* released;
    ~Guard() { *released = true; }
};

TEST_F(TaskTest, CancellationStopsResumingAndReleasesTheFrame) {
    bool released = false;
    int resumed = 0;
    auto body = [&]() -> Task {
        // Lives in the coroutine frame, so its destructor runs when the frame is destroyed even
        // though the loop never ends.
        Guard g{&released};
        for (;;) {
            co_await NextFrame();
            ++resumed;
        }
    };
    TaskHandle h = tasks.Start(body());
    Frame(0.1);
    EXPECT_EQ(resumed, 1);
    EXPECT_TRUE(h.running());
    TaskHandle copy = h;
    // Copies of a handle refer to the same task: cancelling this one also stops h, and the frame
    // is released within the call, not at the next frame.
    copy.Cancel();
    EXPECT_FALSE(h.running());
    EXPECT_TRUE(released);
    Frame(0.1);
    EXPECT_EQ(resumed, 1);
    h.Cancel();  // harmless again
    TaskHandle{}.Cancel();

    // A task cancelling itself ends at its next wait.
    TaskHandle self;
    int after = 0;
    auto selfCancel = [&]() -> Task {
        co_await NextFrame();
        // self is assigned when Start returns; the wait above makes sure that has happened. The
        // running code cannot be torn down here, so after still becomes 1 and the second increment
        // is never reached.
        self.Cancel();
        ++after;
        co_await NextFrame();
        ++after;
    };
    self = tasks.Start(selfCancel());
    Frame(0.1);
    Frame(0.1);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(tasks.taskCount(), 0u);
}

class Owner : public Component {};

TEST(TaskOwner, ATaskStartedByAComponentEndsWithIt) {
    ManualClock clock;
    Scene scene(clock);
    Owner& owner = scene.CreateObject("o").AddComponent<Owner>();
    int ticks = 0;
    auto body = [&]() -> Task {
        for (;;) {
            co_await NextFrame();
            ++ticks;
        }
    };
    TaskHandle h = owner.StartTask(body());
    // The clock is not advanced, as NextFrame depends on a new frame and not on elapsed time.
    clock.BeginFrame();
    scene.tasks().RunTasks();
    EXPECT_EQ(ticks, 1);
    scene.Destroy(owner.gameObject());
    scene.DestroyPending();
    clock.BeginFrame();
    scene.tasks().RunTasks();
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(h.running());
}

Task Failing(int& reached) {
    co_await NextFrame();
    ++reached;
    throw std::runtime_error("task went wrong");
}

Task Parent(Log& log) {
    log.push_back("parent begins");
    // The temporary lambda lives until the end of the whole co_await expression, so its captures
    // remain valid while the child waits.
    co_await [&]() -> Task {
        log.push_back("child begins");
        co_await WaitSeconds(1);
        log.push_back("child ends");
    }();
    log.push_back("parent goes on");
    try {
        int reached = 0;
        // reached is kept in the parent's coroutine frame, so the child's reference survives the
        // wait.
        co_await Failing(reached);
    } catch (const std::exception& e) {
        log.push_back(std::string("caught ") + e.what());
    }
}

TEST_F(TaskTest, SubTasksRunInsideTheirParentAndPassExceptionsUp) {
    Log log;
    tasks.Start(Parent(log));
    EXPECT_EQ(log, (Log{"parent begins", "child begins"}));
    Frame(0.5);
    Frame(0.5);
    // The child's end and the parent's next step fall in the same frame. The parent then enters
    // Failing, which waits for one more frame before it throws.
    EXPECT_EQ(log, (Log{"parent begins", "child begins", "child ends", "parent goes on"}));
    Frame(0.1);
    EXPECT_EQ(log.back(), "caught task went wrong");
    EXPECT_EQ(tasks.taskCount(), 0u);
}

TEST_F(TaskTest, AnEscapingExceptionIsLoggedAndOtherTasksGoOn) {
    int reached = 0;
    int other = 0;
    log::Capture capture;
    tasks.Start(Failing(reached));
    // Its 0.05 seconds are over in the same frame in which the first task throws, so both are
    // handled in one task phase.
    tasks.Start(WaitGame(0.05f, other));
    Frame(0.1);
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(other, 1);
    EXPECT_TRUE(capture.contains("task went wrong"));
    EXPECT_EQ(tasks.taskCount(), 0u);
}

// The future is taken by value so that the coroutine owns it while it waits.
Task Consume(Future<int> f, std::vector<int>& got, std::thread::id& where, std::string& error) {
    try {
        got.push_back(co_await f);
    } catch (const std::exception& e) {
        error = e.what();
    }
    where = std::this_thread::get_id();
}

TEST_F(TaskTest, AFutureCompletedByAWorkerResumesTheTaskOnTheMainThread) {
    std::vector<int> got;
    std::thread::id where;
    std::string error;
    Promise<int> promise;
    tasks.Start(Consume(promise.GetFuture(), got, where, error));
    std::thread worker([p = std::move(promise)]() mutable { p.SetValue(42); });
    // After the join the value has surely been delivered, so an empty got proves that delivery
    // alone does not resume the task.
    worker.join();
    EXPECT_TRUE(got.empty()) << "the result waits for the task phase";
    Frame(0.1);
    EXPECT_EQ(got, std::vector<int>{42});
    EXPECT_EQ(where, std::this_thread::get_id());

    // An exception from the worker reaches the task.
    Promise<int> failing;
    tasks.Start(Consume(failing.GetFuture(), got, where, error));
    std::thread thrower([&] { failing.SetException(std::make_exception_ptr(std::runtime_error("decode failed"))); });
    thrower.join();
    Frame(0.1);
    EXPECT_EQ(error, "decode failed");

    // A promise dropped without a result does not leave the task waiting forever.
    error.clear();
    {
        // Destroyed at the end of this block without a value, which the waiting task sees as an
        // exception in the next frame.
        Promise<int> dropped;
        tasks.Start(Consume(dropped.GetFuture(), got, where, error));
    }
    Frame(0.1);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(tasks.taskCount(), 0u);

    // An already delivered result goes straight on.
    Promise<int> early;
    // With the result already there, co_await does not suspend, so 7 arrives during Start without
    // any frame.
    early.SetValue(7);
    EXPECT_THROW(early.SetValue(8), InvalidOperation);
    tasks.Start(Consume(early.GetFuture(), got, where, error));
    EXPECT_EQ(got, (std::vector<int>{42, 7}));

    Promise<void> done;
    Future<void> f = done.GetFuture();
    EXPECT_FALSE(f.ready());
    done.SetValue();
    EXPECT_TRUE(f.ready());
    f.Get();
}

TEST_F(TaskTest, RepeatingTimersFireAfterTheDelayThenEveryIntervalWithoutBursts) {
    std::vector<float> fired;
    RepeatingTimer timer(tasks, 5, 1, [&] { fired.push_back(clock.time()); });
    EXPECT_TRUE(timer.active());
    for (int i = 0; i < 4; ++i) Frame(1);
    EXPECT_TRUE(fired.empty());
    Frame(1);  // t = 5
    Frame(0.5);
    Frame(0.5);  // t = 6
    EXPECT_EQ(fired, (std::vector<float>{5, 6}));
    // Time goes from 6 to 9.5 past the due times 7, 8 and 9, yet the timer fires once. The next
    // call is due at 9.5 + 1 = 10.5, so the frame ending at 10 fires nothing.
    Frame(3.5);  // one long frame: one call, the next one an interval later
    Frame(0.5);
    EXPECT_EQ(fired, (std::vector<float>{5, 6, 9.5f}));
    Frame(0.5);
    EXPECT_EQ(fired, (std::vector<float>{5, 6, 9.5f, 10.5f}));

    timer.Stop();
    EXPECT_FALSE(timer.active());
    Frame(5);
    EXPECT_EQ(fired.size(), 4u);
    // It is the interval of 0 that is refused; a delay of 0 is allowed, as the next test shows.
    EXPECT_THROW(RepeatingTimer(tasks, 0, 0, [] {}), std::invalid_argument);
}

TEST_F(TaskTest, TimersOnRealTimeIgnoreTimeScaleAndSurviveTheirExceptions) {
    int game = 0;
    int real = 0;
    clock.SetTimeScale(0);
    RepeatingTimer onGame(tasks, 0.5f, 0.5f, [&] { ++game; });
    // Throws on every call, so a count of 4 after four frames shows that an exception is logged
    // and does not stop the timer.
    RepeatingTimer onReal(tasks, 0.5f, 0.5f, [&] {
        ++real;
        throw std::runtime_error("timer failed");
    }, TimeKind::Real);
    log::Capture capture;
    for (int i = 0; i < 4; ++i) Frame(0.5);
    EXPECT_EQ(game, 0);
    EXPECT_EQ(real, 4);
    EXPECT_TRUE(capture.contains("timer failed"));
    {
        RepeatingTimer scoped(tasks, 0, 1, [&] { ++game; });
    }
    Frame(0.5);
    EXPECT_EQ(game, 0) << "a destroyed timer never fires";
    // Only onGame and onReal are left; the scoped timer was removed when it was destroyed.
    EXPECT_EQ(tasks.timerCount(), 2u);
}

}  // namespace
}  // namespace bramble::platform
