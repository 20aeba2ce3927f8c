#pragma once

// The engine's text wait: the timer of the running line's fade-in animator, held without owning
// it. The wait is pending from Set to reset; it is running while the animator lives and its timer
// is active, and counts as ended once either stops.

#include <cstddef>
#include <memory>

#include "core/obj_timing.h"

namespace bramble {

class TextWait {
public:
    void Set(ObjTiming* timer, std::weak_ptr<void> life) {
        owned_.reset();
        timer_ = timer;
        life_ = std::move(life);
        pending_ = timer != nullptr;
    }
    // A timer of the engine's own (no animator behind it).
    void Set(std::unique_ptr<ObjTiming> timer) {
        owned_ = std::move(timer);
        timer_ = owned_.get();
        life_.reset();
        pending_ = timer_ != nullptr;
    }
    void reset() {
        owned_.reset();
        timer_ = nullptr;
        life_.reset();
        pending_ = false;
    }
    bool pending() const { return pending_; }
    // The timer while its animator lives, else null.
    ObjTiming* timer() const {
        if (!pending_) return nullptr;
        if (owned_) return owned_.get();
        return life_.expired() ? nullptr : timer_;
    }
    // The timer (pending and alive only: check timer() first where it may have gone).
    ObjTiming* operator->() const { return timer(); }
    // Compared with null: no wait is running (none set, or its reveal has ended).
    explicit operator bool() const { return running(); }
    friend bool operator==(const TextWait& w, std::nullptr_t) { return !w.running(); }
    bool running() const {
        const ObjTiming* t = timer();
        return t && t->active;
    }
    // Ends the wait's timer at once (the animator then shows its end at its next pass).
    void Done() {
        if (ObjTiming* t = timer()) t->Done();
    }

private:
    ObjTiming* timer_ = nullptr;
    std::weak_ptr<void> life_;
    bool pending_ = false;
    std::unique_ptr<ObjTiming> owned_;
};

}  // namespace bramble
