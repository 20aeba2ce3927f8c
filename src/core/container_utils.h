#pragma once

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <ranges>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/index.h"
#include "core/random.h"

namespace bramble {

// List helpers over any standard container.
struct ContainerUtils {
    // The position `index` stands for in a list of `count` elements.
    static constexpr std::int32_t IndexAsInt(Index index, std::int32_t count) {
        return index.Value >= 0 ? index.Value : index.Value + count;
    }

    // The element at `index`; std::out_of_range when it resolves outside the list.
    template <std::ranges::random_access_range R>
    static decltype(auto) Get(R& list, Index index) {
        const auto i = Resolve(list, index);
        return std::ranges::begin(list)[i];
    }

    // Removes the elements from `startIdx` to `endIdx`, both included. std::out_of_range when
    // either resolves outside the list or the end lies more than one before the start.
    template <typename List>
    static void RemoveRange(List& list, Index startIdx, Index endIdx) {
        const auto count = static_cast<std::int64_t>(std::size(list));
        const std::int64_t first = IndexAsInt64(startIdx, count);
        const std::int64_t last = IndexAsInt64(endIdx, count);
        if (first < 0 || first > count || last >= count || last < first - 1)
            throw std::out_of_range("Index was out of range.");
        const auto begin = std::begin(list);
        list.erase(std::next(begin, static_cast<std::ptrdiff_t>(first)),
                   std::next(begin, static_cast<std::ptrdiff_t>(last + 1)));
    }

    // The element whose selected key is largest (the earliest on ties). InvalidOperation
    // "MaxElement() on empty collection" for an empty list. NaN keys order below every number.
    template <std::ranges::forward_range R, typename Selector>
    static decltype(auto) MaxElement(R& list, Selector selector) {
        return *Best(list, selector, "MaxElement() on empty collection",
                     [](const auto& a, const auto& b) { return KeyLess(b, a); });
    }

    // The element whose selected key is smallest (the earliest on ties). InvalidOperation
    // "MinElement() on empty collection" for an empty list.
    template <std::ranges::forward_range R, typename Selector>
    static decltype(auto) MinElement(R& list, Selector selector) {
        return *Best(list, selector, "MinElement() on empty collection",
                     [](const auto& a, const auto& b) { return KeyLess(a, b); });
    }

    // The elements that are not null (pointers, smart pointers, handles, optionals), in order.
    template <std::ranges::input_range R>
    static auto NonNull(const R& sequence) {
        std::vector<std::ranges::range_value_t<R>> out;
        for (const auto& e : sequence)
            if (static_cast<bool>(e)) out.push_back(e);
        return out;
    }

    // Shuffles in place with the engine's random generator: each position from the first to the
    // last but one swaps with a position drawn uniformly from itself to the end.
    template <std::ranges::random_access_range R>
    static void Shuffle(R& list) {
        const auto count = static_cast<std::int64_t>(std::ranges::size(list));
        auto it = std::ranges::begin(list);
        for (std::int64_t i = 0; i + 1 < count; ++i) {
            const auto j = random::Range(static_cast<std::int32_t>(i), static_cast<std::int32_t>(count));
            using std::swap;
            swap(it[i], it[j]);
        }
    }

    // The value stored under `key`; when missing, `factory()` makes one, stored under the key.
    template <typename Map, typename Key, typename Factory>
    static auto& ValueOrDefault(Map& dictionary, const Key& key, Factory factory) {
        auto found = dictionary.find(key);
        if (found == dictionary.end()) found = dictionary.emplace(key, factory()).first;
        return found->second;
    }

private:
    static constexpr std::int64_t IndexAsInt64(Index index, std::int64_t count) {
        return index.Value >= 0 ? index.Value : index.Value + count;
    }

    template <typename R>
    static std::ptrdiff_t Resolve(R& list, Index index) {
        const auto count = static_cast<std::int64_t>(std::ranges::size(list));
        const std::int64_t i = IndexAsInt64(index, count);
        if (i < 0 || i >= count) throw std::out_of_range("Index was out of range.");
        return static_cast<std::ptrdiff_t>(i);
    }

    template <typename K>
    static bool KeyLess(const K& a, const K& b) {
        if constexpr (std::is_floating_point_v<K>) {
            if (std::isnan(a)) return !std::isnan(b);
            if (std::isnan(b)) return false;
        }
        return a < b;
    }

    // The first element whose key no later element beats.
    template <typename R, typename Selector, typename Beats>
    static auto Best(R& list, Selector& selector, const char* emptyMessage, Beats beats) {
        auto it = std::ranges::begin(list);
        const auto end = std::ranges::end(list);
        if (it == end) throw InvalidOperation(emptyMessage);
        auto best = it;
        auto bestKey = selector(*it);
        for (++it; it != end; ++it) {
            auto key = selector(*it);
            if (beats(key, bestKey)) {
                best = it;
                bestKey = std::move(key);
            }
        }
        return best;
    }
};

}  // namespace bramble
