/*
 * Runs coroutine tasks and repeating timers against a Clock, advancing them only when RunTasks is
 * called, apart from a task's first stretch, which Start runs at once. A waiting task records its
 * resume point and wake condition in its TaskEntry through the Suspend functions; RunTasks tests
 * that condition, resumes what is due, then runs the timers. Entries and outside handles share a
 * control block whose entry pointer is nulled once the task or timer ends. Ended entries are only
 * marked, and RunTasks erases them after its loops, so indexes and entry pointers hold while
 * callbacks run.
 */
#include "platform/task.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "core/log.h"

namespace bramble::platform {
namespace detail {

// Heap-allocated so its address survives growth of the task list. The resume point is kept apart
// from root: waking uses the handle given at the latest wait, while completion is judged on root.
struct TaskEntry {
    TaskScheduler* scheduler = nullptr;
    Task root;
    std::coroutine_handle<> resumePoint;
    std::shared_ptr<TaskControl> control;
    HandleId owner;
    WaitKind wait = WaitKind::Frame;
    double deadline = 0;
    std::function<bool()> predicate;
    std::shared_ptr<ExternalSignal> signal;
    std::exception_ptr waitError;
    std::int64_t suspendFrame = 0;
    bool finished = false;
    bool executing = false;
    bool cancelRequested = false;
};

// due and interval are in seconds on the clock chosen by kind, so a Game timer and one of the
// other kind may advance at different rates.
struct TimerEntry {
    std::shared_ptr<TimerControl> control;
    std::function<void()> fn;
    double due = 0;
    double interval = 0;
    TimeKind kind = TimeKind::Game;
    HandleId owner;
    bool stopped = false;
};

namespace {

// Rethrowing is how the message is read out of an exception_ptr. The pointer must not be null.
std::string Describe(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "unknown exception";
    }
}

TaskEntry& Require(TaskEntry* entry) {
    if (!entry || !entry->scheduler) throw InvalidOperation("A task can only wait when a TaskScheduler runs it.");
    return *entry;
}

// The frame number recorded here keeps RunTasks from resuming the task again within the frame in
// which it began waiting.
void Park(TaskEntry& e, std::coroutine_handle<> h, WaitKind kind) {
    e.resumePoint = h;
    e.wait = kind;
    e.suspendFrame = e.scheduler->clock().frameCount();
}

}  // namespace

void Suspend(TaskEntry* entry, std::coroutine_handle<> h, WaitKind kind, double seconds) {
    TaskEntry& e = Require(entry);
    Park(e, h, kind);
    if (!(seconds > 0)) seconds = 0;  // negative and NaN waits last one frame
    const Clock& clock = e.scheduler->clock();
    // At time 10.0 a wait of 0.5 gives a deadline of 10.5. A wait of 0 is due at once, yet the
    // frame check in RunTasks still holds it until a later frame.
    if (kind == WaitKind::GameTime) e.deadline = clock.timeAsDouble() + seconds;
    if (kind == WaitKind::RealTime) e.deadline = clock.unscaledTimeAsDouble() + seconds;
}

void SuspendOnPredicate(TaskEntry* entry, std::coroutine_handle<> h, WaitKind kind, std::function<bool()> predicate) {
    TaskEntry& e = Require(entry);
    // Checked before Park, so a rejected wait leaves the entry unchanged.
    if (!predicate) throw std::invalid_argument("A wait needs a predicate.");
    Park(e, h, kind);
    e.predicate = std::move(predicate);
}

void SuspendOnSignal(TaskEntry* entry, std::coroutine_handle<> h, std::shared_ptr<ExternalSignal> signal) {
    TaskEntry& e = Require(entry);
    Park(e, h, WaitKind::External);
    e.signal = std::move(signal);
}

void RethrowWaitError(TaskEntry* entry) {
    // The exchange clears the stored error before throwing, so it is delivered once and cannot
    // resurface at a later wait.
    if (entry && entry->waitError) std::rethrow_exception(std::exchange(entry->waitError, nullptr));
}

}  // namespace detail

using detail::TaskEntry;
using detail::TimerEntry;
using detail::WaitKind;

