/*
 * Checks the container helpers (end-relative access and removal, minimum and maximum by key, null
 * filtering, get-or-create, shuffling) together with random numbers, averages, a power-of-two test
 * and a scene lookup. The random functions share one generator, so the tests that need repeatable
 * draws seed it first and reset it at the end. Failing calls are checked for the exception and,
 * where it matters, for the exact message or for an unchanged container.
 */
#include "core/container_utils.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/math_utils.h"
#include "core/object_utils.h"
#include "core/random.h"

namespace bramble {
namespace {

TEST(ContainerUtils, IndexesFromEitherEnd) {
    std::vector<int> four = {10, 20, 30, 40};
    EXPECT_EQ(ContainerUtils::IndexAsInt(Index::Last, 4), 3);
    EXPECT_EQ(ContainerUtils::IndexAsInt(Index(1), 4), 1);
    EXPECT_EQ(ContainerUtils::Get(four, Index::Last), 40);
    EXPECT_EQ(ContainerUtils::Get(four, Index(0)), 10);
    // Two from the end of four elements is position 2.
    ContainerUtils::Get(four, Index::FromEnd(2)) = 31;  // a reference into the list
    EXPECT_EQ(four[2], 31);
    EXPECT_THROW(ContainerUtils::Get(four, Index(4)), std::out_of_range);
    EXPECT_THROW(ContainerUtils::Get(four, Index::FromEnd(5)), std::out_of_range);

    std::vector<int> five = {1, 2, 3, 4, 5};
    // Both ends are included: 2 through Last takes out the 3, 4 and 5.
    ContainerUtils::RemoveRange(five, Index(2), Index::Last);
    EXPECT_EQ(five, (std::vector<int>{1, 2}));
    std::deque<int> d = {1, 2, 3, 4, 5};
    ContainerUtils::RemoveRange(d, Index(1), Index(1));
    EXPECT_EQ(d, (std::deque<int>{1, 3, 4, 5}));
    // The span holds last - first + 1 elements, here 1 - 2 + 1 = 0, so an end just before the
    // start is accepted.
    ContainerUtils::RemoveRange(d, Index(2), Index(1));  // an empty span removes nothing
    EXPECT_EQ(d.size(), 4u);
    // Position 4 is one past the last of four elements, and an end of 0 for a start of 3 lies
    // further back than the empty span allows. Both calls must throw before anything is erased, as
    // the size check below shows.
    EXPECT_THROW(ContainerUtils::RemoveRange(d, Index(0), Index(4)), std::out_of_range);
    EXPECT_THROW(ContainerUtils::RemoveRange(d, Index(3), Index(0)), std::out_of_range);
    EXPECT_EQ(d.size(), 4u);
}

TEST(ContainerUtils, MinAndMaxTakeTheEarliestOnTies) {
    struct Item {
        float key;
        int id;
    };
    // Keys 3 and 1 both occur twice, so the ids tell which of two equal elements was picked.
    const std::vector<Item> items = {{3, 0}, {1, 1}, {1, 2}, {3, 3}};
    auto key = [](const Item& i) { return i.key; };
    EXPECT_EQ(ContainerUtils::MinElement(items, key).id, 1);
    EXPECT_EQ(ContainerUtils::MaxElement(items, key).id, 0);
    // No-number keys order below every number, wherever they stand.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Both NaN keys tie for lowest, so the minimum is the first of them, id 0. Plain < is false
    // whenever NaN takes part, so a comparison built on it alone would give results that depend on
    // the order of the elements.
    const std::vector<Item> withNan = {{nan, 0}, {2, 1}, {5, 2}, {nan, 3}};
    EXPECT_EQ(ContainerUtils::MaxElement(withNan, key).id, 2);
    EXPECT_EQ(ContainerUtils::MinElement(withNan, key).id, 0);

    const std::vector<Item> none;
    try {
        ContainerUtils::MaxElement(none, key);
        FAIL() << "no error";
    } catch (const InvalidOperation& e) {
        EXPECT_STREQ(e.what(), "MaxElement() on empty collection");
    }
    try {
        ContainerUtils::MinElement(none, key);
        FAIL() << "no error";
    } catch (const InvalidOperation& e) {
        EXPECT_STREQ(e.what(), "MinElement() on empty collection");
    }
}

TEST(ContainerUtils, NonNullAndValueOrDefault) {
    auto a = std::make_shared<int>(1), b = std::make_shared<int>(2);
    const std::vector<std::shared_ptr<int>> list = {nullptr, a, nullptr, b};
    EXPECT_EQ(ContainerUtils::NonNull(list), (std::vector<std::shared_ptr<int>>{a, b}));

    std::map<std::string, std::vector<int>> map;
    int made = 0;
    // Counts its calls, to show that the factory runs for a missing key but not for a present one.
    auto factory = [&] {
        ++made;
        return std::vector<int>{7};
    };
    // The result refers to the element stored in the map, so the 8 pushed here is still there at
    // the next lookup.
    ContainerUtils::ValueOrDefault(map, std::string("k"), factory).push_back(8);
    EXPECT_EQ(ContainerUtils::ValueOrDefault(map, std::string("k"), factory), (std::vector<int>{7, 8}));
    EXPECT_EQ(made, 1);
}

TEST(ContainerUtils, ShuffleIsUniformAndFollowsTheSeed) {
    random::Seed(1234);
    std::vector<int> first(20);
    for (int i = 0; i < 20; ++i) first[i] = i;
    ContainerUtils::Shuffle(first);
    // The same seed and the same starting order must give the same permutation; both lists
    // therefore begin as 0 to 19.
    random::Seed(1234);
    std::vector<int> second(20);
    for (int i = 0; i < 20; ++i) second[i] = i;
    ContainerUtils::Shuffle(second);
    EXPECT_EQ(first, second);
    std::vector<int> sorted = first;
    // Sorting must bring back 0 to 19, which shows that no element was lost or doubled.
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 20; ++i) EXPECT_EQ(sorted[i], i);

