/*
 * Runs story scripts line by line and moves the reader between lines, choices, chapters and
 * scripts. ParseScript or ParseScriptLines fills `lines` and rebuilds the tables derived from it;
 * NextCmd then starts at scrCurLine, hands lines to DoText, DoCmd or DoCmd2, and lets FinishRun
 * settle the state after a stop. Flow commands write scrCurLine and set `jumped`, which NextCmd
 * picks up. JumpToLine starts from an earlier point and fast-forwards to its target. Labels passed
 * on the way extend the global UIFlowchart::CurrentPath, from which FindPreviousCommand learns
 * which stretches of a script were played.
 */
#include "script/script_bramble.h"

#include <algorithm>
#include <stdexcept>

#include "core/error.h"
#include "core/log.h"
#include "core/number.h"
#include "core/utf8.h"
#include "media/assets/util_text.h"
#include "script/block_index.h"
#include "script/expr_eval.h"
#include "script/flowchart_state.h"
#include "script/read_tracker.h"
#include "script/run_stack.h"
#include "script/script_flags.h"
#include "script/script_text.h"

namespace bramble {

namespace {

constexpr std::string_view kOpenName = "\xE3\x80\x90";   // U+3010
constexpr std::string_view kCloseName = "\xE3\x80\x91";  // U+3011
constexpr std::string_view kNameColon = "\xEF\xBC\x9A";  // U+FF1A
constexpr std::string_view kIdeoSpace = "\xE3\x80\x80";  // U+3000
constexpr char32_t kOpenNameCp = 0x3010;
// TryJumpTo stops at lines with this prefix, and FindPrevSceneChange takes them as barriers that a
// fast-forward cannot pass.
const std::string kChoicePrefix = std::string(utf8::kCmdLangSep) + "select";


// Tests the first four letters and nothing else; the brackets and the number are checked later, by
// RegisterWrite. DoCmd2 uses it to route a line to DoAssignment, which uses it again to tell a
// register on the right side from a number.
bool IsRegisterName(std::string_view s) {
    return s.starts_with("lflg") || s.starts_with("gflg") || s.starts_with("lwrk") || s.starts_with("gwrk");
}

// The label a line runs as, as the command loop reads it (a plain command line whose first word
// is longer than one character and ends with ":"): the whole cleaned line, so that "back: // loop"
// adds and removes the same path node as "back:".
std::optional<std::string> LabelOf(std::string_view line) {
    if (line.empty() || line.front() == '/' || line.front() == '@' || ScriptBramble::IsTextLine(line))
        return std::nullopt;
    std::string cleaned = ScriptBramble::CmdClean(line);
    const auto blank = cleaned.find(' ');
    const std::string_view word0 = std::string_view(cleaned).substr(0, blank);
    // A lone ":" has length 1 and is no label, just as DoCmd2 passes over one-character words
    // before it looks for the colon. The two tests must agree, or nodes would be removed that were
    // never added.
    if (utf8::Length(word0) < 2 || word0.back() != ':') return std::nullopt;
    return cleaned;
}

// Calls open at once: a script that calls itself without end is stopped here.
constexpr std::size_t kMaxCallDepth = 1000;

// Moves by whole code points, so a blank of several bytes is removed as a unit and the rest stays
// valid UTF-8. The result is a view into `s` and lives no longer than it.
std::string_view TrimLeadingWhiteSpace(std::string_view s) {
    std::size_t pos = 0;
    while (pos < s.size()) {
        std::size_t len = 0;
        const char32_t cp = utf8::DecodeAt(s, pos, &len);
        if (!utf8::IsWhiteSpace(cp)) break;
        pos += len;
    }
    return s.substr(pos);
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// "name.ext" without its extension, lower case: two names of one script compare equal.
std::string ScriptKey(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return script_text::AsciiLower(name);
}

// Puts the separator between the parts but none in front, so the result of DoText's split is
// joined without the leading separator that marked the script line.
std::string JoinParts(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += utf8::kTextLangSep;
        out += parts[i];
    }
    return out;
}

// Returns null for a language without a folder; FindScriptLines then leaves that candidate out and
// goes on to "jp/".
const char* LanguageFolder(std::int32_t lang) {
    switch (lang) {
        case 0: return "en";
        case 1: return "jp";
        case 2: return "cn";
        case 3: return "tc";
        default: return nullptr;
    }
}

// Stands in when no prefetcher is set, so `pf` is never null after construction and BeginLoad can
// call Reset without a test.
class NullPrefetch final : public PrefetchPort {
public:
    void Reset() override {}
    void Gather(std::int32_t, std::int32_t) override {}
};

// Narrows with a check instead of a silent cut: 2147483648 throws, and `what` names the value in
// the message.
std::int32_t ToInt32(std::int64_t v, const char* what) {
    if (v < INT32_MIN || v > INT32_MAX) throw std::out_of_range(std::string(what) + " out of range");
    return static_cast<std::int32_t>(v);
}

}  // namespace

// --- Movie table ---

std::int32_t ScriptBramble::VideoInfo::RealFramerate() const { return RealFramerate(UtilText::CurrentLanguage()); }

// Without a per-language set the single Framerate holds for all languages. With one, 0, 2 and 3
// pick their own rate and any other number, 1 included, gets the Japanese rate.
std::int32_t ScriptBramble::VideoInfo::RealFramerate(std::int32_t lang) const {
    if (!Framerates) return Framerate;
    switch (lang) {
        case 0: return Framerates->en;
        case 2: return Framerates->cn;
        case 3: return Framerates->tc;
        default: return Framerates->jp;
    }
}

const std::map<std::string, ScriptBramble::VideoInfo>& ScriptBramble::videoInfos() {
    // Built on the first call and kept until the program ends, so references to its entries stay
    // valid.
    static const std::map<std::string, VideoInfo> table = [] {
        std::map<std::string, VideoInfo> t;
        VideoInfo op;
        op.Framerate = 30;
        op.Framerates = LanguageDependentFramerates{24, 24, 30, 30};
        op.Bundled = false;
        t.emplace("op", op);
        VideoInfo ed;
        ed.Framerate = 24;
        ed.Bundled = false;
        t.emplace("ed", ed);
        VideoInfo eyecatch;
        eyecatch.StopsSkipping = false;
        // Eye-catch clips: logo only, night, night only, day, day only.
        for (const char* name : {"アイキャッチロゴのみ", "アイキャッチ夜", "アイキャッチ夜のみ", "アイキャッチ昼", "アイキャッチ昼のみ"})
            t.emplace(name, eyecatch);
        return t;
    }();
    return table;
}

// --- Register assignment ---

ScriptBramble::RegisterWrite::RegisterWrite(std::string_view ts) {
    // The register is the text up to the first blank, or the whole line when there is none, as in
    // "lflg[3]=5". The "=" is therefore looked for in the full text and the brackets in this first
    // part.
    const std::string_view first = ts.substr(0, ts.find(' '));
    const auto open = first.find('[');
    const auto close = first.find(']');
    const auto eq = ts.find('=');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open || eq == std::string_view::npos)
        throw std::invalid_argument("Not a register assignment: " + std::string(ts));
    Global = !first.empty() && first.front() == 'g';
    std::int64_t base = 0;
    // Work registers share the index space of the flags and start at a base: "lwrk[2]" gets index
    // lwrkbase + 2, while "lflg[2]" keeps index 2.
    if (first.starts_with("lwrk"))
        base = ScriptFlags::lwrkbase;
    else if (first.starts_with("gwrk"))
        base = ScriptFlags::gwrkbase;
    const auto n = number::TryParseInt(first.substr(open + 1, close - open - 1));
    if (!n) throw FormatError("Not a register number: " + std::string(first));
    Index = ToInt32(base + *n, "Register index");

