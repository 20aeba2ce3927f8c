/*
 * Keeps integer registers in two lists and answers reads of locals above 11 from the flowchart's
 * current path instead. A register name is resolved to an index and a list, then read through the
 * same GetVal that RoutesDone uses. Writes grow a list on demand and reads past its end give 0, so
 * callers need not know its length. Export and Import carry one list at a time as text; path sums
 * are not part of it, so those locals depend on the path in place when they are read.
 */
#include "script/script_flags.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "core/error.h"
#include "core/number.h"
#include "script/flowchart_state.h"

namespace bramble {

namespace {

void CheckIndex(std::int32_t idx) {
    if (idx < 0) throw std::out_of_range("Register index must not be negative: " + std::to_string(idx));
}

std::vector<std::int32_t>& List(ScriptFlags& f, bool global) { return global ? f.v_globals : f.v_locals; }

}  // namespace

ScriptFlags::ScriptFlags(bool silentMode) : silent(silentMode) { ResetLocals(); }

void ScriptFlags::ResetLocals() { v_locals.assign(1, 0); }

void ScriptFlags::SetVal(std::int32_t idx, bool global, std::int32_t val) {
    CheckIndex(idx);
    // Only writes need the upper bound, because a read never grows a list.
    if (idx > kMaxIndex)
        throw std::out_of_range("Register index " + std::to_string(idx) + " is above " + std::to_string(kMaxIndex));
    auto& list = List(*this, global);
    const auto need = static_cast<std::size_t>(idx) + 1;
    if (list.size() < need) list.resize(need, 0);
    list[static_cast<std::size_t>(idx)] = val;
}

std::int32_t ScriptFlags::GetVal(std::int32_t idx, bool global) const {
    CheckIndex(idx);
    if (!global && idx > 11) return PathSum(idx);
    const auto& list = global ? v_globals : v_locals;
    const auto i = static_cast<std::size_t>(idx);
    return i < list.size() ? list[i] : 0;
}

std::int32_t ScriptFlags::PathSum(std::int32_t idx) {
    std::int64_t sum = 0;
    // Nodes writing 5 and -2 to index 13 give 3; a second write to 13 within one node is ignored
    // because of the break.
    for (const auto& node : UIFlowchart::CurrentPath) {
        if (!node || !node->RegisterWrites) continue;
        for (const auto& w : *node->RegisterWrites) {
            if (w.Index == idx) {
                sum += w.Change;
                break;
            }
        }
    }
    return static_cast<std::int32_t>(sum);
}

std::int32_t ScriptFlags::ReadNamedVar(std::string_view vname) const {
    const auto open = vname.find('[');
    const auto close = vname.find(']');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        throw std::invalid_argument("Not a register name: " + std::string(vname));
    // Other names keep base 0, so "lflg[3]" is local 3, while "lwrk[3]" is local 13 and therefore
    // a path sum.
    std::int32_t base = 0;
    if (vname.starts_with("lwrk"))
        base = lwrkbase;
    else if (vname.starts_with("gwrk"))
        base = gwrkbase;
    const auto n = number::TryParseInt(vname.substr(open + 1, close - open - 1));
    if (!n) throw FormatError("Not a register number: " + std::string(vname));
    return GetVal(base + *n, !vname.empty() && vname.front() == 'g');
}

std::string ScriptFlags::Export(bool global) const {
    std::string out = global ? "gfl" : "lfl";
    for (auto v : global ? v_globals : v_locals) {
        out += ',';
        out += std::to_string(v);
    }
    out += '\n';
    return out;
}

void ScriptFlags::Import(std::optional<std::string_view> data) {
    if (!data || data->size() <= 3) return;
    const std::string_view head = data->substr(0, 4);
    bool global;
    // An empty global list exports as "gfl\n"; having no comma, it skips the loop below and clears
    // the globals.
    if (head == "gfl," || head == "gfl\n")
        global = true;
    else if (head == "lfl,")
        global = false;
    else
        return;
    std::vector<std::int32_t> values;
    std::size_t pos = data->find(',');
    while (pos != std::string_view::npos) {
        const auto next = data->find(',', pos + 1);
        // The last field still holds Export's trailing newline, which the number parser must
        // accept as white space.
        const auto field = data->substr(pos + 1, next == std::string_view::npos ? std::string_view::npos : next - pos - 1);
        const auto v = number::TryParseInt(field);
        if (!v) throw FormatError("Damaged flags text: \"" + std::string(field) + "\" is not a number");
        // Tested before the push, so 4096 values fit and the 4097th throws.
        if (values.size() > static_cast<std::size_t>(kMaxIndex))
            throw FormatError("Damaged flags text: more than " + std::to_string(kMaxIndex + 1) + " values");
        values.push_back(*v);
        pos = next;
    }
    // Replaced only after every field has parsed, so a throw above leaves the old list intact.
    List(*this, global) = std::move(values);
}

std::int32_t ScriptFlags::RoutesDone() const {
    std::int64_t sum = 0;
    for (std::int32_t g = 1; g <= 5; ++g) sum += GetVal(g, true);
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace bramble
