/*
 * Turns the events sent to an object into calls of registered callbacks, so the object needs no
 * handler class of its own. Each handler override passes its kind and event data to Run, which
 * searches the one list that Add fills. Because the class implements these interfaces itself, an
 * enabled trigger takes such an event even with no matching entry, and ExecuteHierarchy then looks
 * no further up the parents. It has no move handler, so moves pass it over.
 */
#pragma once

// Calls listeners for the pointer and selection events that reach its object, by event kind.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/scene.h"
#include "platform/ui/pointer_events.h"

namespace bramble::platform {

class EventTrigger final : public Component,
                           public IPointerEnterHandler,
                           public IPointerExitHandler,
                           public IPointerDownHandler,
                           public IPointerUpHandler,
                           public IPointerClickHandler,
                           public IBeginDragHandler,
                           public IDragHandler,
                           public IEndDragHandler,
                           public IScrollHandler,
                           public ISelectHandler,
                           public IDeselectHandler,
                           public ISubmitHandler {
public:
    // The numbers are explicit, have gaps and don't follow the listed order, so they don't serve
    // as array indexes.
    enum class Type : std::int32_t {
        PointerEnter = 0, PointerExit = 1, PointerDown = 2, PointerUp = 3, PointerClick = 4, Drag = 5,
        Scroll = 7, Select = 9, Deselect = 10, Submit = 15, BeginDrag = 13, EndDrag = 14
    };
    // The event data for pointer events; null for select, deselect and submit.
    using Callback = std::function<void(PointerEventData*)>;

    // Entries are only appended: a kind added twice is called twice for one event.
    void Add(Type type, Callback callback) { entries_.push_back({type, std::move(callback)}); }
    std::size_t entryCount() const { return entries_.size(); }

    void OnPointerEnter(PointerEventData& e) override { Run(Type::PointerEnter, &e); }
    void OnPointerExit(PointerEventData& e) override { Run(Type::PointerExit, &e); }
    void OnPointerDown(PointerEventData& e) override { Run(Type::PointerDown, &e); }
    void OnPointerUp(PointerEventData& e) override { Run(Type::PointerUp, &e); }
    void OnPointerClick(PointerEventData& e) override { Run(Type::PointerClick, &e); }
    void OnBeginDrag(PointerEventData& e) override { Run(Type::BeginDrag, &e); }
    void OnDrag(PointerEventData& e) override { Run(Type::Drag, &e); }
    void OnEndDrag(PointerEventData& e) override { Run(Type::EndDrag, &e); }
    void OnScroll(PointerEventData& e) override { Run(Type::Scroll, &e); }
    void OnSelect() override { Run(Type::Select, nullptr); }
    void OnDeselect() override { Run(Type::Deselect, nullptr); }
    void OnSubmit() override { Run(Type::Submit, nullptr); }

private:
    struct Entry {
        Type type;
        Callback callback;
    };
    // Matching entries run in the order they were added; one added by a listener is first heard at
    // the next Run. Empty callbacks are skipped because calling an empty std::function throws.
    void Run(Type type, PointerEventData* e) {
        const std::vector<Entry> copy = entries_;  // a listener may add entries
        for (const Entry& entry : copy) {
            if (entry.type == type && entry.callback) entry.callback(e);
        }
    }

    std::vector<Entry> entries_;
};

}  // namespace bramble::platform
