/*
 * Feeds texts to the Hjson parser and compares the resulting tree, string or error position with
 * what is expected. For plain JSON the nlohmann parser supplies the expected tree; the human forms
 * are checked against trees built by hand or against equivalent JSON. ExpectSame walks both trees
 * together and is strict about types and key order. The last tests cover the position carried by
 * ParseError and the nesting limit.
 */
#include "platform/hjson/hjson.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bramble::platform::hjson {
namespace {

using Json = nlohmann::ordered_json;

// Equal values of the same types all the way down (an unsigned 5 and a signed 5 compare equal).
void ExpectSame(const Json& actual, const Json& expected, const std::string& path = "$") {
    // The type comes first because the branches below treat both values as the same kind. A failed
    // ASSERT leaves only this call, so the caller goes on with the next sibling and one run can
    // report several mismatches.
    ASSERT_EQ(actual.type(), expected.type()) << "at " << path;
    if (expected.is_object()) {
        // Equal sizes keep the iterator a from running past its end in the loop, which tests only
        // e.
        ASSERT_EQ(actual.size(), expected.size()) << "at " << path;
        auto a = actual.begin();
        for (auto e = expected.begin(); e != expected.end(); ++e, ++a) {
            // ordered_json keeps members in insertion order, so walking both objects in step also
            // checks the order of the keys.
            ASSERT_EQ(a.key(), e.key()) << "key order at " << path;
            ExpectSame(a.value(), e.value(), path + "." + e.key());
        }
    } else if (expected.is_array()) {
        ASSERT_EQ(actual.size(), expected.size()) << "at " << path;
        for (std::size_t i = 0; i < expected.size(); ++i)
            ExpectSame(actual[i], expected[i], path + "[" + std::to_string(i) + "]");
    } else {
        EXPECT_EQ(actual, expected) << "at " << path;
    }
}

TEST(Hjson, JsonTextsReadAsTheJsonParserReadsThem) {
    const std::vector<std::string> texts = {
        R"({"b": 1, "a": [true, false, null], "c": {"d": "e", "empty": {}, "none": []}})",
        R"([0, -0, 7, -7, 1.5, -2.25e-3, 1E+2, 6.02e23, 0.1])",
        R"([18446744073709551615, 18446744073709551616, -9223372036854775808, -9223372036854775809])",
        R"(["\"\\\/\b\f\n\r\t", "\u00e9\u4e2d", "\ud83d\ude00", "raw é 中 😀", ""])",
        R"({"k": 1, "k": 2, "j": 3})",  // a repeated key: its first place, the last value
        "  \n\t{ \"spaced\" :\r\n [ 1 ,2 ] }  \n",
        R"({"": "", " a b ": "key with spaces", "x:y": "{[,]}"})",
        "42",
        "-3.5",
        R"("just a string")",
        "true",
        "null",
        "[]",
        "{}",
        "\xEF\xBB\xBF{\"bom\": 1}",
        R"([[[[[[[[[["deep"]]]]]]]]]])",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        const Json expected = Json::parse(text);
        const Json actual = Parse(text);
        ExpectSame(actual, expected);
        // Equality alone can miss a difference: the doubles -0.0 and 0.0 compare equal but print
        // differently.
        EXPECT_EQ(actual.dump(), expected.dump());
    }
}

TEST(Hjson, ReadsTheHumanForms) {
    const std::string text = R"(
# settings
// more settings
/* a block
   comment */
keyBindings: {
  confirm: Return       # a quoteless string runs to the end of the line
  "cancel": 'Escape'
  skip: [ "LeftControl", "RightControl" ]
  list: [
    1
    2,
    3,
  ]
  label: hello, world # and keeps what looks like a comment
  empty: ""
}
volume: 80
ratio: 0.5 // a number may be followed by a comment
flag: true
nothing: null
text:
  '''
  first line
    indented line
  last line
  '''
)";
    // The u suffixes matter: nlohmann stores signed and unsigned integers as different types, and
    // ExpectSame compares types. A braced list becomes an object only if each element is a pair
    // starting with a string, so the two key names under "skip" stay an array.
    const Json expected = {
        {"keyBindings",
         {{"confirm", "Return       # a quoteless string runs to the end of the line"},
          {"cancel", "Escape"},
          {"skip", {"LeftControl", "RightControl"}},
          {"list", {1u, 2u, 3u}},
          {"label", "hello, world # and keeps what looks like a comment"},
          {"empty", ""}}},
        {"volume", 80u},
        {"ratio", 0.5},
        {"flag", true},
        {"nothing", nullptr},
        {"text", "first line\n  indented line\nlast line"},
    };
    ExpectSame(Parse(text), expected);
}

