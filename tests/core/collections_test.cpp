#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/multi_value_dictionary.h"
#include "core/observable_list.h"

namespace bramble {
namespace {

TEST(MultiValueDictionary, ValuesInKeyOrder) {
    MultiValueDictionary<int, std::string> d;
    d.Add(5, "e1");
    d.Add(1, "a1");
    d.Add(5, "e2");
    d.Add(3, "c1");
    EXPECT_EQ(d.Values(), (std::vector<std::string>{"a1", "c1", "e1", "e2"}));
    std::vector<int> keys;
    for (const auto& [key, list] : d) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<int>{1, 3, 5}));

    EXPECT_EQ(*d.ValuesForRange(1, 5), (std::vector<std::string>{"a1", "c1"}));  // max excluded
    EXPECT_EQ(*d.ValuesForRange(2, 6), (std::vector<std::string>{"c1", "e1", "e2"}));
    EXPECT_TRUE(d.ValuesForRange(6, 100)->empty());

    d.Add(5, "e1");
    d.Remove(5, "e1");  // the first equal value only
    EXPECT_EQ(d[5], (std::vector<std::string>{"e2", "e1"}));
    d.Remove(3, "c1");  // the key goes with its last value
    keys.clear();
    for (const auto& [key, list] : d) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<int>{1, 5}));
    EXPECT_TRUE(d[9].empty());  // created on access
    d.Clear();
    EXPECT_TRUE(d.empty());
}

TEST(MultiValueDictionary, RangeResultIsCachedUntilTheContentChanges) {
    MultiValueDictionary<int, int> d;
    d.Add(1, 10);
    d.Add(4, 40);
    const auto first = d.ValuesForRange(0, 10);
    EXPECT_EQ(d.ValuesForRange(0, 10), first);  // the same list object
    EXPECT_NE(d.ValuesForRange(0, 5), first);   // other bounds: computed anew

    struct Step {
        const char* name;
        void (*change)(MultiValueDictionary<int, int>&);
        bool drops;
    };
    const std::vector<Step> steps = {
        {"Add", [](auto& m) { m.Add(2, 20); }, true},
        {"Remove of a present value", [](auto& m) { m.Remove(2, 20); }, true},
        {"Remove under a missing key", [](auto& m) { m.Remove(77, 1); }, false},
        {"Item access, even creating a key", [](auto& m) { m[8]; }, false},
        {"ContentChanged", [](auto& m) { m.ContentChanged(); }, true},
        {"Clear", [](auto& m) { m.Clear(); }, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        const auto before = d.ValuesForRange(0, 10);
        s.change(d);
        const auto after = d.ValuesForRange(0, 10);
        EXPECT_EQ(after == before, !s.drops);
    }
    // A result held by a caller stays intact after the cache lets it go.
    EXPECT_TRUE(d.ValuesForRange(0, 10)->empty());
    EXPECT_EQ(*first, (std::vector<int>{10, 40}));
}

TEST(ObservableList, RaisesForAddsAndRemovals) {
    ObservableList<int> list;
    std::vector<std::string> log;
    list.ItemAdded.Add([&](const int& i) { log.push_back("+" + std::to_string(i)); });
    const auto removed = list.ItemRemoved.Add([&](const int& i) {
        // Raised while the element is still in the list, except after RemoveAt.
        log.push_back("-" + std::to_string(i) + "/" + std::to_string(list.Count()));
    });
    list.Add(1);
    list.AddRange(std::vector<int>{2, 3, 4});
    EXPECT_EQ(log, (std::vector<std::string>{"+1", "+2", "+3", "+4"}));
    log.clear();

    list.RemoveAt(1);  // the element is taken out before the event
    EXPECT_EQ(log, (std::vector<std::string>{"-2/3"}));
    log.clear();

    // Operations outside the four raise nothing.
    list.Insert(0, 9);
    EXPECT_TRUE(list.Remove(9));
    list.Items().push_back(5);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(list.Last(), 5);

    list.Clear();  // 1, 3, 4, 5: all reported, in order, before the list is empty
    EXPECT_EQ(log, (std::vector<std::string>{"-1/4", "-3/4", "-4/4", "-5/4"}));
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_THROW(list.Last(), std::out_of_range);
    EXPECT_THROW(list.RemoveAt(0), std::out_of_range);

    log.clear();
    list.ItemRemoved.Remove(removed);
    list.Add(6);
    list.Clear();
    EXPECT_EQ(log, (std::vector<std::string>{"+6"}));
}

TEST(ObservableList, HandlersMayChangeTheListAndTheHandlers) {
    ObservableList<std::string> list;
    std::size_t self = 0;
    int calls = 0;
    self = list.ItemAdded.Add([&](const std::string& s) {
        ++calls;
        list.ItemAdded.Remove(self);  // a one-shot handler
        if (s == "a") list.Add("b");  // grows the list while it reports
    });
    list.Add("a");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(list.Count(), 2u);
    list.ItemRemoved.Add([&](const std::string&) { list.Items().push_back("late"); });
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
}

}  // namespace
}  // namespace bramble
