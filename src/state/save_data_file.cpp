/*
 * Writes, lists and loads the save slots, the quick saves and the system file, with SaveDataIO
 * doing the file access and the host supplying and taking back the game state. A file is built
 * whole in memory before it is written, and a slot is read and checked before the running game is
 * touched. Saving and loading turn exceptions into false through Fail, which keeps the message in
 * lastError_. After a slot or quick save the system file is written as well, so the global data on
 * disk keeps up with it.
 */
#include "state/save_data_file.h"

#include <cmath>
#include <cstdio>
#include <deque>
#include <stdexcept>

#include "core/error.h"
#include "core/log.h"
#include "core/number.h"
#include "core/stream_utils.h"
#include "state/backlog.h"

namespace bramble {

namespace {

constexpr std::string_view kSlotPrefix = "Vestory ";
constexpr std::string_view kSlotSuffix = ".dat";
// Where a quick save's bytes wait while the older quick saves move up.
constexpr const char* kQuickStaging = "quicksave.new";

std::vector<std::uint8_t> ReadAll(SaveDataIO& io, const std::string& name) {
    std::unique_ptr<Stream> in = io.ReadFile(name, 0);
    MemoryStream mem;
    StreamUtils::Copy(*in, mem);
    return mem.TakeData();
}

std::string Text(const SaveSegment* s) {
    return s ? std::string(s->text()) : std::string();
}

std::tm LocalTime(std::chrono::system_clock::time_point t) {
    const std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm out{};
    localtime_r(&tt, &out);
    return out;
}

}  // namespace

// io_ is built from the member because the parameter has been moved from by then. This needs
// persistentDataPath_ declared before io_ in the class, as members are initialised in order of
// declaration.
SaveDataFile::SaveDataFile(std::string persistentDataPath)
    : persistentDataPath_(std::move(persistentDataPath)),
      io_(std::make_unique<SaveDataLocal>(persistentDataPath_)) {}

SaveDataFile::SaveDataFile(std::unique_ptr<SaveDataIO> io) : io_(std::move(io)) {}

SaveDataFile::~SaveDataFile() = default;

std::string SaveDataFile::NameSaveStr(std::int32_t slot) {
    if (slot < 0 || slot > kMaxSlot)
        throw std::out_of_range("Save slot " + std::to_string(slot) + " is outside 0 to 999999");
    char buf[32];
    // Six digits with leading zeros, which the range check above makes sufficient: slot 7 gives
    // "Vestory 000007.dat", and SaveIndex reads that back as 7.
    std::snprintf(buf, sizeof buf, "Vestory %06d.dat", slot);
    return buf;
}

std::optional<std::int32_t> SaveDataFile::SaveIndex(std::string_view name) {
    if (!name.starts_with(kSlotPrefix) || !name.ends_with(kSlotSuffix))
        return std::nullopt;
    // Prefix and suffix cannot overlap, since the prefix ends in a space and the suffix has none,
    // so this subtraction does not go below zero.
    const std::string_view digits = name.substr(kSlotPrefix.size(), name.size() - kSlotPrefix.size() - kSlotSuffix.size());
    if (digits.size() != 6)
        return std::nullopt;
    std::int32_t v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

bool SaveDataFile::ExistFileIdx(std::int32_t slot) {
    return io_->ExistFile(NameSaveStr(slot));
}

bool SaveDataFile::Fail(const std::string& message, bool tell) {
    lastError_ = message;
    log::Error(message);
    if (tell)
        host_->ShowTip(message);
    return false;
}

std::vector<std::uint8_t> SaveDataFile::BuildSlotFile(std::vector<std::uint8_t> thumbnail) {
    if (thumbnail.empty())
        throw std::runtime_error("No thumbnail was captured");
    // The header comment carries the episode number, which LoadFile2 hands to RequireDownload
    // before it goes on to the backlog.
    SaveWriter w(SaveMetaInfo::Fresh(std::to_string(host_->EpisodeNumber()), NowTicks()));
    w.WriteSegment("CMT2", host_->CurrentMessage());
    w.WriteSegment("LOGS", backlog_ ? backlog_->Export() : std::string());
    w.WriteSegment("PATH", host_->ExportPath());
    w.WriteSegment("PICT", std::span<const std::uint8_t>(thumbnail));
    return w.Finish();
}

bool SaveDataFile::WriteBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    MemoryStream data(bytes);
    io_->WriteFile(name, data);
    return true;
}

bool SaveDataFile::SaveFile(std::int32_t slot) {
    std::string name;
    try {
        name = NameSaveStr(slot);
    } catch (const std::exception& e) {
        return Fail(e.what(), false);
    }
    return SaveFile2(name);
}

bool SaveDataFile::SaveFile2(const std::string& name) {
    try {
        WriteBytes(name, BuildSlotFile(host_->CaptureThumbnail()));
    } catch (const std::exception& e) {
        return Fail("The game could not be saved (" + name + "): " + e.what(), true);
    }
    // Cleared before SaveGlobalData and not after it, so a failure to write the system file leaves
    // its message in lastError_ even though the slot itself was saved and true is returned.
    lastError_.clear();
    SaveGlobalData();
    return true;
}

bool SaveDataFile::Autosave() {
    if (!host_->AutosaveAllowed())
        return false;
    return SaveFile(kAutosaveSlot);
}

void SaveDataFile::RolloverQSaves() {
    // Works from the last slot down so that the name a file moves to is already free. The file in
    // the last slot is deleted, the others move up by one, and the first quick slot is left free
    // for SaveQsave.
    for (std::int32_t n = kLastQuickSlot; n >= kFirstQuickSlot; --n) {
        const std::string name = NameSaveStr(n);
        if (!io_->ExistFile(name))
            continue;
        if (n == kLastQuickSlot)
            io_->DeleteFile(name);
        else
            io_->RenameFile(name, NameSaveStr(n + 1));
    }
}

bool SaveDataFile::SaveQsave() {
    // The new save exists whole on disk before any older one moves.
    try {
        io_->DeleteFile(kQuickStaging);
        WriteBytes(kQuickStaging, BuildSlotFile(host_->CaptureThumbnail()));
    } catch (const std::exception& e) {
        return Fail(std::string("The quick save failed: ") + e.what(), true);
    }
    try {
        RolloverQSaves();
        io_->RenameFile(kQuickStaging, NameSaveStr(kFirstQuickSlot));
    } catch (const std::exception& e) {
        return Fail(std::string("The quick save failed: ") + e.what(), true);
    }
    lastError_.clear();
    SaveGlobalData();
    host_->ShowTip("Quicksave completed");
    return true;
}

bool SaveDataFile::LoadQsave() {
    // The first slot that exists holds the newest quick save, as the rollover moves older ones up.
    // If it fails to load, no older one is tried.
    for (std::int32_t n = kFirstQuickSlot; n <= kLastQuickSlot; ++n) {
        const std::string name = NameSaveStr(n);
        if (!io_->ExistFile(name))
            continue;
        if (!LoadFile2(name))
            return false;  // LoadFile2 told why
        host_->ShowTip("Quickload completed");
        return true;
    }
    log::Info("There is no quick save to load");
    return false;
}

bool SaveDataFile::LoadFile(std::int32_t slot) {
    std::string name;
    try {
        name = NameSaveStr(slot);
    } catch (const std::exception& e) {
        return Fail(e.what(), false);
    }
    return LoadFile2(name);
}

SaveContent SaveDataFile::ReadFile(const std::string& name) {
    return ReadSaveContainer(ReadAll(*io_, name));
}

bool SaveDataFile::LoadFile2(const std::string& name) {
    std::deque<BacklogEntry> list;
    std::string path;
    try {
        SaveContent c = ReadFile(name);
        if (!c.meta.Valid())
            return Fail("The file " + name + " is not a save of this game", true);
        // A comment that is not a number counts as episode 0. When RequireDownload says no, the
        // load ends before ReInit and without a new message in lastError_.
        const auto episode = number::TryParseInt(c.meta.CommentText());
        if (!host_->RequireDownload(episode.value_or(0)))
            return false;
        if (!backlog_)
            throw InvalidOperation("No backlog to load into");
        list = backlog_->ParseLog(Text(c.Find("LOGS")));
        if (list.empty())
            throw FormatError("the save holds no line to go on from");
        path = Text(c.Find("PATH"));
        // Tests the last entry now, because an error found after ReInit could no longer leave the
        // running game as it was.
        BacklogEntry::Validate(list.back());
    } catch (const std::exception& e) {
        return Fail("The save " + name + " cannot be loaded: " + e.what(), true);
    }
    // Everything has been read and checked: only now the running game gives way.
    host_->ReInit();
    backlog_->Replace(std::move(list));
    host_->ImportPath(path);
    try {
        // The earlier game has already given way at this point, so an error here cannot be undone,
        // and the message says that the save was loaded in part.
        backlog_->ExecEntry(-1);
    } catch (const std::exception& e) {
        return Fail("The save " + name + " was loaded only in part: " + e.what(), true);
    }
    lastError_.clear();
    return true;
}

bool SaveDataFile::LoadNewestFile() {
    // False is returned both when a new game starts and when the chosen save fails to load.
    // Clearing the message first keeps an earlier one from being taken for this call's.
    lastError_.clear();
    std::optional<std::int32_t> best;
    std::int64_t bestTime = 0;
    for (std::int32_t n = 0; n < kMaxSaves; ++n) {
        const std::string name = NameSaveStr(n);
        if (!io_->ExistFile(name))
            continue;
        try {
            // Decompresses the header alone, which is enough to compare times over the slots;
            // damage further in shows up when LoadFile reads the chosen save.
            const SaveMetaInfo meta = ReadSaveHeader(ReadAll(*io_, name));
            if (!meta.Valid())
                continue;
            // The strict comparison gives equal times to the lower slot, and !best accepts the
            // first valid save even at time 0.
            if (!best || meta.savetime > bestTime) {
                best = n;
                bestTime = meta.savetime;
            }
        } catch (const std::exception& e) {
            log::Warning("Continue passes over the damaged save " + name + ": " + e.what());
        }
    }
    if (!best) {
        host_->NewGame();
        return false;
    }
    return LoadFile(*best);
}

void SaveDataFile::DeleteFile(std::int32_t slot) {
    io_->DeleteFile(NameSaveStr(slot));
}

std::vector<SaveDataFile::SaveMetaInfoSimple> SaveDataFile::EnumerateSaves(Type type) {
    if (type == Type::VoiceBookmark)
        throw std::logic_error("Enumerating voice bookmarks not implemented");
    std::vector<SaveMetaInfoSimple> rows;
    for (const std::string& name : io_->EnumerateFiles("")) {
        const auto slot = SaveIndex(name);
        if (!slot)
            continue;
        if (*slot >= kListedSlots) {
            log::Warning("The save list leaves out " + name + " (slots above 99 are not shown)");
            continue;
        }
        // A row's index is its slot number: slot 12 alone gives 13 rows, and the rows of unused
        // slots keep their defaults. Growing comes before the reference is taken, since resize may
        // move the rows.
        if (rows.size() <= static_cast<std::size_t>(*slot))
            rows.resize(static_cast<std::size_t>(*slot) + 1);
        SaveMetaInfoSimple& row = rows[static_cast<std::size_t>(*slot)];
        try {
            const SaveContent c = ReadFile(name);
            if (!c.meta.Valid())
                continue;
            row.present = true;
            row.savetime = TimeFromTicks(c.meta.savetime);
            row.localtime = LocalTime(row.savetime);
            row.comment = c.meta.CommentText();
            row.comment2 = Text(c.Find("CMT2"));
            if (const SaveSegment* pict = c.Find("PICT"))
                row.picpng = std::vector<std::uint8_t>(pict->data.begin(), pict->data.end());
        } catch (const std::exception& e) {
            row.damaged = true;
            log::Warning("The save " + name + " is damaged: " + e.what());
        }
    }
    return rows;
}

std::vector<std::uint8_t> SaveDataFile::BuildSystemFile() {
    SaveWriter w(SaveMetaInfo::Fresh(kSystemComment, NowTicks()));
    // The stored play time is the earlier runs' seconds plus this run's; the value in memory stays.
    const std::int64_t before = host_->PlayTime();
    // The destructor runs on every way out, so the old value also returns when an export throws.
    // With 3600 before and 90.4 seconds run, the exports see 3690 and memory goes back to 3600;
    // without that, the next save would count the 90 again.
    struct PutBack {
        Host& h;
        std::int64_t v;
        ~PutBack() { h.SetPlayTime(v); }
    } putBack{*host_, before};
    host_->SetPlayTime(before + static_cast<std::int64_t>(std::nearbyint(host_->SecondsSinceStart())));
    w.WriteSegment("GFLG", host_->ExportGlobalFlags());
    w.WriteSegment("PREF", host_->ExportPrefs());
    w.WriteSegment("LTRK", host_->ExportReadLines());
    // Without new flowchart data the text from the last save or load is written again, so the
    // segment is not emptied.
    if (auto flow = host_->ExportFlowchartData()) flowText_ = std::move(*flow);
    w.WriteSegment("FLOW", flowText_);
    w.WriteSegment("IMGT", host_->ExportUnlocks());
    return w.Finish();
}

bool SaveDataFile::SaveGlobalData() {
    try {
        WriteBytes(std::string(kSystemFile), BuildSystemFile());
    } catch (const std::exception& e) {
        return Fail(std::string("The system file could not be written: ") + e.what(), false);
    }
    return true;
}

void SaveDataFile::LoadGlobalData() {
    const std::string name(kSystemFile);
    if (!io_->ExistFile(name))
        return;
    SaveContent c;
    std::string problem;
    try {
        c = ReadFile(name);
    } catch (const std::exception& e) {
        problem = e.what();
    }
    // Slot saves share this container and pass Valid, so the comment has to tell them apart. A
    // file refused here stays under its name and is not set aside as .bad.
    if (problem.empty() && (!c.meta.Valid() || c.meta.CommentText() != kSystemComment)) {
        log::Warning("system.dat is not a system file of this game; it is left out");
        return;
    }
    if (problem.empty()) {
        // Segments are handled in file order, and unknown ids are passed over. The flowchart text
        // is kept in flowText_ rather than given to the host, so that BuildSystemFile can write it
        // back.
        for (const SaveSegment& s : c.segments) {
            try {
                if (s.id == "GFLG")
                    host_->ImportGlobalFlags(s.text());
                else if (s.id == "PREF")
                    host_->ImportPrefs(s.text());
                else if (s.id == "LTRK")
                    host_->ImportReadLines(s.text());
                else if (s.id == "FLOW")
                    flowText_ = std::string(s.text());
                else if (s.id == "IMGT")
                    host_->ImportUnlocks(s.text());
            } catch (const std::exception& e) {
                problem = "segment " + s.id + ": " + e.what();
                break;
            }
        }
    }
    if (problem.empty())
        return;
    // Kept aside, so that the next write does not replace what the reader may still recover.
    log::Error("system.dat cannot be read (" + problem + "); it is kept as system.dat.bad and the defaults are used");
    try {
        // Removes an earlier .bad copy so that the rename finds its target name free.
        io_->DeleteFile(name + ".bad");
        io_->RenameFile(name, name + ".bad");
    } catch (const std::exception& e) {
        log::Error(std::string("system.dat could not be kept aside: ") + e.what());
    }
}

}  // namespace bramble
