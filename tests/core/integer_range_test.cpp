/*
 * Checks integer ranges that include their start and exclude their end: text form, parsing, hash
 * and an Intersect that cuts the other range away. Parse works with a caller's cursor, which moves
 * past the range on success and stays put on failure, so ranges can be read one after another. The
 * float range factories are checked at the end.
 */
#include "core/integer_range.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error.h"
#include "core/float_range.h"

namespace bramble {
namespace {

TEST(IntegerRange, BasicsAndText) {
    const IntegerRange r(3, 7);
    EXPECT_EQ(r.ToString(), "[3,7)");
    EXPECT_EQ(IntegerRange(-5, -1).ToString(), "[-5,-1)");
    EXPECT_EQ(r.Length(), 4);
    EXPECT_FALSE(r.Empty());
    EXPECT_TRUE(IntegerRange(7, 7).Empty());
    // A start beyond the end also counts as empty.
    EXPECT_TRUE(IntegerRange(8, 7).Empty());
    EXPECT_TRUE(r.Equals(IntegerRange(3, 7)));
    EXPECT_NE(r, IntegerRange(3, 8));
    // The hash is the end plus the start shifted left by 16 bits: 7 + 196608 = 196615.
    EXPECT_EQ(r.GetHashCode(), 7 + (3 << 16));
}

TEST(IntegerRange, ParsesRangesOneAfterAnother) {
    const std::string text = "[12,40)[50,52)";
    std::size_t pos = 0;
    EXPECT_EQ(IntegerRange::Parse(text, pos), IntegerRange(12, 40));
    // "[12,40)" has seven characters, so the cursor now stands on the second "[".
    EXPECT_EQ(pos, 7u);
    EXPECT_EQ(IntegerRange::Parse(text, pos), IntegerRange(50, 52));
    EXPECT_EQ(pos, 14u);
    EXPECT_THROW(IntegerRange::Parse(text, pos), InvalidOperation);  // at the end

    pos = 0;
    const std::string negative = "[-3,-1)";
    EXPECT_EQ(IntegerRange::Parse(negative, pos), IntegerRange(-3, -1));
}

TEST(IntegerRange, RefusesMalformedText) {
    struct Case {
        const char* text;
        bool shape;  // true: the shape is wrong (InvalidOperation); false: a number is (FormatError)
    };
    // An absent number, as in "[,5)", counts as a wrong shape; text that is present but is no
    // 32-bit integer counts as a wrong number.
    const std::vector<Case> cases = {
        {"12,40)", true},  {"[12,40", true},   {"[12 40)", true}, {"", true},
        {"[,5)", true},    {"[1,)", true},     {"[", true},
        {"[a,40)", false}, {"[12,4x)", false}, {"[1.5,2)", false},
        {"[1,2147483648)", false},  // does not fit in 32 bits
        {"[1,)[2,3)", false},       // the ")" found belongs to the next range
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::size_t pos = 0;
        if (c.shape) {
            EXPECT_THROW(IntegerRange::Parse(c.text, pos), InvalidOperation);
        } else {
            EXPECT_THROW(IntegerRange::Parse(c.text, pos), FormatError);
        }
        // The cursor must not move on failure, whichever exception is thrown.
        EXPECT_EQ(pos, 0u);
    }
}

TEST(IntegerRange, IntersectKeepsWhatTheOtherDoesNotCoverAtAnEnd) {
    struct Case {
        IntegerRange self, other, expected;
    };
    // Where the other range covers one end, that end is cut off: [0,10) with [5,15) leaves [0,5).
    // A range in the middle, [3,5), leaves the front part alone, [0,3), and full cover leaves an
    // empty range. If self is empty the result is the other range, even an empty one; if just the
    // other is empty, self comes back. Ranges that merely touch change nothing.
    const std::vector<Case> cases = {
        {{0, 10}, {5, 15}, {0, 5}},   {{5, 15}, {0, 10}, {10, 15}}, {{5, 8}, {0, 20}, {8, 8}},
        {{0, 10}, {3, 5}, {0, 3}},    {{0, 10}, {20, 30}, {0, 10}}, {{0, 10}, {0, 10}, {10, 10}},
        {{5, 5}, {1, 2}, {1, 2}},     {{1, 2}, {9, 3}, {1, 2}},     {{5, 5}, {7, 7}, {7, 7}},
        {{0, 10}, {10, 20}, {0, 10}}, {{10, 20}, {0, 10}, {10, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.self.ToString() + " with " + c.other.ToString());
        EXPECT_EQ(c.self.Intersect(c.other), c.expected);
    }
}

TEST(FloatRange, Factories) {
    EXPECT_EQ(FloatRange(), FloatRange(0, 0));
    EXPECT_EQ(FloatRange::Degenerate(2.5f), FloatRange(2.5f, 2.5f));
    // The smaller value becomes the start, whichever argument it came in.
    EXPECT_EQ(FloatRange::FromEitherOrder(3, -1), FloatRange(-1, 3));
    EXPECT_EQ(FloatRange::FromEitherOrder(-1, 3), FloatRange(-1, 3));
}

}  // namespace
}  // namespace bramble
