/*
 * Keeps two kinds of progress and turns both into text and back: which line indexes of each script
 * are marked, and which listed names are unlocked. ReadTracker edits a working copy of one
 * script's bits; MarkRead changes only that copy, and SaveCurrent puts it back into the library,
 * which SetCurrentScr and Export do first. ImgTracker fills its library from three lists at
 * construction, and ItemUnlock records only names found there. Both pair a vector, which keeps the
 * order, with a map from name to position. Both imports build new containers and move them in
 * last, so an exception leaves the old state intact.
 */
#include "script/read_tracker.h"

#include <stdexcept>

#include "core/error.h"
#include "core/integer_range.h"
#include "media/assets/util_text.h"
#include "script/script_text.h"

namespace bramble {

// --- ReadTracker ---

void ReadTracker::Store(const std::string& name, BitArray bits) {
    const auto hit = index_.find(name);
    if (hit != index_.end()) {
        library_[hit->second].second = std::move(bits);
        return;
    }
    // The size before the append is the position the new entry will get, so the index is written
    // first. Entries are replaced in place and not erased singly, which keeps stored positions
    // valid.
    index_.emplace(name, library_.size());
    library_.emplace_back(name, std::move(bits));
}

// The pointer leads into library_, so a later Store of a new name or an Import can invalidate it.
// For the current script it shows the last saved bits, not marks made since.
const ReadTracker::BitArray* ReadTracker::Find(const std::string& scrname) const {
    const auto hit = index_.find(scrname);
    return hit == index_.end() ? nullptr : &library_[hit->second].second;
}

void ReadTracker::SetCurrentScr(const std::string& scrname, std::optional<std::int32_t> scrLength) {
    // Saving comes before the lookup: when scrname is already current, Find then yields the marks
    // just made instead of an older record.
    SaveCurrent();
    if (const auto* stored = Find(scrname)) {
        // A stored record longer than this script is kept whole: one name can stand for files of
        // different lengths (another language folder, a patch), and what was read in the longer
        // one stays read.
        scrprogress_ = *stored;
    } else {
        if (!scrLength || *scrLength < 0)
            throw std::invalid_argument("A new read record needs its length: " + scrname);
        scrprogress_ = BitArray(static_cast<std::size_t>(*scrLength), false);
        // The blank record enters the library at once, so it is counted and exported even if no
        // line is ever marked.
        Store(scrname, *scrprogress_);
    }
    curname_ = scrname;
}

void ReadTracker::SaveCurrent() {
    if (scrprogress_) Store(curname_, *scrprogress_);
}

void ReadTracker::MarkRead(std::int32_t idx) {
    if (!scrprogress_) throw InvalidOperation("No current script for read tracking");
    // The highest index accepted, kMaxLines - 1, exports as a range ending at kMaxLines, which is
    // the largest end ImportScr takes.
    if (idx < 0 || idx >= kMaxLines) throw std::out_of_range("Read line index out of range: " + std::to_string(idx));
    auto& bits = *scrprogress_;
    const auto i = static_cast<std::size_t>(idx);
    // With 10 bits and index 12 the record grows to 13, and bits 10 and 11 start as unread.
    if (bits.size() <= i) bits.resize(i + 1, false);
    bits[i] = true;
}

bool ReadTracker::LineStat(std::int32_t idx) const {
    if (!scrprogress_) throw InvalidOperation("No current script for read tracking");
    if (idx < 0) return false;
    const auto i = static_cast<std::size_t>(idx);
    return i < scrprogress_->size() && (*scrprogress_)[i];
}

std::string ReadTracker::ExportScr(const BitArray& v) {
    std::string out;
    std::size_t i = 0;
    while (i < v.size()) {
        const auto start = i;
        while (i < v.size() && v[i]) ++i;
        // The end is exclusive: bits 1,1,0,1 give [0,2) and then [3,4). Clear bits at the tail
        // leave no trace, so a reimported record may be shorter; LineStat reads the lost bits as
        // false all the same.
        if (i > start)
            out += IntegerRange(static_cast<std::int32_t>(start), static_cast<std::int32_t>(i)).ToString();
        while (i < v.size() && !v[i]) ++i;
    }
    return out;
}

ReadTracker::BitArray ReadTracker::ImportScr(std::string_view data) {
    BitArray bits;
    std::size_t pos = 0;
    while (pos < data.size()) {
        IntegerRange r;
        try {
            // The loop relies on Parse moving pos past the range it has read.
            r = IntegerRange::Parse(data, pos);
        } catch (const std::exception& e) {
            throw FormatError(std::string("Damaged read-line text: ") + e.what(), static_cast<std::int64_t>(pos));
        }
        // Checked before the resize, so a damaged number cannot demand a huge record. An empty
        // range such as [5,5) passes and marks nothing.
        if (r.Start < 0 || r.End < r.Start || r.End > kMaxLines)
            throw FormatError("Damaged read-line text: range " + r.ToString() + " refused", static_cast<std::int64_t>(pos));
        const auto end = static_cast<std::size_t>(r.End);
        // Only ever grows, so ranges may overlap or come out of order.
        if (bits.size() < end) bits.resize(end, false);
        for (auto i = static_cast<std::size_t>(r.Start); i < end; ++i) bits[i] = true;
    }
    return bits;
}

std::string ReadTracker::Export() {
    SaveCurrent();
    std::string out;
    for (const auto& [name, bits] : library_) {
        out += name;
        out += '\n';
        out += ExportScr(bits);
        out += '\n';
    }
    return out;
}

void ReadTracker::Import(std::string_view data) {
    std::vector<std::pair<std::string, BitArray>> lib;
    std::unordered_map<std::string, std::size_t> index;
    if (!data.empty()) {
        const auto fields = script_text::Split(data, '\n');
        // Fields go in pairs of name and ranges; the empty field after the final line break has no
        // partner and is left out.
        for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
            BitArray bits = ImportScr(fields[i + 1]);
            const auto hit = index.find(fields[i]);
            if (hit != index.end()) {
                // For a repeated name the later record wins but keeps the first one's place.
                lib[hit->second].second = std::move(bits);
            } else {
                index.emplace(fields[i], lib.size());
                lib.emplace_back(fields[i], std::move(bits));
            }
        }
    }
    // The working copy is untouched, so the next SaveCurrent writes it over an imported record of
    // the same name.
    library_ = std::move(lib);
    index_ = std::move(index);
}