    std::string sv;
    // Blanks go out of the whole right side, so "lflg[3] + 1" and "lflg[3]+1" read the same and
    // the prefix test below needs one spelling.
    for (char c : ts.substr(eq + 1))
        if (c != ' ') sv += c;
    Sv = std::string(utf8::Trim(sv));

    // An addition must repeat the register on the left exactly. "lflg[3] = lflg[3] + 2" gives the
    // prefix "lflg[3]+", so IsAdd is set and Change is 2; "lflg[3] = lflg[4] + 2" does not match
    // and stays a plain value in Sv.
    const std::string prefix = std::string(ts.substr(0, close + 1)) + "+";
    if (Sv.starts_with(prefix)) {
        IsAdd = true;
        const auto change = number::TryParseInt(std::string_view(Sv).substr(prefix.size()));
        if (!change) throw FormatError("Not a number to add: " + Sv);
        Change = *change;
    }
}

// --- Construction ---

ScriptBramble::ScriptBramble(const ScriptPorts& ports, ReadTracker& readTracker, RunStack& runStack)
    : pf(std::make_unique<NullPrefetch>()), ports_(ports), readTracker_(readTracker), runStack_(runStack) {
    // Ports tested here are used without a null test in the rest of the class. `commands` is not
    // among them: it may be absent, and DoCmd and DoCmd2 test it on each use.
    if (!ports_.engine || !ports_.ops || !ports_.speakerThumb || !ports_.imaging || !ports_.ui)
        throw std::invalid_argument("The interpreter needs its engine, operations, thumbnail, imaging and UI ports");
    // Reading the mapping can throw, so it comes before the registration: a failed construction
    // runs no destructor and would leave the run stack with a pointer to a dead object.
    ReadPrevScriptMapping();
    runStack_.SetInterpreter(this);
}

ScriptBramble::~ScriptBramble() {
    // Another interpreter may have registered itself since; its entry must survive the end of this
    // one.
    if (runStack_.interpreter() == this) runStack_.SetInterpreter(nullptr);
}

ScriptFlags& ScriptBramble::flags() const { return ports_.ops->flags(); }

void ScriptBramble::SetPrefetcher(std::unique_ptr<PrefetchPort> prefetcher) {
    pf = prefetcher ? std::move(prefetcher) : std::make_unique<NullPrefetch>();
}

void ScriptBramble::ReadPrevScriptMapping() {
    auto list = UtilText::TxtToList("prevscript.csv", AssetIO::SubDir::ext);
    if (!list) throw IoError("prevscript.csv not found");
    // Collected in a local map and moved in at the end, so a faulty line throws with the old
    // mapping still in place. Line numbers in the messages start at 1 and count blank lines too.
    std::map<std::string, std::string> mapping;
    std::int64_t lineNo = 0;
    for (const auto& line : *list) {
        ++lineNo;
        if (line.empty()) continue;  // a blank line (one at the end, say) is no entry
        const auto fields = script_text::Split(line, ',');
        if (fields.size() < 2) throw FormatError("prevscript.csv line " + std::to_string(lineNo) + ": two fields expected", lineNo);
        if (!mapping.emplace(fields[0], fields[1]).second)
            throw FormatError("prevscript.csv line " + std::to_string(lineNo) + ": \"" + fields[0] + "\" is listed twice", lineNo);
    }
    prevscript = std::move(mapping);
}

// --- Loading ---

std::string ScriptBramble::ScriptFileName(const std::string& fname) {
    // Whatever follows the last dot is replaced: "ep1.txt" and "ep1" both give "ep1.bs5". A dot in
    // first place starts no extension, so such a name is kept whole.
    std::string name = fname;
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    name += ".bs5";
    return name;
}

// Clears the state of the previous script and returns true when the caller should supply lines and
// call FinishLoad. False means a skip-listed script, which is already complete as an empty, ended
// one. `name` is the file name with its extension; `fname` is kept as given in scrName.
bool ScriptBramble::BeginLoad(const std::string& fname, const std::string& name) {
    jumped = false;
    isReady = false;
    isEnded = false;
    txidx.clear();
    txcount = 0;
    scrName = fname;
    const auto& skip = ports_.engine->skipscripts();
    // The name is lowered and the list is not, so an entry takes effect when it is lower case and
    // carries the ".bs5" extension.
    if (std::find(skip.begin(), skip.end(), script_text::AsciiLower(name)) != skip.end()) {
        // The script counts as run to its end. It holds no lines, so nothing walks or runs the
        // lines of the script before it again (a walk to the next choice would loop for ever).
        lines.clear();
        blocks_ = BlockIndex();
        depth.clear();
        scrCurLine = 0;
        scrExecLine = 0;
        isReady = true;
        isEnded = true;
        // NextCmd compares this counter to notice that a command loaded a script, which a
        // comparison of names would miss when a script loads itself again.
        ++loads_;
        ports_.engine->FadeAll(200);
        return false;
    }
    lines.clear();
    pf->Reset();
    return true;
}

bool ScriptBramble::SkipListed(const std::string& name) const {
    const auto& skip = ports_.engine->skipscripts();
    return std::find(skip.begin(), skip.end(), script_text::AsciiLower(name)) != skip.end();
}

void ScriptBramble::FinishLoad() {
    // The order matters from here on: the block index and the counting read the finished `lines`,
    // the read tracker needs the final count, and CheckRouteEntry looks at the first line.
    blocks_ = BlockIndex(lines);
    // Maps a line to its place among the counted lines, with -1 for the others. Text, command,
    // "lwrk[1] = 0", text gives 0, -1, 1, 2 and a txcount of 3.
    txidx.assign(lines.size(), -1);
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (IsCountedLine(lines[i])) txidx[i] = txcount++;
    readTracker_.SetCurrentScr(scrName, txcount);
    ports_.ops->InvalidateSounds();
    CheckRouteEntry();
    depth.clear();
    scrCurLine = 0;
    scrExecLine = 0;
    lineHasRead = false;
    isReady = true;
    ++loads_;
}

void ScriptBramble::ParseScript(const std::string& fname) {
    const std::string name = ScriptFileName(fname);
    // The skip test goes first because a skip-listed script need not exist as a file; BeginLoad
    // then does all that is needed.
    if (SkipListed(name)) {
        BeginLoad(fname, name);
        return;
    }
    // The script is looked up before anything of the current one is touched: a script found
    // nowhere leaves the interpreter as it was.
    auto list = FindScriptLines(fname);
    if (!list) throw IoError("Script not found: " + name);
    BeginLoad(fname, name);
    lines = std::move(*list);
    FinishLoad();
}

std::optional<std::vector<std::string>> ScriptBramble::FindScriptLines(const std::string& fname) {
    const std::string name = ScriptFileName(fname);
    // The first candidate that can be read wins. For "ep1" in language 0 the order is
    // "merge/ep1.bs5", "en/ep1.bs5", "jp/ep1.bs5", "ep1.bs5", so a script without a translation
    // falls back to the Japanese one.
    std::vector<std::string> candidates{"merge/" + name};
    if (const char* folder = LanguageFolder(UtilText::CurrentLanguage())) candidates.push_back(std::string(folder) + "/" + name);
    candidates.push_back("jp/" + name);
    candidates.push_back(name);
    for (const auto& path : candidates) {
        if (auto list = UtilText::TxtToList(path, AssetIO::SubDir::ext)) return std::move(*list);
    }
    return std::nullopt;
}

