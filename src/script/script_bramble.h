#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/cpu_boost.h"
#include "script/block_index.h"
#include "script/ports.h"
#include "script/scope_track.h"

namespace bramble {

class ReadTracker;
class RunStack;
class ScriptFlags;

// The story-script interpreter. A ".bs5" script is a list of lines, each one of:
//   empty, or a comment (first character "/")           passed over
//   a text line (first character above U+0080 or "<", not U+2405)
//                                                       shown; the loop stops after it
//   an '@' command ("@Name a,b,c")                       ScriptCommandsPort::DoCmd
//   a plain command ("bg name TIME:500", labels "name:", "if", "call" ...)
// NextCmd runs lines from scrCurLine until a text line, a wait, a command that stops, or the end.
class ScriptBramble {
public:
    struct LanguageDependentFramerates {
        std::int32_t jp = 0;
        std::int32_t en = 0;
        std::int32_t cn = 0;
        std::int32_t tc = 0;
    };

    // Per-movie settings.
    struct VideoInfo {
        std::string ReplayItem;
        std::string Extension = ".mp4";
        std::int32_t Framerate = 30;
        std::optional<LanguageDependentFramerates> Framerates;
        bool StopsSkipping = true;
        bool Bundled = true;
        // With Framerates, the entry of the language (en, cn, tc; jp and any other value jp);
        // else Framerate. Without an argument, the current language.
        std::int32_t RealFramerate() const;
        std::int32_t RealFramerate(std::int32_t lang) const;
    };

    // The movie table, by movie name.
    static const std::map<std::string, VideoInfo>& videoInfos();

    // A parsed register assignment line ("lwrk[3] = lwrk[3] + 5").
    struct RegisterWrite {
        bool Global = false;
        std::int32_t Index = 0;
        std::string Sv;
        bool IsAdd = false;
        std::optional<std::int32_t> Change;
        // std::invalid_argument for a line without "[", "]" or "="; FormatError for a
        // non-numeric index or change.
        explicit RegisterWrite(std::string_view ts);
    };

    enum class JumpDirection : std::int32_t { Forward = 0, Backward = 1 };
    // Bit flags.
    enum JumpTargetCondition : std::int32_t { Choice = 1, Scene = 2 };

    // Reads "prevscript.csv" (IoError when it is missing, FormatError for a line without two
    // fields or a repeated script). Attaches itself to `runStack`.
    ScriptBramble(const ScriptPorts& ports, ReadTracker& readTracker, RunStack& runStack);
    ~ScriptBramble();
    ScriptBramble(const ScriptBramble&) = delete;
    ScriptBramble& operator=(const ScriptBramble&) = delete;

    // --- Loading and the loop ---

    // Loads a script ("name", "name.ext" or "name.bs5"; looked up under "merge/", the language
    // folder, "jp/" and the bare name) and resets the per-script state. A script found nowhere
    // throws IoError and leaves the interpreter as it was (the current script, its line, ready).
    // A script listed in the engine's skipscripts loads as ended with no lines.
    void ParseScript(const std::string& fname);
    // The lines of a script where ParseScript would find it, read without loading it; none when
    // it is found nowhere.
    static std::optional<std::vector<std::string>> FindScriptLines(const std::string& fname);
    // As ParseScript, with the lines given instead of read (tools, tests, fuzzing).
    void ParseScriptLines(const std::string& fname, std::vector<std::string> scriptLines);

    // Runs lines from scrCurLine until one must stop. A line whose handler throws is logged with
    // the script name and line number and passed over; the loop then stops on the line after it,
    // and the lines run before it stay consumed.
    void NextCmd();
    // A fast-forward target is pending: the engine keeps calling NextCmd.
    bool needContinue() const { return scrJumpTarget.has_value(); }
    // The fast-forward's target lies in a script the run stack returns to (a script was called on
    // the way).
    bool jumpTargetAwaitsReturn() const;

    static bool IsTextLine(std::string_view line);
    // A counted line: a text line, or one matching "^\s*lwrk".
    static bool IsCountedLine(std::string_view line);
    // The cleaned form of a plain command line: language variant chosen (lines that begin with
    // U+2405), comment from "//" cut, tabs made blanks, double blanks reduced, trimmed.
    static std::string CmdClean(std::string_view ts);
    static std::string CmdClean(std::string_view ts, std::int32_t lang);
    // The argument list of an '@' command line, or nothing when it has none.
    static std::optional<std::vector<std::string>> GetCustomCmdArgs(std::string_view t);
    // Splits a cleaned plain command line the way the loop does.
    static ScriptCommand SplitCommand(std::string_view raw, std::string cleaned);

    // Shows text line `tx` found at line index `i`.
    void DoText(std::string_view tx, std::int32_t i);
    // Runs an '@' command; false stops the loop.
    bool DoCmd(const std::string& func, const std::vector<std::string>& args);
    // Runs a plain command line; 0 or less stops the loop.
    std::int32_t DoCmd2(std::string_view ts);

    // Makes the script wait for an animation of `t` ms: a matching live animation's timer, else a
    // plain wait.
    void WaitForAnim(std::int32_t t);