TEST(Hjson, QuotelessValuesAndScalars) {
    struct Case {
        const char* hjson;
        const char* json;
    };
    // A number or literal counts as such only if a comma, closing bracket, comment or line end
    // follows; otherwise the whole rest of the line is a string. So "5, b: 6" gives the number 5
    // and a second member, while "5 b" is one string.
    const std::vector<Case> cases = {
        {"a: 5, b: 6", R"({"a": 5, "b": 6})"},
        {"a: 5 b", R"({"a": "5 b"})"},
        {"a: true story", R"({"a": "true story"})"},
        {"a: 007", R"({"a": "007"})"},          // leading zeros: no number
        {"a: 1.", R"({"a": "1."})"},
        {"a: -", R"({"a": "-"})"},
        {"a: 1e999", R"({"a": "1e999"})"},      // too large for a number
        {"a: 3 # c\nb: x", R"({"a": 3, "b": "x"})"},
        {"a: 3 /* c */", R"({"a": 3})"},
        {"a: http://x/y", R"({"a": "http://x/y"})"},
        {"a:   padded   \r\nb: 1", R"({"a": "padded", "b": 1})"},
        {"a:\n  on the next line", R"({"a": "on the next line"})"},
        {"[\n  a\n  b, c\n]", R"(["a", "b, c"])"},  // quoteless items take whole lines
        {"{a: 1}", R"({"a": 1})"},
        {"{\"a\": 'it\\'s' \"b\": 2}", R"({"a": "it's", "b": 2})"},  // commas are optional
        {"a: ''", R"({"a": ""})"},
        {"key  : spaced before the colon", R"({"key": "spaced before the colon"})"},
        {"ключ: значение", R"({"ключ": "значение"})"},
        {"", "{}"},
        {"# only a comment", "{}"},
        {"'''root'''", R"("root")"},  // a single quoted root value
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hjson);
        ExpectSame(Parse(c.hjson), Json::parse(c.json));
    }
}

TEST(Hjson, MultilineStrings) {
    struct Case {
        const char* hjson;
        const char* value;
    };
    // The white space removed from each line is at most the column where the opening ''' stands,
    // even after a key. In the gap case three characters precede it, so both spaces before "gap"
    // go. The line break right after the opening and the one right before the closing ''' are not
    // part of the value, but the blank line between them is.
    const std::vector<Case> cases = {
        {"a: '''one line'''", "one line"},
        {"a:\n  '''\n  x\n    y\n  '''", "x\n  y"},  // the indentation of the ''' is taken off
        {"a:\n    '''\n  x\n    y\n    '''", "x\ny"},  // and no more than white space
        {"a:\n  '''\r\n  x\r\n  y\r\n  '''", "x\ny"},
        {"a: '''  \n  no escapes: \\n \"q\" 'one' ''two'' '''", "no escapes: \\n \"q\" 'one' ''two'' "},
        {"a: '''\n\n  gap\n'''", "\ngap"},
        {"a: '''x\n'''", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hjson);
        EXPECT_EQ(Parse(c.hjson).at("a"), c.value);
    }
}

TEST(Hjson, MalformedTextsTellWhere) {
    struct Case {
        const char* name;
        std::string text;
        // Both count from 1.
        std::int64_t line, column;
    };
    // Unterminated strings and comments are reported where they open, but a missing bracket is
    // reported where the text ends: "{a: 1" has five characters, so the error is at column 6. In
    // "{a: x}" the quoteless string takes the brace too, which puts the error at column 7. In the
    // last case x is the seventh code point, though it is the tenth byte in UTF-8.
    const std::vector<Case> cases = {
        {"unclosed object", "{a: 1", 1, 6},
        {"unclosed array", "[\n  1\n  2", 3, 4},
        {"missing colon", "{\"a\" 1}", 1, 6},
        {"space in a key", "{ab cd: 1}", 1, 4},
        {"empty key", "{: 1}", 1, 2},
        {"punctuator key", "{a: 1,\n ]: 2}", 2, 2},
        {"value starting with a comma", "a: ,", 1, 4},
        {"quoteless string eats the closing brace", "{a: x}", 1, 7},
        {"unterminated string", "a: 1\nb: \"abc", 2, 4},
        {"line break in a string", "a: \"ab\ncd\"", 1, 7},
        {"unterminated multi-line string", "a: '''abc", 1, 4},
        {"unterminated comment", "a: 1\n  /* no end", 2, 3},
        {"unknown escape", "a: \"x\\q\"", 1, 6},
        {"short unicode escape", "a: \"\\u12\"", 1, 9},
        {"lone high surrogate", "[\"\\ud800x\"]", 1, 3},
        {"lone low surrogate", "[\"\\udc00\"]", 1, 3},
        {"invalid UTF-8", "a: \"\xC3\x28\"", 1, 5},
        {"trailing text", "{a: 1}\n}", 2, 1},
        {"second root value", "[1]\n[2]", 2, 1},
        {"key at the end", "a: 1\nb", 2, 2},
        {"value missing at the end", "a:", 1, 3},
        {"quoteless items swallow the closing bracket", "[a, b]", 1, 7},
        {"a quoteless root string", "plain words", 1, 12},
        {"column counts code points", "{\"é中\" x}", 1, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Parse(c.text);
            // Reached only if Parse returned normally. An exception of another type is not caught
            // below and fails the whole test.
            ADD_FAILURE() << "no error";
        } catch (const ParseError& e) {
            EXPECT_EQ(e.line(), c.line) << e.what();
            EXPECT_EQ(e.column(), c.column) << e.what();
            EXPECT_EQ(e.where(), c.line);
            const std::string suffix = " at line " + std::to_string(c.line) + ", column " + std::to_string(c.column);
            EXPECT_TRUE(std::string(e.what()).ends_with(suffix)) << e.what();
        }
    }
}

TEST(Hjson, NestingIsLimited) {
    // Depth 3 gives "[[[]]]".
    auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_NO_THROW(Parse(nested(kMaxDepth)));
    EXPECT_THROW(Parse(nested(kMaxDepth + 1)), ParseError);
    EXPECT_THROW(Parse(nested(100000)), ParseError);  // no stack overflow
    EXPECT_NO_THROW(Parse("a: {b: {c: 1}}", 3));     // a braceless root counts as a level
    // The root, a, b and c make four levels against a limit of 3, so even an empty innermost
    // object is refused. In the line before, c holds a number and the depth stays at 3.
    EXPECT_THROW(Parse("a: {b: {c: {}}}", 3), FormatError);
}

}  // namespace
}  // namespace bramble::platform::hjson