TaskScheduler::TaskScheduler(Clock& clock) : clock_(&clock) {}

TaskScheduler::~TaskScheduler() {
    // From here Start returns an empty handle and new timers are not registered, even if a
    // destructor below asks for them.
    destroying_ = true;
    for (auto& t : timers_) {
        t->stopped = true;
        if (t->control) t->control->entry = nullptr;
    }
    for (auto& e : tasks_) {
        e->finished = true;
        e->control->entry = nullptr;
        e->control->scheduler = nullptr;
    }
    // Frames go after every handle is detached: a frame's destructors may touch other tasks.
    for (auto& e : tasks_) e->root = Task{};
}

TaskHandle TaskScheduler::Start(Task task, HandleId owner) {
    if (!task.valid() || task.done() || destroying_) return TaskHandle{};
    auto entry = std::make_unique<TaskEntry>();
    TaskEntry* e = entry.get();
    e->scheduler = this;
    e->owner = owner;
    e->root = std::move(task);
    // Waits reached from the coroutine need this entry, so it must be set before the first Resume.
    e->root.handle().promise().entry = e;
    e->resumePoint = e->root.handle();
    e->control = std::make_shared<detail::TaskControl>();
    e->control->scheduler = this;
    e->control->entry = e;
    e->suspendFrame = clock_->frameCount();
    tasks_.push_back(std::move(entry));
    TaskHandle handle(e->control);
    // Runs up to the first wait before returning. A task that finishes here gives a handle whose
    // entry is already null.
    Resume(*e);
    return handle;
}

void TaskScheduler::Resume(TaskEntry& e) {
    e.executing = true;
    e.resumePoint.resume();
    e.executing = false;
    if (e.root.done()) {
        // The error ends this task only: it is logged, and the caller of Resume carries on.
        if (auto error = e.root.handle().promise().exception) {
            log::Error("Exception in a task: " + detail::Describe(error));
        }
        Finish(e);
    } else if (e.cancelRequested) {
        Finish(e);
    }
}

void TaskScheduler::Finish(TaskEntry& e) {
    if (e.finished) return;
    // Set before the frame is destroyed, so a local's destructor that cancels this task again
    // finds nothing to do.
    e.finished = true;
    e.control->entry = nullptr;
    e.predicate = nullptr;
    e.signal.reset();
    e.root = Task{};  // may run destructors of the frame's locals
}

void TaskScheduler::CancelEntry(TaskEntry& e) {
    if (e.finished) return;
    // A running coroutine's frame must not be destroyed, so the request is noted and Resume
    // finishes the task when control returns.
    if (e.executing) {
        e.cancelRequested = true;  // released once it next waits
        e.control->entry = nullptr;
        return;
    }
    Finish(e);
}

void TaskHandle::Cancel() {
    if (!control_ || !control_->entry || !control_->scheduler) return;
    control_->scheduler->CancelEntry(*control_->entry);
}

void TaskScheduler::RunTasks() {
    // A task, predicate or timer callback that calls back in returns here, so the lists are not
    // erased from beneath the outer loops.
    if (running_) return;
    running_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{running_};

    const std::int64_t frame = clock_->frameCount();
    // Tasks started during the pass are appended beyond this count and wait for the next call.
    const std::size_t count = tasks_.size();
    for (std::size_t i = 0; i < count; ++i) {
        TaskEntry* e = tasks_[i].get();
        if (e->finished || e->cancelRequested) continue;
        // An owner that no longer resolves cancels the task before its predicate is run, since
        // that may refer to the owner.
        if (e->owner.valid() && !detail::ResolveHandle(e->owner)) {
            CancelEntry(*e);
            continue;
        }
        if (e->suspendFrame >= frame) continue;
        bool due = false;
        switch (e->wait) {
            case WaitKind::Frame: due = true; break;
            case WaitKind::GameTime: due = clock_->timeAsDouble() >= e->deadline; break;
            case WaitKind::RealTime: due = clock_->unscaledTimeAsDouble() >= e->deadline; break;
            case WaitKind::Until:
            case WaitKind::While:
                try {
                    // Until wakes on true, While on false.
                    due = e->predicate() == (e->wait == WaitKind::Until);
                } catch (...) {
                    // Waking the task lets the failure be rethrown inside it by RethrowWaitError,
                    // where its own code can catch it.
                    e->waitError = std::current_exception();
                    due = true;
                }
                break;
            case WaitKind::External: due = !e->signal || e->signal->ready(); break;
        }
        if (!due) continue;
        // Cleared before resuming, because the task may store a new predicate or signal at its
        // next wait.
        e->predicate = nullptr;
        e->signal.reset();
        Resume(*e);
    }
    RunTimers();
    std::erase_if(tasks_, [](const std::unique_ptr<TaskEntry>& e) { return e->finished && !e->executing; });
}

