#pragma once

// The backlog: the lines the reader has seen, newest last, at most maxEntries. Each entry is a
// snapshot of the screen and the story position when its line was shown (script position,
// background and sprites, camera, light, screen effects, audio channels, live animations, local
// flags, text window kind), so that the reader can go back to any line (ExecEntry) and a save
// can keep the whole list as its LOGS text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/records.h"

namespace bramble {

struct GameStage;

class ScriptEntry {
public:
    ScriptEntry() = default;
    // "scr|" and five fields split at "|"; the message keeps any further "|".
    static ScriptEntry Parse(std::string_view line);
    // A line feed in the name or message is written as the two characters "\n", which the text
    // window shows as a line break.
    std::string Export() const;

    std::string stack;
    std::string chaptername;
    std::int32_t episodenumber = 0;
    std::string charname;
    std::string text;
};

struct CameraEntry {
    platform::Vector2 position{0.0f, 0.0f};
    static CameraEntry Parse(std::string_view line);
    std::string Export() const;  // "cam," x U+000F y, whole numbers
};

class BacklogEntry {
public:
    static constexpr std::size_t kSlots = 18;
    static constexpr std::size_t kChannels = 16;

    // The defaults of a record: 16 silent channels, "BG" and the slot names, no light.
    BacklogEntry();
    // The old stand-in's form: a line and its speaker, everything else at the defaults.
    BacklogEntry(std::string charname, std::string text);
    // Snapshot of the running game.
    static BacklogEntry Snapshot(const GameStage& stage);
    // Rebuilds an entry from record lines [begin, end).
    static BacklogEntry Parse(const std::vector<std::string_view>& lines, std::size_t begin, std::size_t end);
    // The record text, every line ending in "\n".
    std::string Export() const;
    // Checks what a restore would meet only half-way: the run stack and flags texts, and that
    // every saved name is a plain asset name. FormatError otherwise.
    static void Validate(const BacklogEntry& entry);

    ScriptEntry scr;
    std::array<AudioEntry, kChannels> aud;
    ImgEntry bg;
    std::array<ImgEntry, kSlots> img;
    CameraEntry cam;
    std::shared_ptr<const LightEntry> lig;
    std::string arc;
    std::string localflag;
    float camfov = 540.0f;
    float camxp = 0.0f;
    float camblur = 0.0f;
    float invert = 0.0f;
    float desat = 0.0f;
    std::optional<std::string> animeta;
    std::int32_t adv = 0;  // UIAdv::Type

    // Shorthands for the script line's fields.
    const std::string& charname() const { return scr.charname; }
    const std::string& text() const { return scr.text; }

    // The group names of the character slots, in slot order.
    static const std::array<std::string, kSlots>& SlotNames();
};

class Backlog {
public:
    static constexpr std::int32_t kDefaultMax = 500;

    explicit Backlog(std::int32_t maxEntries = kDefaultMax);
    Backlog(const Backlog&) = delete;
    Backlog& operator=(const Backlog&) = delete;

    // What snapshots are taken of and restores act on (not owned; null: none).
    void SetStage(const GameStage* stage) { stage_ = stage; }
    const GameStage* stage() const { return stage_; }

    // Drops the oldest entries while full, then appends a snapshot of the stage (without a stage
    // nothing is recorded).
    void AddEntrySnapshot();
    void AddEntrySnapshot(BacklogEntry entry);

    // The LOGS text: "<logNNN>\n", the record text, "\n</log>\n" per entry.
    std::string Export() const;
    // Parses a whole LOGS text without touching the list; FormatError / std::invalid_argument
    // for a malformed record or an entry without its "</log>". Keeps the newest maxEntries.
    std::deque<BacklogEntry> ParseLog(std::string_view text) const;
    void Replace(std::deque<BacklogEntry> list) { entries = std::move(list); }

    // Restores an entry: index 0.. from the oldest, -1 the newest, -2 the one before. An empty
    // list, or an index the list does not have, does nothing and returns false (logged). Entries
    // after a restored one that is not the newest are dropped.
    bool ExecEntry(std::int32_t index);

    void Clear() { entries.clear(); }
    std::int32_t maxEntries() const { return maxEntries_; }
    std::deque<BacklogEntry> entries;

private:
    std::int32_t maxEntries_;
    const GameStage* stage_ = nullptr;
};

// An in-memory holder of one backlog entry, set by the backlog screen; never written to disk.
class VoiceBookmarkFile {
public:
    std::optional<BacklogEntry> entry;
};

}  // namespace bramble
