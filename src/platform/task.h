#pragma once

#include <atomic>
#include <condition_variable>
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/error.h"
#include "platform/clock.h"
#include "platform/handle.h"

// Deferred tasks on C++20 coroutines, run on the main thread by a TaskScheduler:
//
//   Task Fade(Image& img) {
//       co_await WaitSeconds(0.5f);             // game time (stops while timeScale is 0)
//       co_await WaitRealSeconds(10);           // real time
//       co_await NextFrame();                   // the next frame's task phase
//       co_await WaitUntil([&] { return ready; });
//       int n = co_await worker.Run(...);       // a Future<int> completed by another thread
//       co_await OtherTask();                   // a sub-task; its exception reaches this task
//   }
//   TaskHandle h = scheduler.Start(Fade(img)); // runs now up to its first wait
//   h.Cancel();                                 // it never resumes again
//
// A coroutine lambda keeps its captures in the lambda object, not in the task: a lambda that
// captures must outlive its task (or pass what it needs as parameters, which the task copies).
//
// A suspended task is resumed at most once per frame, in the task phase of a later frame than the
// one it suspended in: every wait lasts at least one frame (except awaiting a Future that is
// already complete, which goes straight on). An exception escaping a task is logged with its
// message and the frame goes on.
namespace bramble::platform {

class Task;
class TaskScheduler;

enum class TimeKind : std::uint8_t { Game, Real };

namespace detail {

struct TaskEntry;

// State shared by a started task and its handles.
struct TaskControl {
    TaskScheduler* scheduler = nullptr;
    TaskEntry* entry = nullptr;  // null once the task has finished or was cancelled
};

// Something another thread completes; polled on the main thread at the task phase.
class ExternalSignal {
public:
    virtual ~ExternalSignal() = default;
    bool ready() const noexcept { return ready_.load(std::memory_order_acquire); }

protected:
    std::atomic<bool> ready_{false};
};

enum class WaitKind : std::uint8_t { Frame, GameTime, RealTime, Until, While, External };

// Called by the awaitables; throw InvalidOperation when the task is not run by a scheduler.
void Suspend(TaskEntry* entry, std::coroutine_handle<> h, WaitKind kind, double seconds);
void SuspendOnPredicate(TaskEntry* entry, std::coroutine_handle<> h, WaitKind kind,
                        std::function<bool()> predicate);
void SuspendOnSignal(TaskEntry* entry, std::coroutine_handle<> h, std::shared_ptr<ExternalSignal> signal);
// Rethrows an exception raised by a wait's predicate (delivered to the waiting task).
void RethrowWaitError(TaskEntry* entry);

}  // namespace detail

// The coroutine type of a deferred task. It owns its frame until a scheduler (or an awaiting
// task) takes it; a Task that is never started is simply destroyed.
class [[nodiscard]] Task {
public:
    struct promise_type {
        detail::TaskEntry* entry = nullptr;    // the scheduler's record of the outermost task
        std::coroutine_handle<> continuation;  // the awaiting task, for a sub-task
        std::exception_ptr exception;

