// Large blocks handed to the freeing thread are freed there, in order, and Wait sees them gone.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "core/background_free.h"

namespace bramble {
namespace {

// Records the thread that destroys it.
struct Witness {
    explicit Witness(std::shared_ptr<std::vector<std::thread::id>> log) : log_(std::move(log)) {}
    Witness(Witness&& other) noexcept = default;
    ~Witness() {
        if (log_) log_->push_back(std::this_thread::get_id());
    }
    std::shared_ptr<std::vector<std::thread::id>> log_;
};

TEST(BackgroundFree, OwnersAreDestroyedOnTheFreeingThreadBeforeWaitReturns) {
    auto log = std::make_shared<std::vector<std::thread::id>>();
    for (int i = 0; i < 3; ++i) BackgroundFree::Destroy(Witness(log));
    BackgroundFree::Wait();
    ASSERT_EQ(log->size(), 3u);
    for (const std::thread::id id : *log) EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_EQ((*log)[0], (*log)[2]);  // one thread frees them all
}

TEST(BackgroundFree, ByteBlocksOfAnySizeLeaveTheVectorEmpty) {
    for (const std::size_t size : {std::size_t{16}, BackgroundFree::kThreshold, std::size_t{8} << 20}) {
        SCOPED_TRACE(size);
        std::vector<std::uint8_t> bytes(size, 7);
        BackgroundFree::Bytes(std::move(bytes));
        EXPECT_TRUE(bytes.empty());  // NOLINT(bugprone-use-after-move): the call leaves it empty
    }
    BackgroundFree::Wait();
}

}  // namespace
}  // namespace bramble