void ScriptBramble::ParseScriptLines(const std::string& fname, std::vector<std::string> scriptLines) {
    if (!BeginLoad(fname, ScriptFileName(fname))) return;
    lines = std::move(scriptLines);
    FinishLoad();
}

// Takes a line counted from 0. Empty for a line outside the script and for one that is not
// counted, so callers can pass scrExecLine - 1 without a range test.
std::optional<std::int32_t> ScriptBramble::TxIndex(std::int32_t line) const {
    if (line < 0 || static_cast<std::size_t>(line) >= txidx.size() || txidx[static_cast<std::size_t>(line)] < 0)
        return std::nullopt;
    return txidx[static_cast<std::size_t>(line)];
}

// --- Line helpers ---

bool ScriptBramble::IsTextLine(std::string_view line) {
    if (line.empty()) return false;
    std::size_t len = 0;
    const char32_t c = utf8::DecodeAt(line, 0, &len);
    // The first code point decides: above 0x80, or "<", makes a text line. U+2405 is excepted, so
    // a line that begins with it goes on to the command branch of NextCmd.
    return (c > 0x80 || c == U'<') && c != 0x2405;
}

bool ScriptBramble::IsCountedLine(std::string_view line) {
    // "lwrk" assignments have a read state like text lines, which DoAssignment sets. Changing what
    // counts here shifts the ordinals of all later lines in the script, and with them the marks
    // kept under those ordinals.
    return TrimLeadingWhiteSpace(line).starts_with("lwrk") || IsTextLine(line);
}

std::string ScriptBramble::CmdClean(std::string_view ts) {
    // Only a line of language variants needs the language.
    return CmdClean(ts, ts.starts_with(utf8::kCmdLangSep) ? UtilText::CurrentLanguage() : 0);
}

std::string ScriptBramble::CmdClean(std::string_view ts, std::int32_t lang) {
    std::string variant;
    if (ts.starts_with(utf8::kCmdLangSep)) {
        auto parts = utf8::Split(ts.substr(utf8::kCmdLangSep.size()), utf8::kCmdLangSep);
        // A language beyond the variants present falls back to the first one: with two variants, 1
        // picks the second and 3 picks the first.
        const bool useLang = parts.size() >= 2 && lang >= 0 && static_cast<std::size_t>(lang) < parts.size();
        variant = std::move(parts[useLang ? static_cast<std::size_t>(lang) : 0]);
    } else {
        variant = std::string(ts);
    }
    const auto comment = variant.find("//");
    // A "//" at the very start is left alone, so a pure comment line does not turn into an empty
    // command.
    if (comment != std::string::npos && comment > 0) variant.resize(comment);
    for (auto& c : variant)
        if (c == '\t') c = ' ';
    std::string out;
    out.reserve(variant.size());
    // One pass replaces a pair of blanks by one blank. Two become one, four become two, and three
    // also leave two, since the third is looked at afresh.
    for (std::size_t i = 0; i < variant.size(); ++i) {
        out += variant[i];
        if (variant[i] == ' ' && i + 1 < variant.size() && variant[i + 1] == ' ') ++i;
    }
    return std::string(TrimBlanks(out));
}

std::optional<std::vector<std::string>> ScriptBramble::GetCustomCmdArgs(std::string_view t) {
    const auto blank = t.find(' ');
    if (blank == std::string_view::npos || blank == 0) return std::nullopt;
    // The blank found above may belong to the comment. "@Hide//a b" is cut to "@Hide", has no
    // blank left and yields no arguments, whereas "@Show x,y" yields "x" and "y". Fields keep
    // their own blanks.
    const auto comment = t.find("//");
    if (comment != std::string_view::npos && comment > 0) t = t.substr(0, comment);
    const auto cutBlank = t.find(' ');
    if (cutBlank == std::string_view::npos) return std::nullopt;
    return script_text::Split(t.substr(cutBlank + 1), ',');
}

// Splits off the marks around a command name: ".bg2 room" gives noWait, ch 2 and the command "bg".
// `words` keeps the first word as written, with the dot and the digit.
ScriptCommand ScriptBramble::SplitCommand(std::string_view raw, std::string cleaned) {
    ScriptCommand cmd;
    cmd.raw = raw;
    cmd.cleaned = std::move(cleaned);
    cmd.words = script_text::Split(cmd.cleaned, ' ');
    cmd.command = cmd.words.front();
    if (cmd.command.starts_with('.')) {
        cmd.noWait = true;
        cmd.command.erase(0, 1);
    }
    // One digit at most is taken, so "bg12" becomes "bg1" with ch 2. An assignment without blanks
    // loses its last digit here as well, which is why DoAssignment works from the cleaned line and
    // not from `command`.
    if (!cmd.command.empty() && cmd.command.back() >= '0' && cmd.command.back() <= '9') {
        cmd.ch = cmd.command.back() - '0';
        cmd.command.pop_back();
    }
    return cmd;
}

// --- The loop ---

void ScriptBramble::NextCmd() {
    std::int32_t a = scrCurLine < 0 ? 0 : scrCurLine;
    // Name and load count of the script that holds the running line. They are renewed after a line
    // has succeeded, so a fault raised while another script is being loaded is reported under the
    // script whose line caused it.
    std::string runName = scrName;
    auto runLoads = loads_;
    std::int32_t ran = 0;
    while (static_cast<std::size_t>(a) < lines.size()) {
        // Counts all lines passed in this call, blank ones and comments included, so a loop made
        // of labels and jumps ends too. The line is not consumed: the next call resumes at it with
        // a new count.
        if (++ran > runLimit) {
            log::Error("Script \"" + scrName + "\" ran " + std::to_string(runLimit) + " lines without stopping; stopped at line " +
                       std::to_string(a + 1));
            scrCurLine = a;
            break;
        }
        // A copy, since the command may load another script and replace `lines` while the text is
        // still in use.
        const std::string tx = lines[static_cast<std::size_t>(a)];
        const std::int32_t next = a + 1;
        // scrExecLine counts from 1 and names the running line; scrCurLine counts from 0 and names
        // the line to run next. Handlers that need the index of the running line use scrExecLine -
        // 1.
        scrExecLine = next;
        try {
            if (tx.empty() || tx.front() == '/') {
                a = next;
                continue;
            }
            if (IsTextLine(tx)) {
                if (tx.find("@delete") != std::string::npos) {
                    a = next;
                    continue;
                }
                DoText(tx, a);
                scrCurLine = next;
                break;
            }
            bool goOn;
            if (tx.front() == '@') {
                std::string_view line = tx;
                std::string name;
                const auto blank = line.find(' ');
                if (blank != std::string_view::npos && blank > 0) {
                    const auto comment = line.find("//");
                    if (comment != std::string_view::npos && comment > 0) line = line.substr(0, comment);
                    const auto cutBlank = line.find(' ');
                    name = std::string(cutBlank == std::string_view::npos ? line.substr(1) : line.substr(1, cutBlank - 1));
                } else {
                    name = std::string(line.substr(1));
                }
                const auto args = GetCustomCmdArgs(line);
                goOn = DoCmd(name, args ? *args : std::vector<std::string>{});
            } else {
                // DoCmd2 returns a number: above 0 the loop goes on, otherwise it stops after this
                // line.
                goOn = DoCmd2(tx) > 0;
            }
            // Tested first, because the tests below would move scrCurLine. "return" and the load
            // of a skip-listed script both arrive here, and FinishRun is left out for them.
            if (isEnded) return;
            // A command can ask to be run again: scrCurLine stays on its line, so the next call
            // starts with the same command. The flag is cleared here and holds for one stop.
            if (dontconsumecurrentline) {
                dontconsumecurrentline = false;
                scrCurLine = a;
                break;
            }
            if (!goOn || ports_.engine->ScriptWaitTimerSet()) {
                scrCurLine = next;
                break;
            }
            // The command has already put its target in scrCurLine. Without this branch the loop
            // would go on at the old position, which after a load would be a line number of a
            // different script.
            if (jumped) {
                jumped = false;
                a = scrCurLine < 0 ? 0 : scrCurLine;
            } else {
                a = next;
            }
            if (loads_ != runLoads) {
                runName = scrName;
                runLoads = loads_;
            }
        } catch (const std::exception& e) {
            // The lines run before this one stay consumed; this one is passed over.
            ReportScriptFaultAt(runName, next, "command", script_text::Excerpt(e.what(), 300));
            jumped = false;
            dontconsumecurrentline = false;
            scrCurLine = next;
            break;
        }
    }
    FinishRun(a);
}