        Task get_return_object() noexcept { return Task(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() const noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto next = h.promise().continuation;
                return next ? next : std::noop_coroutine();
            }
            void await_resume() const noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { exception = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    Task(Task&& other) noexcept : h_(std::exchange(other.h_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            if (h_) h_.destroy();
            h_ = std::exchange(other.h_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() {
        if (h_) h_.destroy();
    }

    bool valid() const noexcept { return static_cast<bool>(h_); }
    bool done() const noexcept { return h_ && h_.done(); }
    Handle handle() const noexcept { return h_; }

    // Awaiting a Task runs it as part of the awaiting task (started at once, resumed by the same
    // scheduler); the awaiter goes on when it ends, and gets its exception if it threw one.
    struct SubTaskAwaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(Handle parent) noexcept {
            child.promise().entry = parent.promise().entry;
            child.promise().continuation = parent;
            return child;
        }
        void await_resume() const {
            if (child && child.promise().exception) std::rethrow_exception(child.promise().exception);
        }
    };
    SubTaskAwaiter operator co_await() && noexcept { return SubTaskAwaiter{h_}; }
    SubTaskAwaiter operator co_await() & noexcept { return SubTaskAwaiter{h_}; }

private:
    explicit Task(Handle h) : h_(h) {}
    Handle h_;
};

// Resume after `seconds` of game time (scaled; never while timeScale stays 0).
struct WaitSeconds {
    explicit WaitSeconds(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const {
        detail::Suspend(h.promise().entry, h, detail::WaitKind::GameTime, seconds);
    }
    void await_resume() const noexcept {}
};

// Resume after `seconds` of real time (unaffected by timeScale).
struct WaitRealSeconds {
    explicit WaitRealSeconds(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const {
        detail::Suspend(h.promise().entry, h, detail::WaitKind::RealTime, seconds);
    }
    void await_resume() const noexcept {}
};

// Resume at the next frame's task phase.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const { detail::Suspend(h.promise().entry, h, detail::WaitKind::Frame, 0); }
    void await_resume() const noexcept {}
};

// Resume at the first task phase (from the next frame on) where the predicate holds. A predicate
// that throws ends the wait with its exception, raised in the task.
struct WaitUntil {
    explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    std::function<bool()> predicate;
    detail::TaskEntry* entry = nullptr;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) {
        entry = h.promise().entry;
        detail::SuspendOnPredicate(entry, h, detail::WaitKind::Until, std::move(predicate));
    }
    void await_resume() const { detail::RethrowWaitError(entry); }
};

// Resume at the first task phase (from the next frame on) where the predicate no longer holds.
struct WaitWhile {
    explicit WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {}
    std::function<bool()> predicate;
    detail::TaskEntry* entry = nullptr;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) {
        entry = h.promise().entry;
        detail::SuspendOnPredicate(entry, h, detail::WaitKind::While, std::move(predicate));
    }
    void await_resume() const { detail::RethrowWaitError(entry); }
};

namespace detail {

template <class T>
using FutureStored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <class T>
class FutureState final : public ExternalSignal {
public:
    using Stored = FutureStored<T>;

    void SetValue(Stored value) {
        {
            std::lock_guard lock(mutex_);
            if (ready_.load(std::memory_order_relaxed)) throw InvalidOperation("The result was already delivered.");
            value_.emplace(std::move(value));
            ready_.store(true, std::memory_order_release);
        }
        cv_.notify_all();
    }
    void SetException(std::exception_ptr error) {
        {
            std::lock_guard lock(mutex_);
            if (ready_.load(std::memory_order_relaxed)) throw InvalidOperation("The result was already delivered.");
            error_ = std::move(error);
            ready_.store(true, std::memory_order_release);
        }
        cv_.notify_all();
    }
    // Blocks until delivered; returns the value once (moved out) or rethrows the exception.
    Stored Take() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return ready_.load(std::memory_order_relaxed); });
        if (error_) std::rethrow_exception(error_);
        if (!value_) throw InvalidOperation("The result was already taken.");
        Stored out = std::move(*value_);
        value_.reset();
        return out;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::optional<Stored> value_;
    std::exception_ptr error_;
};

}  // namespace detail

// The receiving side of a result that another thread delivers through a Promise<T>. A task
// co_awaits it (resumed on the main thread at the next task phase after delivery; the value is
// returned, a delivered exception is thrown in the task). One consumer takes the result.
template <class T>
class Future {
public:
    Future() = default;
    explicit Future(std::shared_ptr<detail::FutureState<T>> state) : state_(std::move(state)) {}

    bool valid() const noexcept { return static_cast<bool>(state_); }
    bool ready() const noexcept { return state_ && state_->ready(); }

    // Blocks the calling thread until the result is delivered (for code outside tasks).
    T Get() {
        if (!state_) throw InvalidOperation("The future has no result to wait for.");
        if constexpr (std::is_void_v<T>) {
            state_->Take();
        } else {
            return state_->Take();
        }
    }