double TaskScheduler::Now(TimeKind kind) const {
    return kind == TimeKind::Game ? clock_->timeAsDouble() : clock_->unscaledTimeAsDouble();
}

void TaskScheduler::RunTimers() {
    const std::size_t count = timers_.size();
    for (std::size_t i = 0; i < count; ++i) {
        TimerEntry* t = timers_[i].get();
        if (t->stopped) continue;
        if (t->owner.valid() && !detail::ResolveHandle(t->owner)) {
            t->stopped = true;
            t->control->entry = nullptr;
            continue;
        }
        const double now = Now(t->kind);
        if (now < t->due) continue;
        // Stepping from the old due time avoids drift: due 1.0, interval 0.5, called at 1.2, gives
        // 1.5. Called at 3.0, 1.5 is already past, so the next is 3.5 and the missed calls are
        // dropped. This precedes the callback, so a throw keeps the schedule.
        t->due += t->interval;
        if (t->due <= now) t->due = now + t->interval;
        try {
            t->fn();
        } catch (const std::exception& ex) {
            log::Error(std::string("Exception in a repeating timer: ") + ex.what());
        } catch (...) {
            log::Error("Exception in a repeating timer: unknown exception");
        }
    }
    std::erase_if(timers_, [](const std::unique_ptr<TimerEntry>& t) { return t->stopped; });
}

void TaskScheduler::CancelAll() {
    // Tasks started by destructors during the loop lie beyond this count and are not cancelled.
    const std::size_t count = tasks_.size();
    for (std::size_t i = 0; i < count; ++i) CancelEntry(*tasks_[i]);
}

std::size_t TaskScheduler::taskCount() const noexcept {
    std::size_t n = 0;
    for (const auto& e : tasks_) n += (!e->finished && !e->cancelRequested) ? 1 : 0;
    return n;
}

std::size_t TaskScheduler::timerCount() const noexcept {
    std::size_t n = 0;
    for (const auto& t : timers_) n += t->stopped ? 0 : 1;
    return n;
}

RepeatingTimer::RepeatingTimer(TaskScheduler& scheduler, float delay, float interval, std::function<void()> fn,
                               TimeKind kind, HandleId owner) {
    // The negated comparison also rejects NaN.
    if (!(interval > 0) || !std::isfinite(interval)) {
        throw std::invalid_argument("A repeating timer needs an interval above 0.");
    }
    if (!fn) throw std::invalid_argument("A repeating timer needs a function.");
    // A negative or NaN delay makes the timer due at the next pass.
    if (!(delay > 0)) delay = 0;
    if (scheduler.destroying_) return;
    auto entry = std::make_unique<TimerEntry>();
    entry->fn = std::move(fn);
    entry->interval = interval;
    entry->kind = kind;
    entry->owner = owner;
    entry->due = scheduler.Now(kind) + delay;
    control_ = std::make_shared<detail::TimerControl>();
    control_->entry = entry.get();
    entry->control = control_;
    scheduler.timers_.push_back(std::move(entry));
}

// Only marks the entry, so a callback can stop its own timer while its function is still
// executing. Repeated calls do nothing.
void RepeatingTimer::Stop() noexcept {
    if (control_ && control_->entry) {
        control_->entry->stopped = true;
        control_->entry = nullptr;
    }
    control_.reset();
}

}  // namespace bramble::platform
