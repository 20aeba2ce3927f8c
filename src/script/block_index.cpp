#include "script/block_index.h"

#include "core/utf8.h"
#include "script/script_bramble.h"

namespace bramble {

BlockIndex::Word BlockIndex::Classify(std::string_view line) {
    if (line.empty() || line.front() == '/' || line.front() == '@' || ScriptBramble::IsTextLine(line))
        return Word::None;
    // Most lines begin with their command word: only "if", "else" and "endif" (or a blank, a tab,
    // a "." or a line of language variants before them) need the cleaning.
    const char c = line.front();
    if (((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) && c != 'i' && c != 'e')
        return Word::None;
    const std::string cleaned = ScriptBramble::CmdClean(line);
    if (cleaned.empty()) return Word::None;
    const ScriptCommand cmd = ScriptBramble::SplitCommand(line, cleaned);
    const std::string& word0 = cmd.words.front();
    if (utf8::Length(word0) < 2 || word0.back() == ':') return Word::None;
    if (cmd.command == "if") return Word::If;
    if (cmd.command == "else") return Word::Else;
    if (cmd.command == "endif") return Word::EndIf;
    return Word::None;
}

BlockIndex::BlockIndex(const std::vector<std::string>& lines) : count_(static_cast<std::int32_t>(lines.size())) {
    // One pass with the open blocks on a stack: an "endif" closes the innermost open block, an
    // "else" belongs to it (a later "else" of the same block wins), and a block still open at the
    // end runs to the end of the script.
    std::vector<std::int32_t> open;
    for (std::int32_t i = 0; i < count_; ++i) {
        switch (Classify(lines[static_cast<std::size_t>(i)])) {
            case Word::If:
                ifs_[i] = ScopeExtent{count_, std::nullopt};
                open.push_back(i);
                break;
            case Word::Else:
                if (!open.empty()) {
                    ifs_[open.back()].Else = i + 1;
                    elses_[i] = open.back();
                }
                break;
            case Word::EndIf:
                if (!open.empty()) {
                    ifs_[open.back()].EndIf = i;
                    open.pop_back();
                }
                break;
            case Word::None:
                break;
        }
    }
    // Each "else" now knows its block's "if": give it that block's end.
    for (auto& [line, owner] : elses_) owner = ifs_[owner].EndIf;
}

std::optional<ScopeExtent> BlockIndex::IfExtent(std::int32_t ifLine) const {
    const auto hit = ifs_.find(ifLine);
    if (hit == ifs_.end()) return std::nullopt;
    return hit->second;
}

std::optional<std::int32_t> BlockIndex::ElseEnd(std::int32_t elseLine) const {
    const auto hit = elses_.find(elseLine);
    if (hit == elses_.end()) return std::nullopt;
    return hit->second;
}

bool BlockIndex::Closed(std::int32_t ifLine) const {
    const auto hit = ifs_.find(ifLine);
    return hit != ifs_.end() && hit->second.EndIf < count_;
}

}  // namespace bramble