bool ScriptBramble::jumpTargetAwaitsReturn() const {
    // True while more calls are open than when the target was set: for a target set at depth 1, a
    // called script runs at depth 2 and the target waits.
    return scrJumpTarget.has_value() && !jumpTargetScript_.empty() && runStack_.context().size() > jumpTargetDepth_;
}

void ScriptBramble::FinishRun(std::int32_t a) {
    // A stop passes in the line it stopped on, so stopping on the last line does not end the
    // script; the next call finds nothing left to run and does. It is set before ShouldShowThumb,
    // which reads it.
    isEnded = static_cast<std::size_t>(a) >= lines.size();
    const bool show = ShouldShowThumb();
    ports_.speakerThumb->SetGroupActive(show);
    ports_.ui->SetSpeakerThumbNormallyShown(show);
    if (scrJumpTarget) {
        // A target set by JumpToLine knows its script and run-stack depth; one set otherwise is
        // taken to lie in whatever script runs.
        const bool tracked = !jumpTargetScript_.empty();
        // With a target set at depth 1, depth 2 is a call on the way, depth 1 with another script
        // name is a jump out, and depth 0 is a return past it. The latter two give the target up.
        const std::size_t open = runStack_.context().size();
        const bool inTargetScript = !tracked || (open == jumpTargetDepth_ && scrName == jumpTargetScript_);
        bool over = false;
        if (jumpTargetAwaitsReturn()) {
            // Inside a script called on the way: the target waits until the run stack returns to
            // the script that holds it.
        } else if (inTargetScript && scrCurLine >= *scrJumpTarget) {
            over = true;
        } else if (isEnded || !inTargetScript) {
            // The script of the target ended, or the story left it: the fast-forward cannot reach it.
            log::Warning("Script \"" + (tracked ? jumpTargetScript_ : scrName) + "\" was left before line " +
                         std::to_string(*scrJumpTarget + 1) + " was reached");
            over = true;
        }
        // The three target fields are cleared together: a script name left behind would make a
        // target set by other means look tracked.
        if (over) {
            scrJumpTarget.reset();
            jumpTargetScript_.clear();
            jumpTargetDepth_ = 0;
            ports_.engine->StopSkipping();
        }
    }
}

void ScriptBramble::DoText(std::string_view tx, std::int32_t i) {
    // In the split case these views point into the strings of `split`, which must therefore stay
    // unchanged until the loop is done.
    std::vector<std::string_view> parts;
    std::vector<std::string> split;
    if (tx.starts_with(utf8::kTextLangSep)) {
        split = utf8::Split(tx.substr(utf8::kTextLangSep.size()), utf8::kTextLangSep);
        parts.assign(split.begin(), split.end());
    } else {
        parts.push_back(tx);
    }
    std::vector<std::string> speakers;
    std::vector<std::string> messages;
    for (std::string_view p : parts) {
        std::string_view message;
        std::string_view speaker;
        const auto close = p.find(kCloseName);
        if (close == std::string_view::npos) {
            message = p;
        } else {
            message = p.substr(close + kCloseName.size());
            if (message.starts_with(kNameColon)) message.remove_prefix(kNameColon.size());
            if (p.starts_with(kOpenName)) speaker = p.substr(kOpenName.size(), close - kOpenName.size());
        }
        while (!message.empty() && message.front() == '\t') message.remove_prefix(1);
        if (message.starts_with(kIdeoSpace)) message.remove_prefix(kIdeoSpace.size());
        speakers.emplace_back(speaker);
        messages.emplace_back(message);
    }
    const auto ord = TxIndex(i);
    // The read state is taken before the line is marked, otherwise each line would look as if it
    // had been read before. If Op_text throws, the line stays unread.
    lineHasRead = ord ? readTracker_.LineStat(*ord) : false;
    ports_.ops->Op_text(JoinParts(messages), JoinParts(speakers), true);
    if (ord) readTracker_.MarkRead(*ord);
}

void ScriptBramble::ReportScriptFault(std::string_view kind, const std::string& message) {
    ReportScriptFaultAt(scrName, scrExecLine, kind, message);
}

void ScriptBramble::ReportScriptFaultAt(const std::string& script, std::int32_t line, std::string_view kind,
                                        const std::string& message) {
    // Once per script line and kind: a loop over a faulty line does not repeat it.
    const std::string key = script + '\n' + std::to_string(line) + '\n' + std::string(kind);
    // The set is not emptied by a load, so a script that is entered again does not repeat its
    // messages.
    if (!faults_.insert(key).second) return;
    log::Error("Script \"" + script + "\" line " + std::to_string(line) + ": " + message);
}

bool ScriptBramble::DoCmd(const std::string& func, const std::vector<std::string>& args) {
    // An empty answer from the port means it does not know the command, as distinct from false,
    // which stops the loop.
    if (ports_.commands) {
        if (const auto r = ports_.commands->DoCmd(func, args)) return *r;
    }
    ReportScriptFault("unknown", "unknown command \"@" + script_text::Excerpt(func, 60) + "\"; passed over");
    return true;
}

std::int32_t ScriptBramble::DoCmd2(std::string_view ts) {
    // A boost scope opened by "LoadLate" lasts until the next plain command.
    lateinitboost.Dispose();
    const ScriptCommand cmd = SplitCommand(ts, CmdClean(ts));
    const std::string& word0 = cmd.words.front();
    // Empty and one-character words are passed over without a report. This also keeps a lone ":"
    // from being taken as a label.
    if (utf8::Length(word0) < 2) return 1;
    // A label does nothing for the run itself beyond extending the flowchart path, with the whole
    // cleaned line as its name, colon included.
    if (word0.back() == ':') {
        TryAddFlowchartNode(cmd.cleaned);
        return 1;
    }
    const std::string& c = cmd.command;
    if (IsRegisterName(c)) return DoAssignment(cmd.cleaned);
    if (c == "if") return DoIf(cmd.cleaned);
    if (c == "else") return DoElse();
    if (c == "endif") return DoEndIf();
    if (c == "call") return DoCall(cmd);
    if (c == "jump") return DoJump(cmd);
    // The 0 alone would be an ordinary stop; isEnded is what makes NextCmd treat the script as
    // over.
    if (c == "return") {
        isEnded = true;
        return 0;
    }
    if (ports_.commands) {
        if (const auto r = ports_.commands->DoCmd2(cmd)) return *r;
    }
    ReportScriptFault("unknown", "unknown command \"" + script_text::Excerpt(c, 60) + "\"; passed over");
    return 1;
}

