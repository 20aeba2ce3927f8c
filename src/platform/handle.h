#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>

namespace bramble::platform {

class Object;

// The identity of a live scene object or component: a slot in one process-wide table plus the
// slot's generation. A destroyed object bumps its slot's generation, so every old id stops
// resolving even when the slot is reused. The table is used on the main thread only.
struct HandleId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0 is never a live generation

    bool valid() const noexcept { return generation != 0; }
    friend bool operator==(HandleId, HandleId) = default;
};

namespace detail {
// The object the id refers to, or nullptr once it has been destroyed.
Object* ResolveHandle(HandleId id) noexcept;
HandleId RegisterHandle(Object* object);
void ReleaseHandle(HandleId id) noexcept;
// Live slots (for tests and diagnostics).
std::size_t LiveHandleCount() noexcept;
}  // namespace detail

// Base of everything a Handle can refer to (GameObject and Component). Each instance, a copy
// included, gets its own id; the id dies with the instance.
class Object {
public:
    HandleId handleId() const noexcept { return id_; }

protected:
    Object() : id_(detail::RegisterHandle(this)) {}
    Object(const Object&) : id_(detail::RegisterHandle(this)) {}
    Object& operator=(const Object&) { return *this; }  // identity never changes
    ~Object() { detail::ReleaseHandle(id_); }

private:
    HandleId id_;
};

// A weak reference to a GameObject or Component (or any type derived from them). It never
// dangles: once the target has been destroyed (scene objects are destroyed at the end of the
// frame in which Destroy was called) get() returns nullptr and the handle tests false.
template <class T>
class Handle {
    static_assert(std::is_base_of_v<Object, T>, "Handle<T> needs a scene object or component");

public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* target) : id_(target ? static_cast<const Object*>(target)->handleId() : HandleId{}) {}
    Handle(T& target) : Handle(&target) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Handle(const Handle<U>& other) : Handle(other.get()) {}

    T* get() const noexcept {
        Object* object = detail::ResolveHandle(id_);
        return object ? static_cast<T*>(object) : nullptr;
    }
    T* operator->() const noexcept { return get(); }
    T& operator*() const noexcept { return *get(); }
    explicit operator bool() const noexcept { return get() != nullptr; }
    bool alive() const noexcept { return get() != nullptr; }
    void reset() noexcept { id_ = {}; }
    HandleId id() const noexcept { return id_; }

    // Two handles are equal when they were taken from the same instance (dead or alive).
    friend bool operator==(const Handle& a, const Handle& b) noexcept { return a.id_ == b.id_; }

private:
    HandleId id_{};
};

}  // namespace bramble::platform

template <class T>
struct std::hash<bramble::platform::Handle<T>> {
    std::size_t operator()(const bramble::platform::Handle<T>& h) const noexcept {
        return static_cast<std::size_t>((std::uint64_t{h.id().index} << 32) ^ h.id().generation);
    }
};
