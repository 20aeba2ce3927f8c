/*
 * Evaluates a script condition to an integer. Parse sends the text through three passes that share
 * entry_: Tokenize makes values, operators and group marks, ToPostfix puts them in postfix order,
 * and Execute computes the result on a stack. Registers are read while tokenizing, so both sides
 * of "&&" and "||" are read whatever the first one gives. Binary operators have no precedence and
 * apply from left to right, so comparisons joined by "&&" need groups.
 */
#include "script/expr_eval.h"

#include <stdexcept>
#include <string>

#include "core/error.h"
#include "core/number.h"
#include "script/script_flags.h"

namespace bramble {

namespace {

// Groups do not nest in meaning, but "((" still recurses once per "(": bound it.
constexpr int kMaxGroupDepth = 64;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Depends on the order of the SymType values: ToPostfix drops a token that is outside this range
// and is neither a value nor a group mark.
bool IsOperator(ExprEval::SymType t) {
    return t >= ExprEval::SymType::b_eq && t <= ExprEval::SymType::b_and;
}

// The exception leaves through Parse to its caller. A register number that cannot be read is
// thrown as FormatError instead, in ReadFlagVal.
[[noreturn]] void Fail(const std::string& what) { throw std::invalid_argument(what); }

}  // namespace

ExprEval::ExprEval(const ScriptFlags& f, bool allAges) : flags_(f), allAges_(allAges) {}

// One evaluator can take one condition after another. depth_ is reset along with the entries
// because a throw inside Tokenize leaves it raised. Empty or blank text gives 0.
std::int32_t ExprEval::Parse(std::string_view s) {
    entry_.clear();
    depth_ = 0;
    Tokenize(s, 0, s.size());
    ToPostfix();
    return Execute();
}

// Returns the register's value and, when `reg` is not null, stores its index there. "r18" follows
// allAges_ instead of a stored flag and reports -18. An unknown name does not throw: both its
// value and its index are -1.
std::int32_t ExprEval::ReadFlagVal(std::string_view name, std::optional<std::int32_t>* reg) const {
    auto setReg = [reg](std::int32_t r) {
        if (reg) *reg = r;
    };
    if (name.size() == 3 && (name[0] == 'r' || name[0] == 'R') && name[1] == '1' && name[2] == '8') {
        setReg(-18);
        return allAges_ ? 0 : 1;
    }
    // GetVal takes a single index, so the work registers are reached by an offset: "lwrk[3]" is
    // read at lwrkbase + 3 with the same `global` setting as "lflg".
    std::int32_t base = 0;
    bool global = false;
    if (name.starts_with("lflg")) {
    } else if (name.starts_with("lwrk")) {
        base = ScriptFlags::lwrkbase;
    } else if (name.starts_with("gflg")) {
        global = true;
    } else if (name.starts_with("gwrk")) {
        base = ScriptFlags::gwrkbase;
        global = true;
    } else {
        setReg(-1);
        return -1;
    }
    // In "lflg[12]" the bracket closes at position 7, so the number is the 2 characters from
    // position 5. A bracket closing before 5 would make that length wrap around.
    const auto close = name.find(']');
    if (close == std::string_view::npos || close < 5) Fail("Not a register name in condition: " + std::string(name));
    const auto n = number::TryParseInt(name.substr(5, close - 5));
    if (!n) throw FormatError("Not a register number in condition: " + std::string(name));
    const std::int32_t idx = base + *n;
    setReg(idx);
    return flags_.GetVal(idx, global);
}

// Appends the tokens of s from `begin` up to `end`; positions refer to the whole text at each
// depth. A minus sign has no case here, so a negative number is refused.
void ExprEval::Tokenize(std::string_view s, std::size_t begin, std::size_t end) {
    if (++depth_ > kMaxGroupDepth) Fail("Condition groups too deep");
    std::size_t i = begin;
    auto op = [this](SymType t) { entry_.push_back(Entry{t, 0, std::nullopt}); };
    auto nextIs = [&](char c) { return i + 1 < end && s[i + 1] == c; };
    while (i < end) {
        const char c = s[i];
        if (c == ' ') {
            ++i;
        } else if (c == '(') {
            // A group runs to the first ")" after it, and the inner call gets that ")" in its
            // range for a closing number to pass over. In "(1 == 1) && ..." it is at position 7
            // and reading goes on at 9, past the blank, so a blank belongs after a group.
            const auto close = s.find(')', i + 1);
            if (close == std::string_view::npos) Fail("Unclosed group in condition: " + std::string(s));
            op(SymType::group_in);
            Tokenize(s, i + 1, close + 1);
            op(SymType::group_out);
            i = close + 2;
        } else if (c == '!') {
            op(SymType::b_not);
            ++i;
        } else if (c == '=' && nextIs('=')) {
            op(SymType::b_eq);
            i += 2;
        } else if (c == '>') {
            if (nextIs('=')) {
                op(SymType::b_geq);
                i += 2;
            } else {
                op(SymType::b_gt);
                ++i;
            }
        } else if (c == '<') {
            if (nextIs('=')) {
                op(SymType::b_leq);
                i += 2;
            } else {
                op(SymType::b_lt);
                ++i;
            }
        } else if (c == '&' && nextIs('&')) {
            op(SymType::b_and);
            i += 2;
        } else if (c == '|' && nextIs('|')) {
            op(SymType::b_or);
            i += 2;
        } else if (IsDigit(c)) {
            // A number needs a blank before the next operator: in "1==1" the first "=" is passed
            // over with the number, and the second, now alone, is refused.
            std::size_t j = i;
            while (j < end && IsDigit(s[j])) ++j;
            const auto v = number::TryParseInt(s.substr(i, j - i));
            if (!v) Fail("Number out of range in condition: " + std::string(s.substr(i, j - i)));
            entry_.push_back(Entry{SymType::val, *v, std::nullopt});
            // The one character after a number (a blank, or a group's ")") is passed over.
            i = j + 1;
        } else if (IsLetter(c)) {
            std::size_t j = i;
            while (j < s.size() && (IsLetter(s[j]) || IsDigit(s[j]))) ++j;
            // A name without a bracket, such as "r18", ends here.
            std::size_t next = j;
            if (j < s.size() && s[j] == '[') {
                const auto close = s.find(']', j);
                if (close == std::string_view::npos) Fail("Unclosed register name in condition: " + std::string(s));
                next = close + 1;
            }
            Entry e{SymType::val, 0, std::nullopt};
            e.val = ReadFlagVal(s.substr(i, next - i), &e.reg);
            entry_.push_back(e);
            i = next;
        } else {
            Fail(std::string("Unexpected character '") + c + "' in condition: " + std::string(s));
        }
    }
    --depth_;
}

// An operator first sends out those waiting in its own group, which gives the left-to-right order.
// "1 == 1 && 2 == 2" becomes 1 1 == 2 && 2 ==, which computes 1, then 0, then 0. "(1 == 1) && (2
// == 2)" becomes 1 1 == 2 2 == && and gives 1.
void ExprEval::ToPostfix() {
    std::vector<Entry> out;
    std::vector<Entry> stack;
    out.reserve(entry_.size());
    for (const auto& e : entry_) {
        if (e.type == SymType::val) {
            out.push_back(e);
        } else if (e.type == SymType::group_in) {
            stack.push_back(e);
        } else if (e.type == SymType::group_out) {
            while (!stack.empty() && stack.back().type != SymType::group_in) {
                out.push_back(stack.back());
                stack.pop_back();
            }
            // The opening mark is dropped with its group, so it does not shield operators from
            // those that follow the group.
            if (!stack.empty()) stack.pop_back();
        } else if (IsOperator(e.type)) {
            while (!stack.empty() && stack.back().type != SymType::group_in) {
                out.push_back(stack.back());
                stack.pop_back();
            }
            stack.push_back(e);
        }
    }
    // What is left goes out from the bottom of the stack to its top.
    for (const auto& e : stack) out.push_back(e);
    entry_ = std::move(out);
}

std::int32_t ExprEval::Execute() const {
    std::vector<std::int32_t> stack;
    auto pop = [&stack]() {
        if (stack.empty()) Fail("Operator without its operand in condition");
        const auto v = stack.back();
        stack.pop_back();
        return v;
    };
    for (const auto& e : entry_) {
        switch (e.type) {
            case SymType::val: stack.push_back(e.val); break;
            // Only the value 1 counts as true, here and in "&&" and "||": the negation of 5 is 1,
            // and 5 && 1 is 0. Comparisons push 1 or 0, so their results combine as expected.
            case SymType::b_not: stack.push_back(pop() != 1 ? 1 : 0); break;
            case SymType::b_eq:
            case SymType::b_geq:
            case SymType::b_leq:
            case SymType::b_gt:
            case SymType::b_lt:
            case SymType::b_or:
            case SymType::b_and: {
                // The right operand was pushed last and comes off first: for "5 > 3" the first pop
                // gives 3. Swapping the two pops would turn the ordered comparisons round.
                const auto right = pop();
                const auto left = pop();
                bool r = false;
                switch (e.type) {
                    case SymType::b_eq: r = left == right; break;
                    case SymType::b_geq: r = left >= right; break;
                    case SymType::b_leq: r = left <= right; break;
                    case SymType::b_gt: r = left > right; break;
                    case SymType::b_lt: r = left < right; break;
                    case SymType::b_or: r = left == 1 || right == 1; break;
                    default: r = left == 1 && right == 1; break;
                }
                stack.push_back(r ? 1 : 0);
                break;
            }
            default: break;  // group tokens and nop
        }
    }
    // The last value on the stack is the result, and values below it are ignored: "1 2" gives 2.
    return stack.empty() ? 0 : stack.back();
}

}  // namespace bramble