std::int32_t ScriptBramble::DoAssignment(const std::string& cleaned) {
    const RegisterWrite rw(cleaned);
    // Two forms read otherwise than they look; the value stays as the language defines it (older
    // scripts may rely on it), and the author is told.
    const std::string_view left = TrimBlanks(std::string_view(cleaned).substr(0, cleaned.find('=')));
    // "lflg[1] += 2" stores 2: the left part ends in "+", and the right side is a plain number.
    // The second test catches "lflg[1] = lflg[2] + 1", which repeats no register from the left and
    // so takes the value of a register instead of a sum.
    if (!left.empty() && (left.back() == '+' || left.back() == '-' || left.back() == '*' || left.back() == '/')) {
        ReportScriptFault("compound", "\"" + script_text::Excerpt(cleaned, 80) + "\" assigns the value after \"=\"; " +
                                          "write \"name = name + n\" to add");
    } else if (!rw.IsAdd && IsRegisterName(rw.Sv) && rw.Sv.find(']') != std::string::npos &&
               rw.Sv.find(']') + 1 < rw.Sv.size()) {
        ReportScriptFault("copy", "\"" + script_text::Excerpt(cleaned, 80) +
                                      "\" copies the register; only \"name = name + n\" calculates");
    }
    auto& f = flags();
    // TRUE and FALSE are matched in capitals and before the number, and a register name before it
    // too, so what reaches the parser must be a whole number or the line fails with nothing
    // stored.
    std::int32_t value;
    if (rw.IsAdd) {
        // Wraps as 32-bit arithmetic does, never overflows.
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(f.GetVal(rw.Index, rw.Global)) +
                                          static_cast<std::uint32_t>(*rw.Change));
    } else if (rw.Sv == "TRUE") {
        value = 1;
    } else if (rw.Sv == "FALSE") {
        value = 0;
    } else if (IsRegisterName(rw.Sv)) {
        value = f.ReadNamedVar(rw.Sv);
    } else {
        const auto v = number::TryParseInt(rw.Sv);
        if (!v) throw FormatError("Not a value to assign: \"" + rw.Sv + "\"");
        value = *v;
    }
    f.SetVal(rw.Index, rw.Global, value);
    // Has an effect for counted lines, which among assignments are those to "lwrk"; the others
    // have no ordinal and are passed over.
    if (const auto ord = TxIndex(scrExecLine - 1)) readTracker_.MarkRead(*ord);
    ports_.engine->SaveGlobalData();
    return 1;
}

std::int32_t ScriptBramble::EvalCondition(const std::string& cleaned) {
    // Drops "if" and its blank: "if lflg[3]==1" is parsed as "lflg[3]==1". A bare "if" leaves an
    // empty expression.
    const std::string_view expr = cleaned.size() > 3 ? std::string_view(cleaned).substr(3) : std::string_view();
    try {
        return ExprEval(flags(), ports_.engine->allAges()).Parse(expr);
    } catch (const std::exception& e) {
        ReportScriptFault("condition", "the condition \"" + script_text::Excerpt(expr, 80) + "\" cannot be read (" +
                                           script_text::Excerpt(e.what(), 120) + "); it counts as false");
        return 0;
    }
}

ScopeExtent ScriptBramble::BlockExtent(std::int32_t ifLine) const {
    // The index made at load time is asked first; the scan from the line after the "if" is the way
    // out for an "if" it does not know.
    if (const auto known = blocks_.IfExtent(ifLine)) return *known;
    return ScopeTrack::Descend(lines, ifLine + 1);
}

std::int32_t ScriptBramble::DoIf(const std::string& cleaned) {
    const std::int32_t result = EvalCondition(cleaned);
    // Pushed whether the condition holds or not, so that the "else" or "endif" met later finds its
    // own block on top. A nested block lies above the outer one until its "endif".
    depth.emplace_back(lines, BlockExtent(scrExecLine - 1));
    const auto& extent = depth.back().extent;
    if (static_cast<std::size_t>(extent.EndIf) >= lines.size())
        ReportScriptFault("endif", "\"if\" without \"endif\"; the block runs to the end of the script");
    // Exactly 1 enters the block; any other result, a 2 for instance, goes to the else part or to
    // the end.
    if (result == 1) return 1;
    scrCurLine = extent.Else ? *extent.Else : extent.EndIf;
    jumped = true;
    return 1;
}

std::int32_t ScriptBramble::DoElse() {
    // "else" is reached at the end of a true branch. A position restored from the backlog or a
    // caller resumed after a "call" has no open blocks: the block's end is then found from here.
    if (depth.empty()) {
        const auto end = blocks_.ElseEnd(scrExecLine - 1);
        if (!end) {
            ReportScriptFault("else", "\"else\" outside every \"if\" block; passed over");
            return 1;
        }
        scrCurLine = *end;
    } else {
        scrCurLine = depth.back().extent.EndIf;
    }
    jumped = true;
    return 1;
}

std::int32_t ScriptBramble::DoEndIf() {
    // Without an open block (a restored position inside one) there is nothing to close.
    if (!depth.empty()) depth.pop_back();
    return 1;
}

std::optional<std::int32_t> ScriptBramble::FindLabelLine(std::string_view label, std::int32_t from) const {
    // Compares the beginning of the raw line, so "back" finds "back: // loop" but not an indented
    // label. The colon in the target keeps "back" from matching "back2:".
    const std::string target = std::string(label) + ":";
    for (std::size_t i = from < 0 ? 0 : static_cast<std::size_t>(from); i < lines.size(); ++i)
        if (lines[i].starts_with(target)) return static_cast<std::int32_t>(i);
    return std::nullopt;
}

std::optional<std::int32_t> ScriptBramble::FindLineEqual(std::string_view text) const {
    // Needs the raw line to match in full, comment and blanks included, unlike FindLabelLine; it
    // is used to place a flowchart node by its label.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == text) return static_cast<std::int32_t>(i);
    return std::nullopt;
}

std::int32_t ScriptBramble::DoCall(const ScriptCommand& cmd) {
    const std::string arg = cmd.words.size() > 1 ? cmd.words[1] : std::string();
    // "call ep2:start" gives the name "ep2" and the label "start"; without a colon the whole word
    // is the name and the label stays empty.
    const auto colon = arg.find(':');
    const std::string name = arg.substr(0, colon);
    if (name.empty()) throw std::invalid_argument("\"call\" without a script name");
    const std::string label = colon == std::string::npos ? std::string() : arg.substr(colon + 1);
    if (runStack_.context().size() >= kMaxCallDepth)
        throw std::runtime_error("\"call " + script_text::Excerpt(name, 60) + "\" refused: " + std::to_string(kMaxCallDepth) +
                                 " calls are open (a script that calls itself without end?)");
    // Kept because loading the called script replaces scrName and resets scrExecLine, while a
    // missing label must be reported at the line of the call.
    const std::string caller = scrName;
    const std::int32_t callLine = scrExecLine;
    try {
        runStack_.CallScript(name);
    } catch (const IoError& e) {
        // Nothing was called: the story goes on here with the next line.
        ReportScriptFault("call", std::string(e.what()) + "; the call is passed over");
        return 1;
    }
    // Must follow the call, since BeginLoad clears the flag.
    jumped = true;
    if (!label.empty()) {
        if (const auto line = FindLabelLine(label, scrCurLine))
            scrCurLine = *line;
        else
            ReportScriptFaultAt(caller, callLine, "label",
                                "label \"" + script_text::Excerpt(label, 60) + "\" not found in \"" + name +
                                    "\"; it runs from its first line");
    }
    return 1;
}

