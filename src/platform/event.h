#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/log.h"

namespace bramble::platform {

namespace detail {
class EventCoreBase {
public:
    virtual ~EventCoreBase() = default;
    virtual void Disconnect(std::uint64_t id) noexcept = 0;
    virtual bool Has(std::uint64_t id) const noexcept = 0;
};
}  // namespace detail

// One listener's subscription. Destroying (or reassigning) the connection unsubscribes it; it is
// harmless when the event is gone already. Release() gives the subscription up to the event, which
// then keeps the listener for its whole life.
class [[nodiscard]] Connection {
public:
    Connection() = default;
    Connection(std::weak_ptr<detail::EventCoreBase> core, std::uint64_t id) : core_(std::move(core)), id_(id) {}
    Connection(Connection&& other) noexcept : core_(std::move(other.core_)), id_(std::exchange(other.id_, 0)) {}
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            Disconnect();
            core_ = std::move(other.core_);
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { Disconnect(); }

    void Disconnect() noexcept {
        if (auto core = core_.lock()) core->Disconnect(id_);
        core_.reset();
        id_ = 0;
    }
    bool connected() const noexcept {
        auto core = core_.lock();
        return core && core->Has(id_);
    }
    void Release() noexcept {
        core_.reset();
        id_ = 0;
    }

private:
    std::weak_ptr<detail::EventCoreBase> core_;
    std::uint64_t id_ = 0;
};

// A typed multicast event, used on the main thread. Listeners run in the order they connected.
// During a call, a listener connected by another one waits for the next call, and a listener
// disconnected by another one is not called any more. Copying an event copies no listeners (the
// connections belong to the original); moving it keeps them.
template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) {}
    Event& operator=(const Event&) { return *this; }
    Event(Event&&) noexcept = default;
    Event& operator=(Event&&) noexcept = default;
    ~Event() = default;

    Connection Connect(Listener listener) {
        if (!core_) core_ = std::make_shared<Core>();
        std::uint64_t id = core_->nextId++;
        core_->slots.push_back(Slot{id, std::move(listener), true});
        return Connection(core_, id);
    }

    // Calls every listener; an exception from a listener reaches the caller and the listeners
    // after it are not called.
    void Invoke(Args... args) const { Call(false, args...); }
    void operator()(Args... args) const { Call(false, args...); }

    // Calls every listener; an exception from one is logged with its message and the rest still
    // run (for callbacks of the interface, which must never stop the frame).
    void InvokeGuarded(Args... args) const { Call(true, args...); }

    void DisconnectAll() noexcept {
        if (!core_) return;
        for (auto& slot : core_->slots) slot.alive = false;
        core_->Compact();
    }
    std::size_t listenerCount() const noexcept {
        if (!core_) return 0;
        std::size_t n = 0;
        for (const auto& slot : core_->slots) n += slot.alive ? 1 : 0;
        return n;
    }
    bool empty() const noexcept { return listenerCount() == 0; }

private:
    struct Slot {
        std::uint64_t id;
        Listener fn;
        bool alive;
    };
    struct Core final : detail::EventCoreBase {
        std::deque<Slot> slots;  // references stay valid while listeners connect during a call
        std::uint64_t nextId = 1;
        int depth = 0;

        void Disconnect(std::uint64_t id) noexcept override {
            for (auto& slot : slots) {
                if (slot.id == id) slot.alive = false;
            }
            Compact();
        }
        bool Has(std::uint64_t id) const noexcept override {
            for (const auto& slot : slots) {
                if (slot.id == id && slot.alive) return true;
            }
            return false;
        }
        void Compact() noexcept {
            if (depth > 0) return;
            std::erase_if(slots, [](const Slot& s) { return !s.alive; });
        }
    };

    void Call(bool guarded, Args&... args) const {
        if (!core_) return;
        std::shared_ptr<Core> core = core_;  // the event may be destroyed by a listener
        struct Depth {
            Core& c;
            explicit Depth(Core& core_ref) : c(core_ref) { ++c.depth; }
            ~Depth() {
                --c.depth;
                c.Compact();
            }
        } depth(*core);
        const std::size_t count = core->slots.size();
        for (std::size_t i = 0; i < count; ++i) {
            Slot& slot = core->slots[i];
            if (!slot.alive) continue;
            if (!guarded) {
                slot.fn(args...);
                continue;
            }
            try {
                slot.fn(args...);
            } catch (const std::exception& e) {
                log::Error(std::string("Exception in an event listener: ") + e.what());
            } catch (...) {
                log::Error("Exception in an event listener: unknown exception");
            }
        }
    }

    std::shared_ptr<Core> core_;
};

}  // namespace bramble::platform
