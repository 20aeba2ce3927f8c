/*
 * Checks the script's integer registers and what is built on them: named access, the saved text,
 * conditions, assignment lines and the extents of if blocks. Names address a local and a global
 * list, with lwrk starting at local 10 and gwrk at global 20. The flag tests clear the static
 * flowchart before and after each run, because reading a higher local sums over its current path.
 * The block tests hold two ways of finding a block's end against each other, a search from a given
 * line and an index over the whole script.
 */
#include "script/script_flags.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/error.h"
#include "script/expr_eval.h"
#include "script/block_index.h"
#include "script/flowchart_state.h"
#include "script/script_bramble.h"
#include "script_fakes.h"

namespace bramble {
namespace {

using test::MakeNode;

class FlagsTest : public testing::Test {
protected:
    void SetUp() override { UIFlowchart::ResetStatics(); }
    void TearDown() override { UIFlowchart::ResetStatics(); }
    ScriptFlags f;
};

TEST_F(FlagsTest, RegisterNamesAddressTheirListsAndGrowOnlyOnWrite) {
    f.SetVal(0, true, 1);
    f.SetVal(2, true, 3);
    // Reading past the end gives 0 and leaves the list at three entries. The write to 7 below
    // extends it and fills the gap with zeros.
    EXPECT_EQ(f.GetVal(7, true), 0);
    EXPECT_EQ(f.v_globals.size(), 3u);
    f.SetVal(7, true, 9);
    EXPECT_EQ(f.v_globals, (std::vector<std::int32_t>{1, 0, 3, 0, 0, 0, 0, 9}));

    f.SetVal(10, false, 4);  // lwrk[0] is local 10
    EXPECT_EQ(f.ReadNamedVar("lwrk[0]"), 4);
    EXPECT_EQ(f.ReadNamedVar("lflg[10]"), 4);
    // The gwrk names start twenty places in, so index 3 is global 23, while gflg indexes the list
    // directly.
    f.SetVal(23, true, 5);
    EXPECT_EQ(f.ReadNamedVar("gwrk[3]"), 5);
    EXPECT_EQ(f.ReadNamedVar("gflg[2]"), 3);

    // A name without brackets and a bracket without a number fail with different exception types,
    // so callers can tell them apart.
    EXPECT_THROW(f.ReadNamedVar("lwrk3"), std::invalid_argument);
    EXPECT_THROW(f.ReadNamedVar("lwrk[x]"), FormatError);
    EXPECT_THROW(f.GetVal(-1, false), std::out_of_range);
    EXPECT_THROW(f.SetVal(-1, true, 0), std::out_of_range);
    // A script cannot make the store allocate without bound.
    EXPECT_THROW(f.SetVal(100000000, true, 1), std::out_of_range);
}

TEST_F(FlagsTest, LocalsAboveElevenAreSumsOverTheFlowchartPath) {
    using RW = UIFlowchart::Node::RegisterWrite;
    auto a = MakeNode("a:", UIFlowchart::Node::Type::Option);
    a->RegisterWrites = std::vector<RW>{{13, 1}, {13, 50}};  // only the first write of a node counts
    auto b = MakeNode("b:");
    auto c = MakeNode("c:", UIFlowchart::Node::Type::Option);
    c->RegisterWrites = std::vector<RW>{{12, 7}, {13, 2}};
    for (auto& n : {a, b, c}) UIFlowchart::CurrentPath.Add(n);

    f.SetVal(13, false, 1000);
    // lwrk[3] is local 13. Node a gives 1, since its second write of 50 is skipped, b gives
    // nothing and c gives 2, so the sum is 3 and the stored 1000 plays no part.
    EXPECT_EQ(f.ReadNamedVar("lwrk[3]"), 3);
    EXPECT_EQ(f.GetVal(12, false), 7);
    // No node on the path writes register 14, so the sum is empty and reads as 0.
    EXPECT_EQ(f.GetVal(14, false), 0);
    // Written but never read back; still exported with the other locals.
    EXPECT_EQ(f.v_locals.at(13), 1000);
    EXPECT_NE(f.Export(false).find(",1000\n"), std::string::npos);
}

TEST_F(FlagsTest, FlagsTextRoundTripsAnyIntegerAndRefusesDamage) {
    EXPECT_EQ(f.Export(true), "gfl\n");
    f.v_locals = {0, 5};
    EXPECT_EQ(f.Export(false), "lfl,0,5\n");

    ScriptFlags g;
    // The values cover a negative number, numbers too large for one byte and the largest 32-bit
    // integer.
    g.v_locals = {0, -7, 300, 2147483647};
    g.v_globals = {1, 256};
    ScriptFlags h;
    // The leading tag picks the list to replace, so the second import leaves the locals from the
    // first one in place.
    h.Import(g.Export(false));
    h.Import(g.Export(true));
    EXPECT_EQ(h.v_locals, g.v_locals);
    EXPECT_EQ(h.v_globals, g.v_globals);

    // A tag with its newline and no fields is a valid empty list and clears the globals; "lfl"
    // without the newline, further down, changes nothing.
    h.Import("gfl\n");
    EXPECT_TRUE(h.v_globals.empty());
    h.Import("lfl, 3 ,4\n");  // white space around a field is allowed
    EXPECT_EQ(h.v_locals, (std::vector<std::int32_t>{3, 4}));

    // Texts that name no list change nothing.
    for (const char* t : {"xfl,1,2\n", "lfl", "", "gfl1,2"}) {
        SCOPED_TRACE(t);
        h.Import(std::string_view(t));
        EXPECT_EQ(h.v_locals, (std::vector<std::int32_t>{3, 4}));
    }
    h.Import(std::nullopt);
    // A damaged field refuses the whole text.
    for (const char* t : {"lfl,1,x\n", "lfl,1,,2\n", "lfl,99999999999\n"}) {
        SCOPED_TRACE(t);
        EXPECT_THROW(h.Import(std::string_view(t)), FormatError);
        EXPECT_EQ(h.v_locals, (std::vector<std::int32_t>{3, 4}));
    }
}

TEST_F(FlagsTest, ExpressionTable) {
    f.SetVal(1, false, 1);
    f.SetVal(2, false, 2);
    f.SetVal(3, false, 0);
    f.SetVal(5, true, 4);
    struct Case {
        const char* expr;
        bool allAges;
        std::int32_t result;
    };
    // A bare register yields its raw value, whereas comparisons and negation yield 0 or 1.
    // Negation asks whether the value is 1, so both 2 and 0 negate to 1. The name r18 reads as 1
    // unless the all-ages mode is on.
    const Case cases[] = {
        {"lflg[1]", false, 1},
        {"lflg[2]", false, 2},  // only the value 1 is true for "if"
        {"!lflg[1]", false, 0},
        {"!lflg[2]", false, 1},
        {"!lflg[3]", false, 1},
        {"lflg[1] == 1", false, 1},
        {"lflg[2] >= 2", false, 1},
        {"lflg[2] <= 1", false, 0},
        {"lflg[2] > 1", false, 1},
        {"lflg[2] < 2", false, 0},
        {"gflg[5] == 4", false, 1},
        // One precedence, left to right: ((lflg[1] == 1) && lflg[2]) == 1.
        {"lflg[1] == 1 && lflg[2] == 2", false, 0},
        {"(lflg[1] == 1) && (lflg[2] == 2)", false, 1},
        {"(lflg[3] == 1) || (lflg[2] == 2)", false, 1},
        {"r18 == 1", false, 1},
        {"r18 == 1", true, 0},
        {"R18", false, 1},
        // A bare name ends at the first character that is no letter or digit.
        {"r18 == 1 && lflg[1] == 1", false, 1},
        {"lflg[1] == 1 && r18 == 1", false, 1},
        {"(lflg[1] == 1) && (r18 == 1)", true, 0},
        {"unknown[1] == 1", false, 0},
        {"unknown", false, -1},
        {"", false, 0},
        {"   ", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expr);
        // Built anew for each case because the all-ages mode is fixed at construction.
        ExprEval e(f, c.allAges);
        EXPECT_EQ(e.Parse(c.expr), c.result);
    }
    // Single "=", "&" and "|" are no operators, and there is no arithmetic. Brackets must hold a
    // comparison: "(lflg[1])" is refused although the bare register is accepted.
    for (const char* bad : {"lflg[1] = 1", "lflg[1] & 1", "lflg[1] | 1", "(lflg[1])", "(lflg[1] == 1", "lflg[1 == 1",
                            "== 1", "lflg5 == 1", "1 + 1"}) {
        SCOPED_TRACE(bad);
        ExprEval e(f, false);
        EXPECT_THROW(e.Parse(bad), std::invalid_argument);
    }
    ExprEval e(f, false);
    // Deep nesting has to end in an exception rather than use up the stack.
    EXPECT_THROW(e.Parse(std::string(200, '(') + "1)"), std::invalid_argument);
}

TEST_F(FlagsTest, TokensCarryTheRegisterTheyRead) {
    ExprEval e(f, false);
    std::optional<std::int32_t> reg;
    // The reported index includes the offset of the name: 10 + 2 here and 20 + 1 for gwrk[1]. It
    // does not say which list is meant. Names that are no register report a negative number, which
    // no valid index can equal.
    e.ReadFlagVal("lwrk[2]", &reg);
    EXPECT_EQ(reg, 12);
    e.ReadFlagVal("gwrk[1]", &reg);
    EXPECT_EQ(reg, 21);
    e.ReadFlagVal("r18", &reg);
    EXPECT_EQ(reg, -18);
    e.ReadFlagVal("abc", &reg);
    EXPECT_EQ(reg, -1);
}

TEST(RegisterWriteTest, ParsesAssignmentLines) {
    using RW = ScriptBramble::RegisterWrite;
    // It counts as an add because the right side begins with the same register that is assigned,
    // followed by "+". The blanks are removed from the kept text.
    const RW add("lwrk[3] = lwrk[3] + 5");
    EXPECT_FALSE(add.Global);
    EXPECT_EQ(add.Index, 13);
    EXPECT_EQ(add.Sv, "lwrk[3]+5");
    EXPECT_TRUE(add.IsAdd);
    EXPECT_EQ(add.Change, 5);

    // The addend carries its own sign, so a decrease is written as adding a negative number.
    const RW sub("gwrk[1]=gwrk[1]+-2");
    EXPECT_TRUE(sub.Global);
    EXPECT_EQ(sub.Index, 21);
    EXPECT_EQ(sub.Change, -2);

    // A different register on the right makes this a plain assignment, and the right side is kept
    // as text.
    const RW copy("lflg[1] = gwrk[0]");
    EXPECT_FALSE(copy.IsAdd);
    EXPECT_EQ(copy.Sv, "gwrk[0]");

    const RW plus("lwrk[3] += 5");  // read as a plain assignment of the number after "="
    EXPECT_FALSE(plus.IsAdd);
    EXPECT_EQ(plus.Sv, "5");

    // The last text has both brackets but in the wrong order, so finding them is not enough.
    for (const char* bad : {"lwrk3 = 1", "lwrk[3] 1", "lwrk]3[ = 1"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(RW{bad}, std::invalid_argument);
    }
    EXPECT_THROW(RW{"lwrk[a] = 1"}, FormatError);
    EXPECT_THROW(RW{"lwrk[1] = lwrk[1] + x"}, FormatError);
}

TEST(ScopeTrackTest, ExtentsOfNestedAndUnclosedBlocks) {
    const std::vector<std::string> lines = {
        "if lflg[1] == 1",  // 0
        "  if lflg[2] == 1",
        "  else",
        "  endif",
        "else ",  // 4: trimmed lines count
        "bg endif // not a block end",
        "endif",  // 6
        "if lflg[3] == 1",  // 7: never closed
        "bg x",
    };
    const auto outer = ScopeTrack::Descend(lines, 1);
    EXPECT_EQ(outer.EndIf, 6);
    EXPECT_EQ(outer.Else, 5);
    const auto inner = ScopeTrack::Descend(lines, 2);
    EXPECT_EQ(inner.EndIf, 3);
    EXPECT_EQ(inner.Else, 3);
    // Without "endif" the block runs to the end: its end lies past the last line.
    EXPECT_EQ(ScopeTrack::Descend(lines, 8).EndIf, 9);
    // Deep nesting without ends neither recurses nor starts over.
    const std::vector<std::string> deep(100000, "if 1");
    EXPECT_EQ(ScopeTrack::Descend(deep, 1).EndIf, 100000);
}

TEST(ScopeTrackTest, BlockWordsAreReadAsTheCommandLoopReadsThem) {
    using W = BlockIndex::Word;
    struct Case {
        const char* line;
        W word;
    };
    // A block word counts only as the complete first word of a command, after leading blanks and
    // with a trailing comment ignored. Labels, "@" lines, comments and text lines that contain the
    // word must not open or close a block.
    const Case cases[] = {
        {"endif // note", W::EndIf},
        {"else\t// note", W::Else},
        {"\tendif", W::EndIf},
        {"if lflg[1] == 1 // why", W::If},
        {"if\tlflg[1] == 1", W::If},
        {".endif", W::EndIf},  // the command parser drops a leading "." as it runs
        {"//endif", W::None},
        {"endiff", W::None},
        {"bg endif", W::None},
        {"endif:", W::None},  // a label
        {"@endif", W::None},
        {"\xE3\x81\x82" "endif", W::None},  // a text line
        {"ifx == 1", W::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(BlockIndex::Classify(c.line), c.word);
    }
}

TEST(ScopeTrackTest, TheBlockIndexAgreesWithTheSearch) {
    const std::vector<std::string> lines = {
        "if lflg[1] == 1",    // 0
        "  if lflg[2] == 1",  // 1
        "  else // inner",    // 2
        "  endif // inner",   // 3
        "else",               // 4
        "endif // outer",     // 5
        "else",               // 6: outside every block
        "if lflg[3] == 1",    // 7: never closed
        "bg x",
    };
    const BlockIndex index(lines);
    // These are the lines that hold an "if". The index is asked for that line itself, while the
    // search wants the one below it, hence the + 1.
    for (std::int32_t ifLine : {0, 1, 7}) {
        SCOPED_TRACE(ifLine);
        const auto known = index.IfExtent(ifLine);
        // An assertion that ends the test, because the value is dereferenced right after.
        ASSERT_TRUE(known.has_value());
        const ScopeExtent searched = ScopeTrack::Descend(lines, ifLine + 1);
        EXPECT_EQ(known->EndIf, searched.EndIf);
        EXPECT_EQ(known->Else, searched.Else);
    }
    EXPECT_EQ(index.IfExtent(0)->EndIf, 5);
    EXPECT_EQ(index.IfExtent(0)->Else, 5);
    EXPECT_EQ(index.IfExtent(1)->EndIf, 3);
    EXPECT_TRUE(index.Closed(0));
    // An unclosed block still has an extent, ending at 9, the number of lines; Closed tells it
    // apart from a block with a real "endif".
    EXPECT_FALSE(index.Closed(7));
    EXPECT_EQ(index.IfExtent(7)->EndIf, 9);
    EXPECT_FALSE(index.IfExtent(2).has_value());
    EXPECT_EQ(index.ElseEnd(2), 3);
    EXPECT_EQ(index.ElseEnd(4), 5);
    EXPECT_FALSE(index.ElseEnd(6).has_value());
}

}  // namespace
}  // namespace bramble
