#include "state/backlog.h"

#include <algorithm>

#include "core/log.h"

namespace bramble {

BacklogEntry::BacklogEntry(std::string charname_, std::string text_)
    : charname(std::move(charname_)), text(std::move(text_)) {}

Backlog::Backlog(std::int32_t maxEntries) : maxEntries_(std::max(maxEntries, 1)) {}

void Backlog::AddEntrySnapshot(BacklogEntry entry) {
    while (static_cast<std::int32_t>(entries.size()) >= maxEntries_) entries.pop_front();
    entries.push_back(std::move(entry));
}

bool Backlog::ExecEntry(std::size_t index) {
    (void)index;
    static bool said = false;
    if (!said) {
        said = true;
        log::Warning("Returning to a backlog entry is not built yet.");
    }
    return false;
}

}  // namespace bramble