std::int32_t ScriptBramble::DoJump(const ScriptCommand& cmd) {
    const std::string arg = cmd.words.size() > 1 ? cmd.words[1] : std::string();
    const auto colon = arg.find(':');
    // "jump ep2:start" changes the script and then looks for the label, "jump ep2" starts at the
    // first line, and ":start" has an empty name and stays in the current script.
    const std::string name = arg.substr(0, colon);
    const std::string label = colon == std::string::npos ? std::string() : arg.substr(colon + 1);
    if (!name.empty()) {
        try {
            ParseScript(name);
        } catch (const IoError& e) {
            ReportScriptFault("jump", std::string(e.what()) + "; the jump is passed over");
            return 1;
        }
        // Set after ParseScript, which clears it. A label not found below then leaves the new
        // script at its first line; in a jump without a name it leaves the run at the next line.
        jumped = true;
    }
    if (!label.empty()) {
        // From the first line: a label may lie behind (a loop back) as well as ahead.
        if (const auto line = FindLabelLine(label, 0)) {
            scrCurLine = *line;
            jumped = true;
        } else {
            ReportScriptFault("label", "label \"" + script_text::Excerpt(label, 60) + "\" not found in \"" + scrName + "\"");
        }
    }
    return 1;
}

void ScriptBramble::WaitForAnim(std::int32_t t) {
    auto& engine = *ports_.engine;
    if (t <= 0 || engine.ignoreWait()) return;
    if (t <= 150 && engine.PerfToggleActive()) engine.SetPerfToggleWarmupExt(4);
    // The animator found must have exactly this span: t = 200 looks for 0.2f, and a close value
    // does not count. The search runs from the highest index down and takes the first match; with
    // none, a plain wait of t is used.
    const float span = static_cast<float>(t) / 1000.0f;
    // The index is lowered in the test, so an empty list ends at once and the unsigned value is
    // not used after it wraps.
    for (std::size_t i = engine.AnimatorCount(); i-- > 0;) {
        const AnimatorInfo a = engine.Animator(i);
        if (!a.loop && a.allowCancel && a.IsActive && !a.uianim && a.timerSpan == span) {
            engine.WaitOnAnimator(i);
            return;
        }
    }
    ports_.ops->Op_wait(t);
}

// --- Speaker thumbnail ---

bool ScriptBramble::ShouldShowThumb() const {
    // Decides from the lines around the position, with scrCurLine as the line after the last one
    // run. The thumbnail is shown for a voiced line with a speaker name that does not directly
    // continue another text line.
    if (isEnded || !ports_.engine->CharPortraits()) return false;
    const auto n = static_cast<std::int32_t>(lines.size());
    const auto line = [this](std::int32_t k) -> const std::string& { return lines[static_cast<std::size_t>(k)]; };
    const auto isText = [&](std::int32_t k) { return k >= 0 && k < n && IsTextLine(line(k)); };
    const std::int32_t c = scrCurLine;
    // Two text lines in a row just before the position mean the second one had no voice line of
    // its own.
    if (isText(c - 1) && isText(c - 2)) return false;
    std::int32_t t = -1;
    for (std::int32_t k = std::max(c - 1, 0); k < n; ++k) {
        const auto& l = line(k);
        if (IsTextLine(l)) {
            t = k;
            break;
        }
        if (l == "@SuppressSpeakerThumbnail" || l.starts_with("@SetSpeakerThumbnail")) return false;
    }
    if (t < 0) return false;
    // The bracket is looked for at the second code point, since the first one is taken by the mark
    // in front of the text.
    if (utf8::At(line(t), 1) != kOpenNameCp) return false;
    if (t < 1 || !line(t - 1).starts_with("voice")) return false;
    if (isText(t - 2)) return false;
    // A portrait placed between here and the text hides the thumbnail, unless its line contains
    // "change". When t lies before the position, the loop has nothing to look at.
    for (std::int32_t k = std::max(c, 0); k <= t; ++k) {
        const auto& l = line(k);
        if (l.starts_with("bustshot") && l.find("change") == std::string::npos) return false;
    }
    return true;
}

bool ScriptBramble::ShouldUpdateThumb(std::int32_t bustshotSlot) const {
    // A slot is a single digit in the script line, hence the range 0 to 9.
    if (bustshotSlot < 0 || bustshotSlot > 9 || !ports_.engine->CharPortraits()) return false;
    const auto n = static_cast<std::int32_t>(lines.size());
    const std::int32_t c = std::max(scrCurLine, 0);
    std::int32_t t = -1;
    for (std::int32_t k = c; k < n; ++k) {
        if (IsTextLine(lines[static_cast<std::size_t>(k)])) {
            t = k;
            break;
        }
    }
    if (t < 0) return false;
    if (t == c) return true;
    // Walks back from the next text line, so the nearest portrait command before it decides.
    // Position 8 is the character right after the eight letters of "bustshot": "bustshot3 a"
    // answers true for slot 3 and false for the others.
    for (std::int32_t k = t; k > c; --k) {
        const auto& l = lines[static_cast<std::size_t>(k)];
        if (l.starts_with("bustshot")) return utf8::At(l, 8) == static_cast<char32_t>(U'0' + bustshotSlot);
        if (l.starts_with("@SetSpeakerThumbnail")) return false;
    }
    return true;
}

void ScriptBramble::UpdateThumb(const std::string& filename, bool fadeFirst, float fadeTime) {
    auto& thumb = *ports_.speakerThumb;
    // The vertical place depends on the picture: a height of 400 at scale 1 gives -200 - 175 =
    // -375. Without a height from SetImage the group stays where it is.
    if (const auto height = thumb.SetImage(filename, fadeFirst, fadeTime))
        thumb.SetGroupY(-0.5f * thumb.scale() * *height - 175.0f);
    ports_.ops->SetSpeakerThumbHeight(0);
}

// --- Flowchart path hooks ---

void ScriptBramble::TryAddFlowchartNode(const std::string& label) {
    // Extends the path when the label belongs to a successor of its last node. A label the chart
    // does not place there changes nothing, so passing the same label twice adds it once unless
    // the node follows itself.
    auto& path = UIFlowchart::CurrentPath;
    if (path.empty() || !path.Last()) return;
    // The successors of the node that was last before the first append.
    const auto successors = path.Last()->Successors;
    for (const auto& node : successors) {
        if (!node || node->Label != label) continue;
        path.Add(node);
        UIFlowchart::AllSeenNodes.Add(node);
        if (node->NodeType == UIFlowchart::Node::Type::RouteEntry) UIFlowchart::MarkRouteSeen(node->RouteNumber);
        ports_.engine->DebouncedSaveGlobalData();
    }
}

void ScriptBramble::CheckRouteEntry() {
    // A route entry node has no label line of its own, so it is recognised by its first successor:
    // when that node's label is the first line of the new script, the entry is appended. The label
    // line, once run, then finds its node among the successors of the entry.
    auto& path = UIFlowchart::CurrentPath;
    if (path.empty() || !path.Last() || lines.empty()) return;
    const std::string& first = lines.front();
    for (const auto& node : path.Last()->Successors) {
        if (!node || node->NodeType != UIFlowchart::Node::Type::RouteEntry || node->Successors.empty()) continue;
        if (node->Successors.front() && node->Successors.front()->Label == first) {
            const auto entry = node;
            path.Add(entry);
            UIFlowchart::MarkRouteSeen(entry->RouteNumber);
            return;
        }
    }
}

