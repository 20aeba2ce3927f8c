#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/error.h"
#include "platform/device_performance.h"
#include "platform/scene.h"
#include "platform/task.h"

// Work off the main thread. A WorkerPool is a fixed set of threads taking actions from one
// first-in first-out queue under one lock; Run(func) queues func and hands back a Future that a
// main-thread task co_awaits:
//
//   Task Decode(Async& pool) {
//       Picture p = co_await pool.Run([bytes] { return DecodePicture(bytes); });
//   }
//
// Actions start in queue order and run in parallel on the workers. They must not touch
// main-thread objects; their results reach the main thread through the future. A function that
// throws delivers its exception to the future (the awaiting task gets it) and the worker goes on
// with the next action.
namespace bramble::platform {

namespace detail {
struct DeduceRunResult {};
template <class T, class F>
using RunResult =
    std::conditional_t<std::is_same_v<T, DeduceRunResult>, std::invoke_result_t<std::decay_t<F>&>, T>;
}  // namespace detail

class WorkerPool {
public:
    // Starts `workers` threads (std::invalid_argument below 1).
    explicit WorkerPool(std::int32_t workers);
    // Stop().
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    std::int32_t workerCount() const noexcept { return static_cast<std::int32_t>(threads_.size()); }

    // Queues func (any thread may call). Run<T>(func) converts the result to T; Run(func) takes
    // func's own result type. After Stop() it throws InvalidOperation.
    template <class T = detail::DeduceRunResult, class F>
    Future<detail::RunResult<T, F>> Run(F&& func) {
        using R = detail::RunResult<T, F>;
        Promise<R> promise;
        Future<R> future = promise.GetFuture();
        Enqueue(std::make_unique<JobOf<R, std::decay_t<F>>>(std::move(promise), std::forward<F>(func)));
        return future;
    }

    // Actions waiting for a worker.
    std::size_t queuedCount() const;

    // Ends the pool: actions still queued are dropped (their futures report
    // std::future_error(broken_promise)), running ones are waited for, the threads are joined.
    // Harmless when called again.
    void Stop();

private:
    struct Job {
        virtual ~Job() = default;
        virtual void Run() noexcept = 0;
    };
    template <class R, class F>
    struct JobOf final : Job {
        template <class G>
        JobOf(Promise<R> p, G&& g) : promise(std::move(p)), func(std::forward<G>(g)) {}
        void Run() noexcept override {
            try {
                if constexpr (std::is_void_v<R>) {
                    func();
                    promise.SetValue();
                } else {
                    promise.SetValue(static_cast<R>(func()));
                }
            } catch (...) {
                try {
                    promise.SetException(std::current_exception());
                } catch (...) {
                    // already delivered: nothing more to tell
                }
            }
        }
        Promise<R> promise;
        F func;
    };

    void Enqueue(std::unique_ptr<Job> job);
    void WorkerLoop();

    mutable std::mutex mutex_;
    std::condition_variable available_;
    std::deque<std::unique_ptr<Job>> queue_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

// The worker pool as a scene component. Its workers start when the component starts (the count
// from the device's CPU clusters, see WorkerCount) and stop when it is destroyed.
class Async final : public Component {
public:
    // The installed device performance service (the CPU boost device) gives the cluster
    // information; without one the pool has one worker.
    Async();
    // `performance` gives the cluster information (read now); nullptr when the device has no
    // performance service (one worker).
    explicit Async(const DevicePerformance* performance);
    ~Async() override;

    // The pool started last; null before any has started and once it is destroyed.
    static inline Async* instance = nullptr;
    static void ResetStatics() noexcept { instance = nullptr; }

    // Workers for B big and M medium cores: B - 1 when M is 0 or less, else M - 1 when B is 0,
    // else M; at least 1. One without cluster information.
    static std::int32_t WorkerCount(const std::optional<ClusterInfo>& clusters) noexcept;

    void Start() override;
    void OnDestroy() override;

    bool started() const noexcept { return pool_ != nullptr; }
    // 0 until started.
    std::int32_t workerCount() const noexcept { return pool_ ? pool_->workerCount() : 0; }

    // Queues func on the workers (see WorkerPool::Run); called on the main thread.
    // InvalidOperation before the component has started or once it is destroyed.
    template <class T = detail::DeduceRunResult, class F>
    Future<detail::RunResult<T, F>> Run(F&& func) {
        if (!pool_) throw InvalidOperation("The worker pool is not running.");
        return pool_->template Run<T>(std::forward<F>(func));
    }

private:
    void StopWorkers() noexcept;

    std::optional<ClusterInfo> clusters_;
    std::unique_ptr<WorkerPool> pool_;
};

}  // namespace bramble::platform
