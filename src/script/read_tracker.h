#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace bramble {

// Which counted lines of which script (and which options of which choice menu) the reader has
// seen: skip mode, the click and the choice menu read it. Kept in the global system file as the
// read-line text: per script its name and "\n", then its read lines as ranges "[a,b)" one after
// another and "\n".
class ReadTracker {
public:
    using BitArray = std::vector<bool>;

    // An imported range may not end beyond this many lines: a larger one marks the text as damaged.
    static constexpr std::int32_t kMaxLines = 1 << 20;

    ReadTracker() = default;

    // Makes `scrname` current: its stored record, or a new one of `scrLength` clear bits (the
    // length must then be given; std::invalid_argument otherwise). A stored record longer than a
    // given length is cut to it: bits beyond the script's counted lines cannot belong to it.
    void SetCurrentScr(const std::string& scrname, std::optional<std::int32_t> scrLength = std::nullopt);
    // Stores the current record in the library under curname.
    void SaveCurrent();
    // Sets bit `idx` of the current record, growing it as needed. InvalidOperation without a
    // current record; std::out_of_range for a negative index or one of kMaxLines or more.
    void MarkRead(std::int32_t idx);
    // Bit `idx` of the current record; false at or past its end. InvalidOperation without a
    // current record.
    bool LineStat(std::int32_t idx) const;

    // The read-line text (after SaveCurrent).
    std::string Export();
    // Replaces the library by the records of a read-line text; the current record and curname are
    // not changed. A damaged text (a ranges line that is not a sequence of ranges, a range that is
    // reversed, negative or ends beyond kMaxLines) throws FormatError and changes nothing.
    void Import(std::string_view data);

    static std::string ExportScr(const BitArray& v);
    // FormatError for a damaged ranges text (as Import).
    static BitArray ImportScr(std::string_view data);

    const std::string& curname() const { return curname_; }
    void set_curname(std::string name) { curname_ = std::move(name); }
    bool HasCurrent() const { return scrprogress_.has_value(); }
    // The stored record of a script, or null.
    const BitArray* Find(const std::string& scrname) const;
    std::size_t ScriptCount() const { return library_.size(); }

private:
    void Store(const std::string& name, BitArray bits);

    // In insertion order, so that the text keeps the order in which scripts were first met.
    std::vector<std::pair<std::string, BitArray>> library_;
    std::unordered_map<std::string, std::size_t> index_;
    std::optional<BitArray> scrprogress_;
    std::string curname_;
};

// The unlock library: which pictures, replays and music tracks have been seen. The items that can
// be unlocked come from "cglist.csv" and "replaylist.csv" (every word from the third on) and
// "bgm.csv" (the first "|" field); names are lower-cased. Kept in the global system file as the
// unlock text "name|1|name|0|...".
class ImgTracker {
public:
    // Reads the three lists (InitLibrary); IoError when one is missing.
    ImgTracker();

    void InitLibrary();
    void LibraryAdd(const std::string& listpath);
    void LibraryAddSmp(const std::string& listpath, char sep, std::int32_t c);

    // Unlocks a listed item (any case); names the library does not list are ignored.
    void ItemUnlock(std::string_view fname);
    // Whether the item is unlocked; every name is while the run option "UnlockGallery" is set.
    bool ImgStat(std::string_view fname) const;

    std::string Export() const;
    // Replaces the unlock state by the pairs of an unlock text. A name given twice (in any case)
    // marks the text as damaged: FormatError, nothing changes.
    void Import(std::string_view data);

    // The run option "UnlockGallery".
    void SetUnlockGallery(bool unlockAll) { unlockGallery_ = unlockAll; }

    const std::vector<std::string>& library() const { return library_; }
    // The unlock entries in the order they were made.
    const std::vector<std::pair<std::string, bool>>& stat() const { return stat_; }

private:
    void SetStat(const std::string& lowerName, bool unlocked);

    std::vector<std::pair<std::string, bool>> stat_;
    std::unordered_map<std::string, std::size_t> statIndex_;
    std::vector<std::string> library_;
    std::unordered_set<std::string> librarySet_;
    bool unlockGallery_ = false;
};

}  // namespace bramble