void ScriptBramble::TryRemoveFlowchartNode(const std::string& label) {
    // Works at the end of the path alone. A decision node there has no label, so it is looked past
    // and goes together with the labelled node before it; if the label does not match, both stay.
    auto& path = UIFlowchart::CurrentPath;
    if (path.empty()) return;
    std::size_t idx = path.Count() - 1;
    bool decisionAfter = false;
    if (path[idx] && path[idx]->NodeType == UIFlowchart::Node::Type::Decision) {
        if (idx == 0) return;
        decisionAfter = true;
        --idx;
    }
    // The first node is the root every path starts from: it stays.
    if (idx == 0 || !path[idx] || path[idx]->Label != label) return;
    // The later node goes first, so that idx still points at the labelled one.
    if (decisionAfter) path.RemoveAt(idx + 1);
    path.RemoveAt(idx);
}

void ScriptBramble::UndoRegisterWrites(std::int32_t startLine, std::int32_t endLine) {
    // Takes back the flowchart nodes of the labels from endLine down to startLine, both included;
    // register values are not touched. The downward order is needed because TryRemoveFlowchartNode
    // removes from the end of the path.
    const auto n = static_cast<std::int32_t>(lines.size());
    const std::int32_t from = std::min(endLine, n - 1);
    for (std::int32_t i = from; i >= std::max(startLine, 0); --i) {
        if (const auto label = LabelOf(lines[static_cast<std::size_t>(i)])) TryRemoveFlowchartNode(*label);
    }
}

void ScriptBramble::RemoveAllFlowchartNodes() { UndoRegisterWrites(0, scrCurLine); }

// --- Navigation ---

bool ScriptBramble::TryJumpTo(JumpDirection direction, std::int32_t target) {
    // Lines naming the present chapter are passed over, so a search for a scene lands on a change
    // to another chapter.
    const std::string ownChapter = "@SetChapterName " + chaptername;
    const auto matches = [&](const std::string& l) {
        if ((target & Choice) && l.starts_with(kChoicePrefix)) return true;
        return (target & Scene) && l.starts_with("@SetChapterName") && l != ownChapter;
    };
    const auto n = static_cast<std::int32_t>(lines.size());
    if (direction == JumpDirection::Backward) {
        // Leaves out the line just run: with scrCurLine 10 the search back starts at 8 and the one
        // ahead at 11. Otherwise going back from a choice would find the same choice again.
        for (std::int32_t i = std::min(scrCurLine - 2, n - 1); i >= 0; --i)
            if (matches(lines[static_cast<std::size_t>(i)])) {
                JumpToLine(i);
                return true;
            }
    } else {
        for (std::int32_t i = std::max(scrCurLine + 1, 0); i < n; ++i)
            if (matches(lines[static_cast<std::size_t>(i)])) {
                JumpToLine(i);
                return true;
            }
    }
    return false;
}

void ScriptBramble::JumpToLine(std::int32_t line) {
    // Checked before anything is changed, so a bad line leaves the scene as it was. From here on
    // the scene is cleared, and chapter, light and music are set to what holds at the target
    // before the run starts.
    if (line < 0 || static_cast<std::size_t>(line) >= lines.size())
        throw std::out_of_range("Line " + std::to_string(line) + " is outside the script \"" + scrName + "\"");
    auto& engine = *ports_.engine;
    auto& ops = *ports_.ops;
    engine.ClearBacklog();
    ops.FlushInactiveSprites(true);
    ports_.imaging->CloseAllArchives();

    if (const auto chapter = FindPreviousCommand("@SetChapterName", line)) {
        const auto args = GetCustomCmdArgs(*chapter);
        if (args && !args->empty()) {
            chaptername = args->front();
            ports_.ui->ShowChapter(chaptername);
        }
    }
    const auto light = FindPreviousCommand("@SetLight", line);
    ports_.imaging->ChangeLight(light ? GetCustomCmdArgs(*light) : std::nullopt);

    engine.ResetSceneCamera();
    engine.ResetScreenExposure();
    engine.StopAllAudioChannels();

    const auto bgm = FindPreviousCommand("bgm", line);
    const auto bgmWords = bgm ? script_text::Words(CmdClean(*bgm)) : std::vector<std::string>{};
    if (bgmWords.size() < 2 || bgmWords[1] == "stop" || bgmWords[1] == "fadeout")
        ops.Op_bgm(std::nullopt, 0, -1.0f, 0.0f, 0);
    else
        ops.Op_bgm(bgmWords[1], 0, 0.0f, -1.0f, 0);

    ports_.ui->ResetAdvType();

    // Compares with the old position, so it must come before scrCurLine is replaced. The path is
    // brought to the target here because the run may begin behind some of these labels.
    if (line < scrCurLine) {
        UndoRegisterWrites(line, scrCurLine);
    } else {
        for (std::int32_t i = std::max(scrCurLine, 0); i <= line; ++i) {
            if (const auto label = LabelOf(lines[static_cast<std::size_t>(i)])) TryAddFlowchartNode(*label);
        }
    }

    bool manual = false;
    // The run starts at this earlier line and skips ahead from there; FinishRun ends the skipping
    // once scrCurLine reaches scrJumpTarget.
    scrCurLine = FindPrevSceneChange(line, manual);
    if (manual) ManualExecuteSceneChange(line);
    scrJumpTarget = line;
    jumpTargetScript_ = scrName;
    jumpTargetDepth_ = runStack_.context().size();
    engine.StartSkipping();
}

std::optional<std::string> ScriptBramble::FindPreviousCommand(std::string_view func, std::int32_t line) const {
    const auto n = static_cast<std::int32_t>(lines.size());
    line = std::min(line, n - 1);
    if (line < 0) return std::nullopt;
    const auto search = [&](std::int32_t from, std::int32_t downToExclusive) -> std::optional<std::string> {
        for (std::int32_t i = std::min(from, n - 1); i > downToExclusive && i >= 0; --i)
            if (script_text::StartsWithWord(lines[static_cast<std::size_t>(i)], func)) return lines[static_cast<std::size_t>(i)];
        return std::nullopt;
    };
    const auto& path = UIFlowchart::CurrentPath;
    const std::string own = ScriptKey(scrName);
    const auto labelLineOf = [&](std::size_t k) -> std::optional<std::int32_t> {
        const auto& node = path[k];
        // A node of another script ends the walk, as does one whose label line is not in this
        // script.
        if (!node || ScriptKey(node->ScriptName) != own) return std::nullopt;
        return FindLineEqual(node->Label);
    };
    if (path.empty()) return search(line, -1);
    std::size_t k = path.Count() - 1;
    auto last = labelLineOf(k);
    // Going back before the latest labels: their nodes lie ahead of `line` and hold nothing that
    // was played before it.
    while (last && *last > line && k > 0) last = labelLineOf(--k);
    // No played label at or before the line: a plain search back to the first line is all that can
    // be done.
    if (!last || *last > line) return search(line, -1);
    if (auto hit = search(line, *last)) return hit;
    std::int32_t earliest = *last;
    while (k-- > 0) {
        const auto own_line = labelLineOf(k);
        if (!own_line) break;
        // The node's own stretch: from its label line to the line before the next label line.
        std::int32_t stretchEnd = n;
        for (std::int32_t i = *own_line + 1; i < n; ++i)
            if (LabelOf(lines[static_cast<std::size_t>(i)])) {
                stretchEnd = i;
                break;
            }
        if (auto hit = search(stretchEnd - 1, *own_line - 1)) return hit;
        earliest = *own_line;
    }
    return search(earliest, -1);
}

