#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace bramble {

class ScriptFlags;

// The condition evaluator of the "if" command. Every operator, the unary "!" included, has one
// precedence and associates to the left, so "a == 1 && b == 1" reads as "((a == 1) && b) == 1";
// scripts group comparisons with parentheses. Only the value 1 is true. Groups do not nest.
class ExprEval {
public:
    enum class SymType : std::int32_t {
        nop = 0,
        val = 1,
        group_in = 2,
        group_out = 3,
        b_eq = 4,
        b_geq = 5,
        b_leq = 6,
        b_gt = 7,
        b_lt = 8,
        b_not = 9,
        b_or = 10,
        b_and = 11,
    };

    struct Entry {
        SymType type = SymType::nop;
        std::int32_t val = 0;
        // The flag index read for a name, -18 for "r18", -1 for an unknown name.
        std::optional<std::int32_t> reg;
    };

    // `allAges` is the engine's all-ages mode, which "r18" reads.
    ExprEval(const ScriptFlags& f, bool allAges);

    // The result of expression `s`. An unexpected character, an unclosed group or bracket, or an
    // operator without its operands throws std::invalid_argument; an expression that leaves no
    // value (an empty condition) gives 0, which is false.
    std::int32_t Parse(std::string_view s);

    // The value of a name in an expression: "r18" (any case) 1 outside the all-ages mode, else 0;
    // "lflg[n]", "lwrk[n]", "gflg[n]", "gwrk[n]" the register; any other name -1.
    std::int32_t ReadFlagVal(std::string_view name, std::optional<std::int32_t>* reg = nullptr) const;

    // The token list, and after Parse the postfix list.
    const std::vector<Entry>& entry() const { return entry_; }

private:
    void Tokenize(std::string_view s, std::size_t begin, std::size_t end);
    void ToPostfix();
    std::int32_t Execute() const;

    const ScriptFlags& flags_;
    bool allAges_;
    std::vector<Entry> entry_;
    int depth_ = 0;
};

}  // namespace bramble