// --- ImgTracker ---

ImgTracker::ImgTracker() { InitLibrary(); }

void ImgTracker::InitLibrary() {
    // Only the list of names is rebuilt; unlocks already in stat_ survive a reload.
    library_.clear();
    librarySet_.clear();
    LibraryAdd("cglist.csv");
    LibraryAdd("replaylist.csv");
    LibraryAddSmp("bgm.csv", '|', 0);
}

namespace {

UtilText::LineList ReadList(const std::string& listpath) {
    auto list = UtilText::TxtToList(listpath, AssetIO::SubDir::ext);
    if (!list) throw IoError("Unlock list not found: " + listpath);
    return std::move(*list);
}

}  // namespace

void ImgTracker::LibraryAdd(const std::string& listpath) {
    for (const auto& line : ReadList(listpath)) {
        if (line.empty()) continue;
        const auto fields = script_text::Split(line, ' ');
        // The first two words are skipped: "a b C d" adds "c" and "d".
        for (std::size_t i = 2; i < fields.size(); ++i) {
            auto name = script_text::AsciiLower(fields[i]);
            // The set takes its copy before the name is moved away. A name listed twice stays
            // twice in library_.
            librarySet_.insert(name);
            library_.push_back(std::move(name));
        }
    }
}

void ImgTracker::LibraryAddSmp(const std::string& listpath, char sep, std::int32_t c) {
    if (c < 0) throw std::out_of_range("Field index must not be negative");
    for (const auto& line : ReadList(listpath)) {
        if (line.empty()) continue;
        const auto fields = script_text::Split(line, sep);
        if (static_cast<std::size_t>(c) >= fields.size()) continue;
        auto name = script_text::AsciiLower(fields[static_cast<std::size_t>(c)]);
        librarySet_.insert(name);
        library_.push_back(std::move(name));
    }
}

// Expects a name already in lower case, since the lookup is exact.
void ImgTracker::SetStat(const std::string& lowerName, bool unlocked) {
    const auto hit = statIndex_.find(lowerName);
    if (hit != statIndex_.end()) {
        stat_[hit->second].second = unlocked;
        return;
    }
    statIndex_.emplace(lowerName, stat_.size());
    stat_.emplace_back(lowerName, unlocked);
}

void ImgTracker::ItemUnlock(std::string_view fname) {
    auto name = script_text::AsciiLower(fname);
    if (librarySet_.contains(name)) SetStat(name, true);
}

bool ImgTracker::ImgStat(std::string_view fname) const {
    // The override leaves stat_ alone, so Export still writes the real unlocks.
    if (unlockGallery_) return true;
    const auto hit = statIndex_.find(script_text::AsciiLower(fname));
    return hit != statIndex_.end() && stat_[hit->second].second;
}

// Listed names that were never unlocked or imported have no entry and do not appear.
std::string ImgTracker::Export() const {
    std::string out;
    for (const auto& [name, unlocked] : stat_) {
        out += name;
        out += unlocked ? "|1|" : "|0|";
    }
    return out;
}

void ImgTracker::Import(std::string_view data) {
    std::vector<std::pair<std::string, bool>> stat;
    std::unordered_map<std::string, std::size_t> index;
    if (!data.empty()) {
        const auto fields = script_text::Split(data, '|');
        for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
            if (fields[i].empty()) continue;
            auto name = script_text::AsciiLower(fields[i]);
            // Compared after lower-casing, so "A" and "a" count as the same name.
            if (index.contains(name)) throw FormatError("Damaged unlock text: \"" + name + "\" is given twice");
            index.emplace(name, stat.size());
            // Any value other than "1" reads as locked. Names are not checked against the library
            // here.
            stat.emplace_back(std::move(name), fields[i + 1] == "1");
        }
    }
    stat_ = std::move(stat);
    statIndex_ = std::move(index);
}

}  // namespace bramble