    // Each of the six orders of three elements comes up about equally often (a swap partner drawn
    // from the whole list would favour some orders by a third).
    std::map<std::array<int, 3>, int> seen;
    // 60000 runs over 6 orders give 10000 each on average, with a standard deviation of about 91,
    // so the margin of 600 is more than six deviations wide.
    for (int run = 0; run < 60000; ++run) {
        std::array<int, 3> v = {0, 1, 2};
        ContainerUtils::Shuffle(v);
        ++seen[v];
    }
    EXPECT_EQ(seen.size(), 6u);
    for (const auto& [order, count] : seen) EXPECT_NEAR(count, 10000, 600);

    std::vector<int> empty, one = {5};
    // Neither list has a pair to swap; the calls must simply leave them as they are.
    ContainerUtils::Shuffle(empty);
    ContainerUtils::Shuffle(one);
    EXPECT_EQ(one, std::vector<int>{5});
    random::Reset();
}

TEST(Random, ValuesStayInRange) {
    random::Seed(99);
    for (int i = 0; i < 10000; ++i) {
        const float v = random::Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        // The upper bound is excluded, so -3 to 3 can come up, while Value above may return 1
        // itself.
        const int r = random::Range(-3, 4);
        ASSERT_GE(r, -3);
        ASSERT_LT(r, 4);
    }
    // An empty or reversed interval gives the first bound instead of failing.
    EXPECT_EQ(random::Range(5, 5), 5);
    EXPECT_EQ(random::Range(5, 1), 5);
    random::Reset();
}

TEST(MathUtils, AverageAndPowerOfTwo) {
    const std::vector<float> numbers = {1.0f, 2.0f, 4.5f};
    EXPECT_FLOAT_EQ(MathUtils::Average(numbers), 2.5f);
    // The sum is taken in single precision, in order: 1e8 + 1 + 1 stays 1e8.
    const std::vector<float> large = {1e8f, 1.0f, 1.0f};
    // Floats near 1e8 are 8 apart, so each added 1 is rounded away.
    EXPECT_EQ(MathUtils::Average(large), 1e8f / 3.0f);
    // An empty list gives NaN, not an exception, and zero counts as a power of two below.
    EXPECT_TRUE(std::isnan(MathUtils::Average({})));
    EXPECT_TRUE(MathUtils::IsPowerOfTwo(0));
    EXPECT_TRUE(MathUtils::IsPowerOfTwo(1));
    EXPECT_TRUE(MathUtils::IsPowerOfTwo(0x80000000u));
    EXPECT_FALSE(MathUtils::IsPowerOfTwo(6));
    EXPECT_FALSE(MathUtils::IsPowerOfTwo(0xFFFFFFFFu));
}

struct Sprite {};
// Offers just the member template that the lookup calls and records the flag it was given. The
// flag starts as false, so a true afterwards can come only from the call.
struct FakeScene {
    bool askedInactive = false;
    std::vector<Sprite*> all;
    template <typename T>
    std::vector<T*> FindAllOfType(bool includeInactive) {
        askedInactive = includeInactive;
        return all;
    }
};

TEST(ObjectUtils, AsksTheSceneForInactiveObjectsToo) {
    Sprite s1, s2;
    FakeScene scene{false, {&s1, &s2}};
    const auto found = ObjectUtils::FindNonPersistentObjectsOfType<Sprite>(scene);
    EXPECT_TRUE(scene.askedInactive);
    EXPECT_EQ(found, (std::vector<Sprite*>{&s1, &s2}));
}

}  // namespace
}  // namespace bramble
