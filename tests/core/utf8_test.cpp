/*
 * Checks the UTF-8 helpers on byte strings written out by hand: indexing and searching by code
 * point, decoding of broken input, splitting and trimming. The tests share only the constant
 * kMixed, whose code points start at bytes 0, 1, 3 and 6.
 */
#include "core/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bramble::utf8 {
namespace {

// "aé中😀": 1-, 2-, 3- and 4-byte code points.
const std::string kMixed = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";

TEST(Utf8, IndexesAndCountsByCodePoint) {
    EXPECT_EQ(Length(kMixed), 4u);
    EXPECT_EQ(ByteOffset(kMixed, 0), 0u);
    EXPECT_EQ(ByteOffset(kMixed, 2), 3u);
    // The index just past the last code point maps to the end, 1 + 2 + 3 + 4 = 10 bytes; one
    // further gives npos.
    EXPECT_EQ(ByteOffset(kMixed, 4), kMixed.size());
    EXPECT_EQ(ByteOffset(kMixed, 5), std::string::npos);
    EXPECT_EQ(At(kMixed, 1), U'\u00E9');
    EXPECT_EQ(At(kMixed, 3), U'\U0001F600');
    EXPECT_EQ(At(kMixed, 4), 0u);
    EXPECT_EQ(Substr(kMixed, 1, 2), "\xC3\xA9\xE4\xB8\xAD");
    EXPECT_EQ(Substr(kMixed, 2), "\xE4\xB8\xAD\xF0\x9F\x98\x80");
    // A count that runs past the end is cut to what is left, and a start past the end gives an
    // empty string.
    EXPECT_EQ(Substr(kMixed, 3, 10), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Substr(kMixed, 9, 1), "");
    EXPECT_EQ(Find(kMixed, "\xF0\x9F\x98\x80"), 3u);
    // Both the start and the result count code points: starting at 1 skips the first "a", and the
    // appended one is at index 4, though at byte 10.
    EXPECT_EQ(Find(kMixed + "a", "a", 1), 4u);
    EXPECT_EQ(Find(kMixed, "z"), std::string::npos);
    EXPECT_EQ(ToUtf32(kMixed), U"a\u00E9\u4E2D\U0001F600");
    EXPECT_EQ(FromUtf32(ToUtf32(kMixed)), kMixed);
}

TEST(Utf8, InvalidBytesDecodeAsOneReplacementEach) {
    struct Case {
        const char* name;
        std::string bytes;
        // Expected code points, one for each undecodable byte: "x" and three stray bytes make 4.
        std::size_t length;
    };
    const std::vector<Case> cases = {
        {"lone continuation byte", "\x80", 1},
        {"truncated 3-byte sequence", "\xE4\xB8", 2},
        {"truncated 4-byte sequence at the end", "x\xF0\x9F\x98", 4},
        {"overlong slash", "\xC0\xAF", 2},
        {"encoded surrogate", "\xED\xA0\x80", 3},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", 4},
        {"invalid lead byte", "\xFF", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(IsValid(c.bytes));
        EXPECT_EQ(Length(c.bytes), c.length);
        const std::u32string cps = ToUtf32(c.bytes);
        // Only the last code point is compared, since one case opens with a valid "x".
        EXPECT_EQ(cps.back(), kReplacement);
    }
    // Decoding resynchronises on the next valid sequence.
    const std::string s = "\xE4\xB8" "a\xC3\xA9";
    // The "a" cannot continue the cut sequence, so it is kept and not swallowed with the two bad
    // bytes.
    EXPECT_EQ(ToUtf32(s), (std::u32string{kReplacement, kReplacement, U'a', U'\u00E9'}));
    EXPECT_TRUE(IsValid(kMixed));
    EXPECT_TRUE(IsValid("\xEF\xBF\xBD"));  // a real U+FFFD is valid text
    // Surrogates and values beyond the range are never written out.
    EXPECT_EQ(Encode(0xD800), "\xEF\xBF\xBD");
    EXPECT_EQ(Encode(0x110000), "\xEF\xBF\xBD");
}

TEST(Utf8, SplitKeepsEmptyPartsAndTakesWholeSeparators) {
    EXPECT_EQ(Split("a,,b,", ","), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(Split("", ","), (std::vector<std::string>{""}));
    // An empty separator leaves the text whole, as one part.
    EXPECT_EQ(Split("abc", ""), (std::vector<std::string>{"abc"}));
    const std::string lang = std::string(kTextLangSep) + "jp" + std::string(kTextLangSep) + "en";
    EXPECT_EQ(Split(lang, kTextLangSep), (std::vector<std::string>{"", "jp", "en"}));
    // A multi-byte text with a multi-character separator.
    EXPECT_EQ(Split("\xE4\xB8\xAD::\xC3\xA9::", "::"), (std::vector<std::string>{"\xE4\xB8\xAD", "\xC3\xA9", ""}));
}

TEST(Utf8, TrimAndByteOrderMark) {
    EXPECT_EQ(Trim("  \t a b \r\n"), "a b");
    // U+3000 ideographic space and U+00A0 no-break space are white space too.
    EXPECT_EQ(Trim("\xE3\x80\x80\xC2\xA0\xE4\xB8\xAD\xE3\x80\x80"), "\xE4\xB8\xAD");
    EXPECT_EQ(Trim(" \xE3\x80\x80 "), "");
    EXPECT_EQ(Trim(""), "");
    EXPECT_EQ(StripBom("\xEF\xBB\xBFx"), "x");
    // The mark is removed only at the very start.
    EXPECT_EQ(StripBom("x\xEF\xBB\xBF"), "x\xEF\xBB\xBF");
}

}  // namespace
}  // namespace bramble::utf8
