#include "core/background_free.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace bramble {

namespace {

// Set once the freeing thread has been stopped at exit: late owners are freed where they stand.
// Trivially destructible, so it stays readable while other statics are destroyed.
std::atomic<bool> stopped{false};

// One thread, started on the first hand-over, that destroys what it is given in order.
class Freer {
public:
    ~Freer() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
        stopped.store(true, std::memory_order_release);
    }

    void Push(std::unique_ptr<BackgroundFree::Item> item) {
        {
            std::lock_guard lock(mutex_);
            if (!stop_) {
                if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
                queue_.push_back(std::move(item));
                ++pushed_;
            }
        }
        wake_.notify_one();
        item.reset();  // refused while stopping: freed here
    }

    void Wait() {
        std::unique_lock lock(mutex_);
        const std::uint64_t target = pushed_;
        done_.wait(lock, [&] { return freed_ >= target; });
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping with nothing left
            std::unique_ptr<BackgroundFree::Item> item = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            item.reset();
            lock.lock();
            ++freed_;
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<std::unique_ptr<BackgroundFree::Item>> queue_;
    std::uint64_t pushed_ = 0;
    std::uint64_t freed_ = 0;
    bool stop_ = false;
    std::thread thread_;
};

Freer& TheFreer() {
    static Freer freer;
    return freer;
}

}  // namespace

void BackgroundFree::Push(std::unique_ptr<Item> item) {
    if (stopped.load(std::memory_order_acquire)) return;  // shutting down: `item` goes here
    TheFreer().Push(std::move(item));
}

void BackgroundFree::Bytes(std::vector<std::uint8_t>&& bytes) {
    std::vector<std::uint8_t> taken = std::move(bytes);
    bytes.clear();
    if (taken.capacity() < kThreshold) return;
    Destroy(std::move(taken));
}

void BackgroundFree::Wait() {
    if (stopped.load(std::memory_order_acquire)) return;
    TheFreer().Wait();
}

}  // namespace bramble