    // --- Speaker thumbnail ---
    bool ShouldShowThumb() const;
    bool ShouldUpdateThumb(std::int32_t bustshotSlot) const;
    void UpdateThumb(const std::string& filename, bool fadeFirst, float fadeTime);

    // --- Navigation ---
    void ReadPrevScriptMapping();
    bool TryJumpTo(JumpDirection direction, std::int32_t target);
    // Fast-forward to a line of the current script (std::out_of_range outside its lines).
    void JumpToLine(std::int32_t line);
    bool OpenNextScript();
    bool OpenPrevScript();
    // The last line at or before `line` that begins with `func`, searched along the story played.
    std::optional<std::string> FindPreviousCommand(std::string_view func, std::int32_t line) const;
    std::int32_t FindPrevSceneChange(std::int32_t targetLine, bool& needManualSceneChange) const;
    // A line beginning with "jump" strictly between the two.
    bool HasJumpIn(std::int32_t startLine, std::int32_t endLine) const;
    void ManualExecuteSceneChange(std::int32_t targetLine);

    // --- Flowchart path hooks ---
    void TryAddFlowchartNode(const std::string& label);
    void TryRemoveFlowchartNode(const std::string& label);
    void RemoveAllFlowchartNodes();
    void UndoRegisterWrites(std::int32_t startLine, std::int32_t endLine);
    void CheckRouteEntry();

    // --- Parts ---
    const ScriptPorts& ports() const { return ports_; }
    ScriptFlags& flags() const;
    ReadTracker& readTracker() const { return readTracker_; }
    RunStack& runStack() const { return runStack_; }
    // The prefetcher; a no-op one until the operations layer gives its own.
    PrefetchPort& prefetcher() const { return *pf; }
    void SetPrefetcher(std::unique_ptr<PrefetchPort> prefetcher);

    // --- State ---
    bool isReady = false;
    bool isEnded = false;
    std::string scrName;
    std::vector<std::string> lines;
    std::int32_t scrCurLine = 0;
    std::optional<std::int32_t> scrJumpTarget;
    std::int32_t scrExecLine = 0;
    std::unique_ptr<PrefetchPort> pf;
    std::int32_t episodeNumber = 0;
    std::string chaptername;
    std::vector<ScopeTrack> depth;  // the open "if" blocks, innermost last
    bool jumped = false;
    bool dontconsumecurrentline = false;
    // Per line index: its ordinal among the counted lines, or -1.
    std::vector<std::int32_t> txidx;
    std::int32_t txcount = 0;
    bool lineHasRead = false;
    std::map<std::string, std::string> prevscript;
    CpuBoost::Domain lateinitboost{false};
    // Most lines one NextCmd runs: a script that loops without ever stopping is cut off there (the
    // run stops as after a wait and the error is logged) instead of hanging the engine.
    std::int32_t runLimit = 100'000;

    // The ordinal of a counted line, or nothing.
    std::optional<std::int32_t> TxIndex(std::int32_t line) const;

private:
    std::int32_t DoAssignment(const std::string& cleaned);
    std::int32_t DoIf(const std::string& cleaned);
    std::int32_t DoElse();
    std::int32_t DoEndIf();
    std::int32_t DoCall(const ScriptCommand& cmd);
    std::int32_t DoJump(const ScriptCommand& cmd);
    std::optional<std::int32_t> FindLabelLine(std::string_view label, std::int32_t from) const;
    std::optional<std::int32_t> FindLineEqual(std::string_view text) const;
    // A fault of the script itself (a missing "endif", a label or script not found, an unknown
    // command, a condition that cannot be read): logged as an error with the script name and line,
    // once per line and kind of fault.
    void ReportScriptFault(std::string_view kind, const std::string& message);
    void ReportScriptFaultAt(const std::string& script, std::int32_t line, std::string_view kind,
                             const std::string& message);
    // The value of the condition of a cleaned "if" line; a condition that cannot be read is
    // reported and counts as false (0).
    std::int32_t EvalCondition(const std::string& cleaned);
    // The extent of the block of the "if" on line index `ifLine`.
    ScopeExtent BlockExtent(std::int32_t ifLine) const;
    void FinishRun(std::int32_t a);
    static std::string ScriptFileName(const std::string& fname);
    bool SkipListed(const std::string& name) const;
    // Resets the per-script state for `fname` (file name `name`); false for a listed skip script,
    // which is then loaded as ended.
    bool BeginLoad(const std::string& fname, const std::string& name);
    void FinishLoad();

    ScriptPorts ports_;
    ReadTracker& readTracker_;
    RunStack& runStack_;
    std::set<std::string, std::less<>> faults_;
    BlockIndex blocks_;  // the block structure of the loaded script
    // The script that holds scrJumpTarget and how many run-stack entries were open then.
    std::string jumpTargetScript_;
    std::size_t jumpTargetDepth_ = 0;
    std::uint64_t loads_ = 0;  // counts script loads, so the loop can tell a script change
};

}  // namespace bramble
