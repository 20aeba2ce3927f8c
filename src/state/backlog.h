#pragma once

// The backlog: one snapshot record per shown line, oldest first, at most maxEntries. Only the
// line's text part of a snapshot exists so far (layers, audio and camera records come later).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace bramble {

class BacklogEntry {
public:
    BacklogEntry() = default;
    BacklogEntry(std::string charname, std::string text);

    // Speaker and message as given to the text window (language-split form).
    std::string charname;
    std::string text;
    std::string localflag;
    std::string stack;
    std::string chaptername;
    std::int32_t episodenumber = 0;
    std::int32_t adv = 0;  // the text window kind
};

class Backlog {
public:
    explicit Backlog(std::int32_t maxEntries = 500);
    Backlog(const Backlog&) = delete;
    Backlog& operator=(const Backlog&) = delete;

    // Drops the oldest entry when full, then appends.
    void AddEntrySnapshot(BacklogEntry entry);
    // Restores an entry. Not built yet: restores nothing (said once) and returns false.
    bool ExecEntry(std::size_t index);
    void Clear() { entries.clear(); }

    std::int32_t maxEntries() const { return maxEntries_; }
    std::deque<BacklogEntry> entries;

private:
    std::int32_t maxEntries_;
};

// An in-memory holder of one backlog entry, set by the backlog screen; never written to disk.
class VoiceBookmarkFile {
public:
    std::optional<BacklogEntry> entry;
};

}  // namespace bramble
