#pragma once

// Large blocks freed on a thread of their own. Giving many megabytes back to the system costs
// the thread that frees them a millisecond or more (the pages are returned one by one), which the
// main thread cannot spare in the frame that swaps a full-screen picture. Owners of such blocks
// hand them over here instead of freeing them where they stand.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace bramble {

class BackgroundFree {
public:
    // Blocks at least this large go to the freeing thread; smaller ones are freed at once.
    static constexpr std::size_t kThreshold = std::size_t{1} << 20;

    // Takes the vector's block (the vector is left empty) and frees it on the freeing thread when
    // it holds at least kThreshold bytes, here otherwise.
    static void Bytes(std::vector<std::uint8_t>&& bytes);

    // Destroys `owner` on the freeing thread (at once, here, once the process is shutting down).
    template <class T>
    static void Destroy(T&& owner) {
        Push(std::make_unique<Holder<std::decay_t<T>>>(std::forward<T>(owner)));
    }

    // Returns once everything handed over before the call has been freed.
    static void Wait();

    // What the freeing thread holds: one owner, destroyed with it.
    struct Item {
        virtual ~Item() = default;
    };

private:
    template <class T>
    struct Holder final : Item {
        explicit Holder(T&& v) : value(std::move(v)) {}
        explicit Holder(const T& v) : value(v) {}
        T value;
    };
    static void Push(std::unique_ptr<Item> item);
};

}  // namespace bramble
