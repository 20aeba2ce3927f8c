#pragma once

// Save slot files and the global system file, in the save folder. A slot file holds what resumes
// the story: the message shown, the backlog (LOGS), the flowchart path (PATH) and a thumbnail
// (PICT). The system file "system.dat" holds what belongs to the reader: global flags, the
// preferences with the play time, the read lines, the flowchart's seen nodes (FLOW) and the
// unlocks.
//
// Saves are never lost or half-written: every file goes through the atomic writer, a quick save
// rotates the older ones only once its own bytes exist, a load checks everything before it resets
// the running game, and a write error during play is logged and the story goes on. Names: slot n
// is "Vestory {n:000000}.dat"; 0 is the autosave, 24 to 35 the quick saves (24 the newest).

#include <chrono>
#include <ctime>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/save_container.h"
#include "store/save_data_io.h"

namespace bramble {

class Backlog;

class SaveDataFile {
public:
    enum class Type : std::int32_t { SaveFile = 0, VoiceBookmark = 1 };

    static constexpr std::int32_t kAutosaveSlot = 0;
    static constexpr std::int32_t kFirstQuickSlot = 24;
    static constexpr std::int32_t kLastQuickSlot = 35;
    // The continue operation looks at slots 0 to 35.
    static constexpr std::int32_t kMaxSaves = 36;
    // The save screens show slots 0 to 99; a file of a higher number is left out of the list.
    static constexpr std::int32_t kListedSlots = 100;
    static constexpr std::int32_t kMaxSlot = 999999;
    static constexpr std::string_view kSystemFile = "system.dat";
    static constexpr std::string_view kSystemComment = "GLOBAL_SYSDATA";

    // What the files are made of and what a load acts on, in the running game.
    class Host {
    public:
        virtual ~Host() = default;
        // --- Slot files ---
        // Takes the thumbnail (JPEG bytes; empty when the capture failed).
        virtual std::vector<std::uint8_t> CaptureThumbnail() { return {}; }
        virtual std::string CurrentMessage() { return {}; }
        virtual std::string ExportPath() { return {}; }
        virtual void ImportPath(std::string_view text) { (void)text; }
        virtual std::int32_t EpisodeNumber() { return 0; }
        // Autosaves happen only in a story (not on the title, not in a single-script run).
        virtual bool AutosaveAllowed() { return true; }
        // False when the episode's package is missing (a download was offered instead).
        virtual bool RequireDownload(std::int32_t episode) { (void)episode; return true; }
        // Resets the running game before a load applies its segments.
        virtual void ReInit() {}
        virtual void NewGame() {}
        // A short message to the reader ("Quicksave completed", a failed load).
        virtual void ShowTip(const std::string& text) { (void)text; }
        // --- The system file's parts (export, import) ---
        virtual std::string ExportGlobalFlags() { return {}; }
        virtual void ImportGlobalFlags(std::string_view text) { (void)text; }
        virtual std::string ExportPrefs() { return {}; }
        virtual void ImportPrefs(std::string_view text) { (void)text; }
        virtual std::string ExportReadLines() { return {}; }
        virtual void ImportReadLines(std::string_view text) { (void)text; }
        virtual std::string ExportUnlocks() { return {}; }
        virtual void ImportUnlocks(std::string_view text) { (void)text; }
        // The flowchart's FLOW text once the flowchart has taken the stored one over; until then
        // nothing, and the text as read is written back unchanged.
        virtual std::optional<std::string> ExportFlowchartData() { return std::nullopt; }
        // The "PlayTime" preference (seconds over earlier runs) and the seconds of this run.
        virtual std::int64_t PlayTime() { return 0; }
        virtual void SetPlayTime(std::int64_t seconds) { (void)seconds; }
        virtual double SecondsSinceStart() { return 0.0; }
    };

    // One row of the save list.
    struct SaveMetaInfoSimple {
        bool present = false;  // a readable save of this game
        bool damaged = false;  // a file is there but cannot be read
        std::chrono::system_clock::time_point savetime{};
        std::tm localtime{};  // savetime in the device's time zone
        std::string comment;   // the episode number as text
        std::string comment2;  // the message shown when saved
        std::optional<std::vector<std::uint8_t>> picpng;
    };

    // The save folder is "<persistentDataPath>/SaveData".
    explicit SaveDataFile(std::string persistentDataPath);
    SaveDataFile(std::unique_ptr<SaveDataIO> io);
    ~SaveDataFile();
    SaveDataFile(const SaveDataFile&) = delete;
    SaveDataFile& operator=(const SaveDataFile&) = delete;

    void SetHost(Host* host) { host_ = host; }
    void SetBacklog(Backlog* backlog) { backlog_ = backlog; }
    SaveDataIO& io() { return *io_; }
    const std::string& persistentDataPath() const { return persistentDataPath_; }

    // "Vestory {slot:000000}.dat"; std::out_of_range outside 0..999999.
    static std::string NameSaveStr(std::int32_t slot);
    // The slot of a name of exactly that form, or none.
    static std::optional<std::int32_t> SaveIndex(std::string_view name);

    bool ExistFileIdx(std::int32_t slot);
    // Each save returns whether the file was written; a failure is logged (and told for the
    // reader's own saves), never thrown.
    bool SaveFile(std::int32_t slot);
    bool SaveFile2(const std::string& name);
    bool Autosave();
    bool SaveQsave();
    void RolloverQSaves();
    // Each load returns whether a save was loaded. A bad save leaves the running game as it was
    // and gives one message.
    bool LoadQsave();
    bool LoadFile(std::int32_t slot);
    bool LoadFile2(const std::string& name);
    // "Continue": the save of slots 0 to 35 with the latest save time (on equal times the lower
    // slot); a new game when there is none. Returns true when a save was loaded.
    bool LoadNewestFile();
    void DeleteFile(std::int32_t slot);
    // Rows indexed by slot number, one past the highest listed slot. VoiceBookmark: std::logic_error.
    std::vector<SaveMetaInfoSimple> EnumerateSaves(Type type);

    // The decompressed container of a file (FormatError / IoError).
    SaveContent ReadFile(const std::string& name);

    bool SaveGlobalData();
    // Reads "system.dat" when present. One that cannot be read is kept aside as
    // "system.dat.bad" and every part keeps its defaults.
    void LoadGlobalData();
    // The FLOW text as last read or given (until the flowchart model takes it over).
    const std::string& GlobalDataString() const { return flowText_; }
    void SetGlobalDataString(std::string text) { flowText_ = std::move(text); }
    // The last load's or save's failure ("" after a success).
    const std::string& lastError() const { return lastError_; }

    // The bytes a slot save writes now (header, CMT2, LOGS, PATH, PICT), compressed.
    std::vector<std::uint8_t> BuildSlotFile(std::vector<std::uint8_t> thumbnail);
    std::vector<std::uint8_t> BuildSystemFile();

private:
    bool WriteBytes(const std::string& name, const std::vector<std::uint8_t>& bytes);
    bool Fail(const std::string& message, bool tell);

    std::string persistentDataPath_;
    std::unique_ptr<SaveDataIO> io_;
    Host defaultHost_;
    Host* host_ = &defaultHost_;
    Backlog* backlog_ = nullptr;
    std::string flowText_;
    std::string lastError_;
};

}  // namespace bramble
