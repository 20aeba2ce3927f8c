#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ranges>
#include <stdexcept>
#include <utility>
#include <vector>

namespace bramble {

// A list that reports what Add, AddRange, RemoveAt and Clear put in or take out. Every other list
// operation (through Items(), Insert, Remove ...) raises no event.
template <typename T>
class ObservableList {
public:
    using ListEventHandler = std::function<void(const T&)>;

    // A list of handlers: Add returns an id that Remove takes.
    class Event {
    public:
        std::size_t Add(ListEventHandler handler) {
            handlers_.emplace_back(++lastId_, std::move(handler));
            return lastId_;
        }
        void Remove(std::size_t id) {
            std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
        }
        std::size_t size() const { return handlers_.size(); }

    private:
        friend class ObservableList;
        void Raise(const T& item) const {
            // A copy, so that a handler may add or remove handlers.
            const auto handlers = handlers_;
            for (const auto& [id, handler] : handlers) handler(item);
        }
        std::vector<std::pair<std::size_t, ListEventHandler>> handlers_;
        std::size_t lastId_ = 0;
    };

    Event ItemAdded;
    Event ItemRemoved;

    ObservableList() = default;

    void Add(T item) {
        items_.push_back(item);
        ItemAdded.Raise(item);
    }

    template <std::ranges::input_range R>
    void AddRange(const R& items) {
        const std::vector<T> added(std::ranges::begin(items), std::ranges::end(items));
        items_.insert(items_.end(), added.begin(), added.end());
        for (const auto& item : added) ItemAdded.Raise(item);
    }

    void RemoveAt(std::size_t index) {
        if (index >= items_.size()) throw std::out_of_range("Index was out of range.");
        T element = std::move(items_[index]);
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
        ItemRemoved.Raise(element);
    }

    // Raises ItemRemoved for every element, in order, while they are still in the list; then
    // empties it.
    void Clear() {
        const std::vector<T> removed = items_;
        for (const auto& item : removed) ItemRemoved.Raise(item);
        items_.clear();
    }

    // The last element; std::out_of_range when the list is empty.
    const T& Last() const {
        if (items_.empty()) throw std::out_of_range("Index was out of range.");
        return items_.back();
    }

    // Ordinary list operations, without events.
    std::size_t Count() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const T& operator[](std::size_t i) const { return items_[i]; }
    T& operator[](std::size_t i) { return items_[i]; }
    const T& at(std::size_t i) const { return items_.at(i); }
    void Insert(std::size_t index, T item) {
        if (index > items_.size()) throw std::out_of_range("Index was out of range.");
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
    }
    bool Remove(const T& item) {
        const auto hit = std::find(items_.begin(), items_.end(), item);
        if (hit == items_.end()) return false;
        items_.erase(hit);
        return true;
    }
    // Position of the first equal element, or -1.
    std::int32_t IndexOf(const T& item) const {
        const auto hit = std::find(items_.begin(), items_.end(), item);
        return hit == items_.end() ? -1 : static_cast<std::int32_t>(hit - items_.begin());
    }
    bool Contains(const T& item) const { return IndexOf(item) >= 0; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    // The underlying list, for any other operation (sort, reverse ...); raises no event.
    std::vector<T>& Items() { return items_; }
    const std::vector<T>& Items() const { return items_; }

private:
    std::vector<T> items_;
};

}  // namespace bramble
