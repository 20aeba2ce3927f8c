/*
 * Remembers which script runs and where its callers resume, and has the interpreter load whichever
 * context is on top. CallScript, JumpScript and Return change the stack first and then go through
 * Resume. The interpreter holds the live line, so the top's stored line is stale until CallScript
 * or Export refreshes it. Restoring takes two steps: Import swaps the stack and returns a
 * JumpDistance, which Resume needs to undo register writes.
 */
#include "script/run_stack.h"

#include <limits>

#include "core/error.h"
#include "core/number.h"
#include "script/script_bramble.h"
#include "script/script_text.h"

namespace bramble {

RunStack::JumpDistance::JumpDistance(const RunStack& stack) {
    // From an empty stack the old name stays empty, so Determine reports a change for any named
    // script.
    if (stack.context_.empty()) return;
    oldScriptName = stack.context_.back().scrname;
    StartLine = stack.context_.back().curline;
}

void RunStack::JumpDistance::Determine(const ExecContext& context) {
    EndLine = context.curline;
    ScriptChanged = context.scrname != oldScriptName;
}

ScriptBramble& RunStack::Interpreter() const {
    if (!interpreter_) throw InvalidOperation("The run stack has no interpreter");
    return *interpreter_;
}

RunStack::ExecContext RunStack::GetCurrent() const {
    const auto& scr = Interpreter();
    return ExecContext{scr.scrName, scr.scrExecLine, {}};
}

void RunStack::CallScript(const std::string& fname) {
    // Without this refresh, Return would bring the caller back at an outdated line.
    if (!context_.empty()) context_.back() = GetCurrent();
    context_.push_back(ExecContext{fname, 0, {}});
    try {
        Resume(std::nullopt);
    } catch (...) {
        // A script that cannot be loaded was never called.
        context_.pop_back();
        throw;
    }
}

void RunStack::JumpScript(const std::string& fname) {
    if (context_.empty()) throw InvalidOperation("JumpScript on an empty run stack");
    const ExecContext before = context_.back();
    context_.back() = ExecContext{fname, 0, {}};
    try {
        Resume(std::nullopt);
    } catch (...) {
        context_.back() = before;
        throw;
    }
}

bool RunStack::Return() {
    // The bottom context is never dropped here.
    if (context_.size() <= 1) return false;
    context_.pop_back();
    Resume(std::nullopt);
    return true;
}

void RunStack::Resume(const std::optional<JumpDistance>& distance) {
    if (context_.empty()) return;
    auto& scr = Interpreter();
    if (distance && distance->ScriptChanged) scr.UndoRegisterWrites(0, distance->StartLine);
    const ExecContext top = context_.back();
    scr.ParseScript(top.scrname);
    if (scr.isReady && !scr.isEnded) scr.scrCurLine = top.curline;
    if (distance)
        scr.UndoRegisterWrites(distance->EndLine,
                               distance->ScriptChanged ? std::numeric_limits<std::int32_t>::max() : distance->StartLine);
}

std::string RunStack::Export() {
    // An export from an empty stack leaves the running script on it as its first context.
    if (context_.empty())
        context_.push_back(GetCurrent());
    else
        context_.back() = GetCurrent();
    std::string out;
    for (const auto& c : context_) {
        out += c.scrname;
        out += '^';
        out += std::to_string(c.curline);
        out += '^';
        out += c.scope;
        out += '^';
    }
    return out;
}

RunStack::JumpDistance RunStack::Import(std::string_view data) {
    // Must be built before context_ is replaced, as it reads the old top.
    JumpDistance distance(*this);
    const auto fields = script_text::Split(data, '^');
    std::vector<ExecContext> parsed;
    // "a^3^^b^7^^" gives two contexts; the empty field after the last "^" ends the loop.
    for (std::size_t i = 0; i < fields.size() && !fields[i].empty(); i += 3) {
        if (i + 1 >= fields.size()) throw FormatError("Damaged run stack text: a script without its line");
        const auto line = number::TryParseInt(fields[i + 1]);
        if (!line || *line < 0)
            throw FormatError("Damaged run stack text: \"" + fields[i + 1] + "\" is not a line number");
        parsed.push_back(ExecContext{fields[i], *line, i + 2 < fields.size() ? fields[i + 2] : std::string()});
    }
    if (parsed.empty()) throw FormatError("Damaged run stack text: no script in it");
    context_ = std::move(parsed);
    distance.Determine(context_.back());
    return distance;
}

}  // namespace bramble