bool ScriptBramble::HasJumpIn(std::int32_t startLine, std::int32_t endLine) const {
    const auto n = static_cast<std::int32_t>(lines.size());
    for (std::int32_t i = std::max(startLine + 1, 0); i < endLine && i < n; ++i)
        if (script_text::StartsWithWord(lines[static_cast<std::size_t>(i)], "jump")) return true;
    return false;
}

std::int32_t ScriptBramble::FindPrevSceneChange(std::int32_t targetLine, bool& needManualSceneChange) const {
    needManualSceneChange = false;
    const auto n = static_cast<std::int32_t>(lines.size());
    const std::int32_t target = std::min(targetLine, n - 1);
    std::int32_t s = -1;
    for (std::int32_t i = target; i >= 0; --i)
        if (script_text::StartsWithWord(lines[static_cast<std::size_t>(i)], "scene")) {
            s = i;
            break;
        }
    // Without a scene change up to the target, the run starts at the first line and no scene has
    // to be set by hand.
    if (s < 0) return 0;
    const auto isBarrier = [](const std::string& l) {
        return l.starts_with(kChoicePrefix) || script_text::StartsWithWord(l, "jump");
    };
    // A choice or a jump on the way cannot be replayed: the run then starts after the last of
    // them before the target. Going forward from a point past the scene change, only the lines
    // still ahead count; the lines already run are never run twice.
    const bool forward = targetLine >= scrCurLine;
    const std::int32_t after = (scrCurLine < s || !forward) ? s : scrCurLine - 1;
    // The target line itself is left out, since TryJumpTo goes to choice lines and would otherwise
    // take its own target for a barrier.
    for (std::int32_t i = std::min(targetLine - 1, n - 1); i > after; --i)
        if (isBarrier(lines[static_cast<std::size_t>(i)])) {
            needManualSceneChange = true;
            return i + 1;
        }
    if (scrCurLine < s) return s;
    return forward ? scrCurLine : s;
}

void ScriptBramble::ManualExecuteSceneChange(std::int32_t targetLine) {
    // Sets up the background when the run starts after the line that would have done so.
    // FindPreviousCommand reads the flowchart path, so JumpToLine calls this after it has updated
    // the path.
    if (const auto scene = FindPreviousCommand("scene", targetLine)) {
        const auto words = script_text::Words(CmdClean(*scene));
        if (words.size() >= 2) ports_.ops->Op_scene(words[1], std::nullopt, 0, true);
    }
    const auto enlarge = FindPreviousCommand(".bg enlarge", targetLine);
    if (!enlarge) return;
    std::optional<float> bgox, bgoy;
    std::optional<std::int32_t> mag, blur;
    std::optional<std::string> wobble;
    // Words of the form KEY:VALUE may come in any order; others, the command itself among them,
    // are passed over. WOBBLE is optional, the other four are required.
    for (const auto& w : script_text::Words(CmdClean(*enlarge))) {
        const auto kv = script_text::Split(w, ':');
        if (kv.size() != 2) continue;
        if (kv[0] == "BGOX") bgox = number::TryParseFloat(kv[1]);
        else if (kv[0] == "BGOY") bgoy = number::TryParseFloat(kv[1]);
        else if (kv[0] == "MAG") mag = number::TryParseInt(kv[1]);
        else if (kv[0] == "BLUR") blur = number::TryParseInt(kv[1]);
        else if (kv[0] == "WOBBLE") wobble = kv[1];
    }
    if (!bgox || !bgoy || !mag || !blur) {
        log::Warning("Script \"" + scrName + "\": the zoom line \"" + *enlarge +
                     "\" lacks BGOX, BGOY, MAG or BLUR; the background is shown without it");
        return;
    }
    // The offsets change sign and 256 stands for a scale of 1: BGOX:40 BGOY:-20 MAG:512 BLUR:0 is
    // passed on as -40, 20, 2.0 and false.
    ports_.ops->Op_scene_zoom(-*bgox, -*bgoy, static_cast<float>(*mag) / 256.0f, *blur != 0, wobble, 0);
}

bool ScriptBramble::OpenNextScript() {
    // The walk keeps its own open blocks, since it passes lines without running them and must
    // leave `depth` to the real run.
    std::vector<ScopeTrack> walk;
    const auto n = static_cast<std::int32_t>(lines.size());
    std::int32_t i = std::max(scrCurLine, 0);
    // Moves forward by at least one line, whatever the target, so the walk ends even in a script
    // that jumps back.
    const auto moveTo = [&i](std::int32_t target) { i = target > i ? target : i + 1; };
    while (i < n) {
        const std::string line = lines[static_cast<std::size_t>(i)];
        const auto words = script_text::Words(TrimLeadingWhiteSpace(line));
        const std::string first = words.empty() ? std::string() : words.front();
        if (first == "jump") {
            const std::string second = words.size() > 1 ? words[1] : std::string();
            if (!second.empty() && second.front() != ':') {
                const auto colon = second.find(':');
                const std::string name = second.substr(0, colon);
                // Throws when the script is not found, which the caller has to handle; the current
                // script is then still loaded. The label is looked up after the load because it
                // belongs to the new lines.
                ParseScript(name);
                if (colon != std::string::npos)
                    if (const auto at = FindLabelLine(second.substr(colon + 1), 0)) scrCurLine = *at;
                return true;
            }
            std::optional<std::int32_t> found;
            if (second.size() > 1) {
                const std::string target = second.substr(1) + ":";
                // Searched from the end down to the present line, so labels that lie behind are
                // not found and the last of several equal ones is taken.
                for (std::int32_t k = n - 1; k >= i; --k)
                    if (lines[static_cast<std::size_t>(k)].starts_with(target)) {
                        found = k;
                        break;
                    }
            }
            moveTo(found ? *found : i + 1);
        } else if (first == "if") {
            const std::int32_t r = EvalCondition(CmdClean(line));
            walk.emplace_back(lines, BlockExtent(i));
            const auto& ext = walk.back().extent;
            moveTo(r == 1 ? i + 1 : (ext.Else ? *ext.Else : ext.EndIf));
        } else if (first == "else") {
            if (!walk.empty())
                moveTo(walk.back().extent.EndIf);
            else if (const auto end = blocks_.ElseEnd(i))
                moveTo(*end);
            else
                ++i;
        } else if (first == "endif") {
            if (!walk.empty()) walk.pop_back();
            ++i;
        } else if (first == "@GetRoutesDone") {
            auto& f = flags();
            // Done during the walk because a later "if" may test register 10 to choose the next
            // script.
            f.SetVal(10, false, f.RoutesDone());
            ++i;
        } else if (const auto label = LabelOf(line)) {
            TryAddFlowchartNode(*label);
            ++i;
        } else {
            ++i;
        }
    }
    // The end was reached without a jump to another script. scrCurLine is unchanged, but labels
    // passed on the way have been added to the flowchart path.
    return false;
}

bool ScriptBramble::OpenPrevScript() {
    // Must run while the lines of the current script are still loaded, as the labels to take back
    // are read from them. It also happens when no previous script is known and false is returned.
    RemoveAllFlowchartNodes();
    const auto hit = prevscript.find(scrName);
    if (hit == prevscript.end() || hit->second.empty()) return false;
    auto& path = UIFlowchart::CurrentPath;
    // The route entry node was added by CheckRouteEntry and has no label line, so the walk over
    // the labels leaves it in place and it is removed here. The count keeps the first node of the
    // path.
    if (path.Count() > 1 && path.Last() && path.Last()->NodeType == UIFlowchart::Node::Type::RouteEntry)
        path.RemoveAt(path.Count() - 1);
    const std::string prev = hit->second;
    ParseScript(prev);
    return true;
}

}  // namespace bramble
