#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bramble {

class ScriptBramble;

// The stack of called scripts. The top stands for the running script; each context below holds
// where its script resumes once the called one returns. Stored in every backlog entry as the run
// stack text "name^line^scope^" per context, bottom first.
class RunStack {
public:
    struct ExecContext {
        std::string scrname;       // the script name as given to the loader
        std::int32_t curline = 0;  // the line index at which it resumes
        std::string scope;         // always empty
        bool operator==(const ExecContext&) const = default;
    };

    // The difference between the old and the new top, used to keep the flowchart path right when a
    // backlog entry is restored.
    struct JumpDistance {
        std::int32_t StartLine = 0;
        std::int32_t EndLine = 0;
        bool ScriptChanged = false;
        std::string oldScriptName;

        JumpDistance() = default;
        // The old top's script and line, when the stack is not empty.
        explicit JumpDistance(const RunStack& stack);
        void Determine(const ExecContext& context);
    };

    // An empty stack; the interpreter attaches itself when it is built.
    RunStack() = default;
    RunStack(const RunStack&) = delete;
    RunStack& operator=(const RunStack&) = delete;

    void SetInterpreter(ScriptBramble* interpreter) { interpreter_ = interpreter; }
    ScriptBramble* interpreter() const { return interpreter_; }

    void Clear() { context_.clear(); }
    // The running script: its name and its one-based running line, no scope.
    ExecContext GetCurrent() const;
    // Refreshes the top, pushes (fname, 0) and loads it.
    void CallScript(const std::string& fname);
    // Replaces the top by (fname, 0) and loads it; InvalidOperation on an empty stack.
    void JumpScript(const std::string& fname);
    // With at most one context false and nothing changes; else drops the top, reloads the caller at
    // its stored line and gives true.
    bool Return();
    void Resume(const std::optional<JumpDistance>& distance);

    // The run stack text, after refreshing the top.
    std::string Export();
    // Replaces the stack by the contexts of a run stack text and gives the distance from the old
    // top to the new one; the caller then calls Resume with it. A text without any context, a
    // context without its line, or a line that is not a non-negative decimal integer throws
    // FormatError and leaves the stack as it was.
    JumpDistance Import(std::string_view data);

    const std::vector<ExecContext>& context() const { return context_; }

private:
    ScriptBramble& Interpreter() const;

    ScriptBramble* interpreter_ = nullptr;
    std::vector<ExecContext> context_;  // bottom first
};

}  // namespace bramble
