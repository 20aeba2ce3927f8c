/*
 * Checks a position stored as one signed number: zero and up count from the start, negative values
 * from the end, with -1 as the last element. Text, equality and hash follow that number, and
 * addition refuses to change its sign group.
 */
#include "core/index.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <unordered_set>

namespace bramble {
namespace {

TEST(Index, TextEqualityAndHash) {
    EXPECT_EQ(Index(-1).ToString(), "^1");
    EXPECT_EQ(Index(3).ToString(), "3");
    EXPECT_EQ(Index(0).ToString(), "0");
    // The magnitude 2147483648 does not fit in 32 signed bits, so the text needs a wider negation.
    EXPECT_EQ(Index(std::numeric_limits<std::int32_t>::min()).ToString(), "^2147483648");
    EXPECT_EQ(Index::Last, Index(-1));
    EXPECT_EQ(Index::FromEnd(2), Index(-2));
    EXPECT_TRUE(Index::Last.IsFromEnd());
    EXPECT_FALSE(Index(0).IsFromEnd());
    EXPECT_TRUE(Index(4).Equals(Index(4)));
    EXPECT_NE(Index(4), Index(-4));
    // Equal indexes must hash alike for the duplicate to drop out.
    const std::unordered_set<Index> set = {Index(1), Index(1), Index(-1)};
    EXPECT_EQ(set.size(), 2u);
}

// A result of 0 still counts from the start, so 2 + -2 is valid, but -1 + 1 would jump from the
// last element to the first.
TEST(Index, AdditionMayNotCrossBetweenEnds) {
    EXPECT_EQ(Index(2) + -1, Index(1));
    EXPECT_EQ(Index(2) + -2, Index(0));
    EXPECT_EQ(Index(-3) + 1, Index(-2));
    try {
        (void)(Index(-1) + 1);
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Invalid index addition");
    }
    EXPECT_THROW((void)(Index(0) + -1), std::invalid_argument);
    // Sums beyond 32 bits would wrap to the other sign in 32-bit arithmetic.
    EXPECT_THROW((void)(Index(std::numeric_limits<std::int32_t>::max()) + 1), std::invalid_argument);
    EXPECT_THROW((void)(Index(std::numeric_limits<std::int32_t>::min()) + -1), std::invalid_argument);
}

}  // namespace
}  // namespace bramble
