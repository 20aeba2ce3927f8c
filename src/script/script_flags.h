#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bramble {

// The scripts' integer flags and work registers: global values (kept for the whole installation in
// the global system file) and local values (one play-through; saved with every backlog entry).
//
// Script names: lflg[n] is local n, lwrk[n] local 10 + n, gflg[n] global n, gwrk[n] global 20 + n.
// Local 10 (lwrk[0]) is the result register of choices and several commands. A local above 11 is
// never read from the store: it is the sum, over the flowchart's current path, of the first
// register write each node makes to that index.
class ScriptFlags {
public:
    static constexpr std::int32_t lwrkbase = 10;
    static constexpr std::int32_t gwrkbase = 20;
    static constexpr std::int32_t volatileLocals = 2;
    // Highest list index a script may address: a larger one is refused (std::out_of_range) so that
    // a line such as gflg[100000000] = 1 cannot allocate without bound.
    static constexpr std::int32_t kMaxIndex = 4095;

    std::vector<std::int32_t> v_globals;
    std::vector<std::int32_t> v_locals;
    bool silent = false;

    // Empty globals, then ResetLocals.
    explicit ScriptFlags(bool silent = false);

    // The locals become the one value local 0 = 0 (a new game).
    void ResetLocals();

    // Grows the chosen list with zeros until it holds `idx`, then sets it. std::out_of_range for a
    // negative index or one above kMaxIndex.
    void SetVal(std::int32_t idx, bool global, std::int32_t val);
    // Globals: the value, or 0 past the end. Locals: above 11 the flowchart path sum; otherwise
    // the value, or 0 past the end. std::out_of_range for a negative index.
    std::int32_t GetVal(std::int32_t idx, bool global) const;
    // The routes done: the sum of the globals 1 to 5, summed wide and kept within the 32-bit range.
    std::int32_t RoutesDone() const;

    // The value of a register name such as "lwrk[3]": base 10 for "lwrk", 20 for "gwrk", else 0,
    // plus the number between the first "[" and the first "]"; global when the name begins with
    // "g". std::invalid_argument without both brackets; FormatError for a non-numeric index.
    std::int32_t ReadNamedVar(std::string_view vname) const;

    // The flags text of one list: "gfl" or "lfl", then "," and each value in decimal, then "\n".
    std::string Export(bool global) const;
    // Replaces the list the text names ("gfl," or "gfl\n" the globals, "lfl," the locals); a text of
    // at most 3 characters, or one that begins otherwise, changes nothing. Each field after the
    // tag is a decimal 32-bit integer with surrounding white space allowed. A malformed field or
    // more values than kMaxIndex + 1 throws FormatError and leaves the list as it was.
    void Import(std::optional<std::string_view> data);

    // The sum over UIFlowchart::CurrentPath that a local above 11 reads.
    static std::int32_t PathSum(std::int32_t idx);
};

}  // namespace bramble
