/*
 * Runs queued actions on a fixed set of threads and ties such a pool to a component's lifetime.
 * Enqueue() and WorkerLoop() meet at one locked queue; Stop() sets a flag under the same lock,
 * then joins the threads.
 */
#include "platform/async.h"

#include <stdexcept>
#include <system_error>

#include "core/cpu_boost.h"

namespace bramble::platform {

WorkerPool::WorkerPool(std::int32_t workers) {
    if (workers < 1) throw std::invalid_argument("A worker pool needs at least one worker.");
    threads_.reserve(static_cast<std::size_t>(workers));
    try {
        for (std::int32_t i = 0; i < workers; ++i) threads_.emplace_back([this] { WorkerLoop(); });
    } catch (...) {
        // A constructor that throws gets no destructor call, and destroying a joinable std::thread
        // terminates the program, so the threads already started are joined here.
        Stop();
        throw;
    }
}

WorkerPool::~WorkerPool() { Stop(); }

std::size_t WorkerPool::queuedCount() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void WorkerPool::Enqueue(std::unique_ptr<Job> job) {
    std::lock_guard lock(mutex_);
    // Tested under the lock that Stop() holds while emptying the queue, so no job can slip in
    // afterwards.
    if (stopping_) throw InvalidOperation("The worker pool has stopped.");
    queue_.push_back(std::move(job));
    available_.notify_one();
}

void WorkerPool::WorkerLoop() {
    for (;;) {
        std::unique_ptr<Job> job;
        {
            std::unique_lock lock(mutex_);
            available_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        job->Run();  // never throws: the job hands any exception to its future
    }
}

void WorkerPool::Stop() {
    std::deque<std::unique_ptr<Job>> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(queue_);
    }
    available_.notify_all();
    for (std::thread& t : threads_) {
        if (t.joinable()) t.join();
    }
    threads_.clear();
    // `dropped` goes here, outside the lock: each unfinished promise reports broken_promise.
}

Async::Async() : Async(dynamic_cast<const DevicePerformance*>(CpuBoost::Device())) {}

Async::Async(const DevicePerformance* performance)
    : clusters_(performance ? performance->clusterInfo() : std::nullopt) {}

Async::~Async() { StopWorkers(); }

std::int32_t Async::WorkerCount(const std::optional<ClusterInfo>& clusters) noexcept {
    if (!clusters) return 1;
    const std::int32_t big = clusters->big;
    const std::int32_t medium = clusters->medium;
    // 4 big and 0 medium cores give 3 workers, 1 big and 3 medium also give 3; 1 big alone gives
    // 0, which the next line raises to 1.
    std::int32_t n = medium <= 0 ? big - 1 : (big == 0 ? medium - 1 : medium);
    return n < 2 ? 1 : n;
}

void Async::Start() {
    instance = this;
    pool_ = std::make_unique<WorkerPool>(WorkerCount(clusters_));
}

void Async::OnDestroy() { StopWorkers(); }

void Async::StopWorkers() noexcept {
    pool_.reset();
    // Leaves the pointer alone when a component started later has taken it over.
    if (instance == this) instance = nullptr;
}

}  // namespace bramble::platform
