#include "platform/handle.h"

#include <memory>
#include <vector>

namespace bramble::platform::detail {
namespace {

struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
};

struct Table {
    std::vector<Slot> slots;
    std::vector<std::uint32_t> free;
    std::size_t live = 0;
};

// Never destroyed: objects that outlive static destruction must still find it.
Table& table() {
    static Table* const t = std::make_unique<Table>().release();
    return *t;
}

}  // namespace

Object* ResolveHandle(HandleId id) noexcept {
    if (!id.valid()) return nullptr;
    const Table& t = table();
    if (id.index >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[id.index];
    return s.generation == id.generation ? s.object : nullptr;
}

HandleId RegisterHandle(Object* object) {
    Table& t = table();
    std::uint32_t index;
    if (!t.free.empty()) {
        index = t.free.back();
        t.free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(t.slots.size());
        t.slots.emplace_back();
    }
    Slot& s = t.slots[index];
    s.object = object;
    ++t.live;
    return HandleId{index, s.generation};
}

void ReleaseHandle(HandleId id) noexcept {
    Table& t = table();
    if (!id.valid() || id.index >= t.slots.size()) return;
    Slot& s = t.slots[id.index];
    if (s.generation != id.generation) return;
    s.object = nullptr;
    // Generation 0 never names a live object; skip it when the counter wraps.
    if (++s.generation == 0) s.generation = 1;
    --t.live;
    try {
        t.free.push_back(id.index);
    } catch (...) {
        // Out of memory: the slot is simply never reused.
    }
}

std::size_t LiveHandleCount() noexcept { return table().live; }

}  // namespace bramble::platform::detail