    struct Awaiter {
        std::shared_ptr<detail::FutureState<T>> state;
        bool await_ready() const noexcept { return !state || state->ready(); }
        void await_suspend(Task::Handle h) const { detail::SuspendOnSignal(h.promise().entry, h, state); }
        T await_resume() const {
            if (!state) throw InvalidOperation("The future has no result to wait for.");
            if constexpr (std::is_void_v<T>) {
                state->Take();
            } else {
                return state->Take();
            }
        }
    };
    Awaiter operator co_await() const noexcept { return Awaiter{state_}; }

private:
    std::shared_ptr<detail::FutureState<T>> state_;
};

// The delivering side, usable from any thread. A Promise destroyed without delivering delivers
// std::future_error(broken_promise), so an awaiting task never waits forever.
template <class T>
class Promise {
public:
    Promise() : state_(std::make_shared<detail::FutureState<T>>()) {}
    Promise(Promise&&) noexcept = default;
    Promise& operator=(Promise&& other) noexcept {
        if (this != &other) {
            Abandon();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    Promise(const Promise&) = delete;
    Promise& operator=(const Promise&) = delete;
    ~Promise() { Abandon(); }

    Future<T> GetFuture() const { return Future<T>(state_); }

    template <class U = T>
        requires(!std::is_void_v<U>)
    void SetValue(U value) {
        state_->SetValue(std::move(value));
    }
    template <class U = T>
        requires std::is_void_v<U>
    void SetValue() {
        state_->SetValue(std::monostate{});
    }
    void SetException(std::exception_ptr error) { state_->SetException(std::move(error)); }

private:
    void Abandon() noexcept;
    std::shared_ptr<detail::FutureState<T>> state_;
};

// A started task. Copies refer to the same task. A default handle refers to none.
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(std::shared_ptr<detail::TaskControl> control) : control_(std::move(control)) {}

    // The task never resumes again; its frame is released now (or, when the task cancels itself,
    // as soon as it next waits). Harmless on a finished task or a default handle.
    void Cancel();
    // Started and neither finished nor cancelled.
    bool running() const noexcept { return control_ && control_->entry != nullptr; }

private:
    std::shared_ptr<detail::TaskControl> control_;
};

namespace detail {
struct TimerEntry;
struct TimerControl {
    TimerEntry* entry = nullptr;  // null once stopped
};
}  // namespace detail

// Calls a function after a delay, then every interval, in the task phase, on game time (scaled)
// or real time. It fires at most once per frame: after a long frame the next call is one interval
// after the late one, with no burst of catch-up calls. An exception from the function is logged
// and the timer goes on. Stops when Stop() is called, when this object is destroyed, or when its
// owner (if given) has been destroyed.
class RepeatingTimer {
public:
    RepeatingTimer() = default;
    // delay < 0 counts as 0; interval must be > 0 (std::invalid_argument otherwise).
    RepeatingTimer(TaskScheduler& scheduler, float delay, float interval, std::function<void()> fn,
                   TimeKind kind = TimeKind::Game, HandleId owner = {});
    RepeatingTimer(RepeatingTimer&& other) noexcept : control_(std::move(other.control_)) {}
    RepeatingTimer& operator=(RepeatingTimer&& other) noexcept {
        if (this != &other) {
            Stop();
            control_ = std::move(other.control_);
        }
        return *this;
    }
    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;
    ~RepeatingTimer() { Stop(); }

    void Stop() noexcept;
    bool active() const noexcept { return control_ && control_->entry != nullptr; }

private:
    std::shared_ptr<detail::TimerControl> control_;
};

// Runs deferred tasks and repeating timers against one clock, on the main thread.
class TaskScheduler {
public:
    explicit TaskScheduler(Clock& clock);
    ~TaskScheduler();  // destroys every task frame still held
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;

    // Runs the task now up to its first wait (or its end) and keeps it until it ends. With an
    // owner, the task is dropped without resuming once the owner has been destroyed.
    TaskHandle Start(Task task, HandleId owner = {});

    // The task phase: resumes every task whose wait is over (in start order), then fires the due
    // timers (in creation order). A re-entrant call does nothing.
    void RunTasks();

    void CancelAll();
    std::size_t taskCount() const noexcept;   // running tasks
    std::size_t timerCount() const noexcept;  // active timers
    Clock& clock() const noexcept { return *clock_; }

private:
    friend class RepeatingTimer;
    friend class TaskHandle;
    friend void detail::Suspend(detail::TaskEntry*, std::coroutine_handle<>, detail::WaitKind, double);
    friend void detail::SuspendOnPredicate(detail::TaskEntry*, std::coroutine_handle<>, detail::WaitKind,
                                           std::function<bool()>);
    friend void detail::SuspendOnSignal(detail::TaskEntry*, std::coroutine_handle<>,
                                        std::shared_ptr<detail::ExternalSignal>);

    void Resume(detail::TaskEntry& entry);
    void Finish(detail::TaskEntry& entry);
    void CancelEntry(detail::TaskEntry& entry);
    void RunTimers();
    double Now(TimeKind kind) const;

    Clock* clock_;
    std::vector<std::unique_ptr<detail::TaskEntry>> tasks_;
    std::vector<std::unique_ptr<detail::TimerEntry>> timers_;
    bool running_ = false;
    bool destroying_ = false;
};

template <class T>
void Promise<T>::Abandon() noexcept {
    if (state_ && !state_->ready()) {
        try {
            state_->SetException(std::make_exception_ptr(std::future_error(std::future_errc::broken_promise)));
        } catch (...) {
            // delivered concurrently: nothing to do
        }
    }
    state_.reset();
}

}  // namespace bramble::platform
