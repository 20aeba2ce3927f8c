#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace bramble {

// A map from sorted keys to lists of values, with a cached range query: asking the same range
// again returns the very same result list until the content changes.
template <typename TKey, typename TValue, typename Compare = std::less<TKey>>
class MultiValueDictionary {
public:
    using List = std::vector<TValue>;
    using Storage = std::map<TKey, List, Compare>;
    // The result of a range query; a holder keeps it alive after the cache drops it.
    using Result = std::shared_ptr<const List>;

    MultiValueDictionary() = default;

    // The key's list, created empty and stored when missing. This does not drop the cached range
    // result: a caller that changes the list calls ContentChanged().
    List& operator[](const TKey& key) { return m_storage[key]; }

    // Every value of every key, keys ascending, each key's values in list order.
    List Values() const {
        List out;
        for (const auto& [key, list] : m_storage) out.insert(out.end(), list.begin(), list.end());
        return out;
    }

    void Add(const TKey& key, TValue value) {
        m_storage[key].push_back(std::move(value));
        ContentChanged();
    }

    // Removes the first value equal to `value` under `key` (and the key once its list is empty).
    // A missing key changes nothing.
    void Remove(const TKey& key, const TValue& value) {
        const auto found = m_storage.find(key);
        if (found == m_storage.end()) return;
        auto& list = found->second;
        if (const auto hit = std::find(list.begin(), list.end(), value); hit != list.end()) list.erase(hit);
        if (list.empty()) m_storage.erase(found);
        ContentChanged();
    }

    void Clear() {
        m_storage.clear();
        ContentChanged();
    }

    // The values of the keys k with min <= k < max, keys ascending, as one list. The same list
    // object while the cache holds a result for the same bounds.
    Result ValuesForRange(const TKey& min, const TKey& max) {
        if (lastValues && Same(lastMin, min) && Same(lastMax, max)) return lastValues;
        auto values = std::make_shared<List>();
        const Compare less = m_storage.key_comp();
        for (auto it = m_storage.lower_bound(min); it != m_storage.end() && less(it->first, max); ++it)
            values->insert(values->end(), it->second.begin(), it->second.end());
        lastMin = min;
        lastMax = max;
        lastValues = std::move(values);
        return lastValues;
    }

    // Drops the cached range result.
    void ContentChanged() { lastValues.reset(); }

    // Key and list pairs in key order.
    typename Storage::const_iterator begin() const { return m_storage.begin(); }
    typename Storage::const_iterator end() const { return m_storage.end(); }
    bool empty() const { return m_storage.empty(); }

private:
    bool Same(const TKey& a, const TKey& b) const {
        const Compare less = m_storage.key_comp();
        return !less(a, b) && !less(b, a);
    }

    Storage m_storage;
    TKey lastMin{};
    TKey lastMax{};
    Result lastValues;
};

}  // namespace bramble
