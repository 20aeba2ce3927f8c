/*
 * Checks how a line is revealed letter by letter, from the text functions up to a running
 * animator. ParseText cuts the line into pieces, BuildFrame turns the pieces and a time into rich
 * text with alpha tags, and the constructor works out the timing from speed and language. The last
 * two tests join these on a real scene: Begin starts the animator, frames are stepped by hand, and
 * the reveal ends by itself or through Cancel.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/adv_scene.h"
#include "screens/text_fader.h"

namespace bramble {
namespace {

using Pieces = std::vector<std::string>;

// Tags are joined to the code point after them, so a tag is never revealed as if it were letters.
// Tags with nothing after them form a piece of their own.
TEST(TextFader, PiecesAreTagsAndOneCodePoint) {
    struct Case {
        const char* name;
        std::string text;
        Pieces pieces;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"latin", "ab", {"a", "b"}},
        {"japanese: a piece is a whole code point", "こんに", {"こ", "ん", "に"}},
        {"bold around x, then y", "<b>x</b>y", {"<b>x", "</b>y"}},
        {"two tags in a row are one group", "<b><i>x", {"<b><i>x"}},
        {"tags alone at the end", "x</b>", {"x", "</b>"}},
        {"tags before a japanese letter", "<color=#ff0000>赤</color>い", {"<color=#ff0000>赤", "</color>い"}},
        {"a lone > is text", "a>b", {"a", ">", "b"}},
        {"a lone < takes the rest as its tag", "a<b c", {"a", "<b c"}},
        {"emoji outside the basic plane", "\xF0\x9F\x8C\xB1!", {"\xF0\x9F\x8C\xB1", "!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextFader::ParseText(c.text), c.pieces);
    }
}

// At t = 1.5 the three Japanese pieces have alpha 1, 0.5 and 0, the last clamped up from -0.5,
// which gives the bytes ff, 80 and 00. Neighbours with the same byte share one tag, but a piece
// that starts with markup gets its own, placed between the markup and the letter.
TEST(TextFader, FramesWriteAlphaTagsOnlyWhereTheAlphaChanges) {
    // interval 1 s, fade 1 s: at time t piece i has alpha clamp(t - i).
    struct Case {
        const char* name;
        std::string text;
        float t;
        std::string frame;
    };
    const Case cases[] = {
        {"nothing shown yet: one tag for the run", "abc", 0.0f, "<alpha=#00>abc"},
        {"all shown: one tag for the run", "abc", 5.0f, "<alpha=#ff>abc"},
        {"half way through the first", "ab", 0.5f, "<alpha=#80>a<alpha=#00>b"},
        {"half to even: 127.5 rounds to 128", "a", 0.5f, "<alpha=#80>a"},
        {"first piece at alpha byte 3 needs no tag", "ab", 3.0f / 255.0f, "a<alpha=#00>b"},
        {"japanese code points", "こんに", 1.5f, "<alpha=#ff>こ<alpha=#80>ん<alpha=#00>に"},
        {"a tag piece always gets its own alpha", "<b>x</b>y", 5.0f, "<b><alpha=#ff>x</b><alpha=#ff>y"},
        {"tags alone follow the plain rule", "x</b>", 5.0f, "<alpha=#ff>x</b>"},
        // "<b" counts as a tag and its last character: the alpha goes between them.
        {"a literal < is left to the tag rule", "a<b", 0.0f, "<alpha=#00>a<<alpha=#00>b"},
    };
    // One buffer serves all cases, so BuildFrame has to replace the old contents, not append to
    // them.
    std::string out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextFader::BuildFrame(TextFader::ParseText(c.text), c.t, 1.0f, 1.0f, out);
        EXPECT_EQ(out, c.frame);
    }
}

// The expected values shrink linearly with speed: for Japanese at 60 the interval is 0.03 * (1 -
// 0.6) = 0.012, and English takes half of that. The fade is 0.3 * 0.4 = 0.12 plus 1/1024, and that
// small term keeps it above zero at speed 100.
TEST(TextFader, TimingFollowsSpeedAndLanguage) {
    struct Case {
        int speed;
        bool english;
        float interval;
        float fade;
    };
    const Case cases[] = {
        {60, true, 0.006f, 0.12f + 1.0f / 1024.0f},
        {60, false, 0.012f, 0.12f + 1.0f / 1024.0f},
        {100, true, 0.0f, 1.0f / 1024.0f},
        {0, false, 0.03f, 0.3f + 1.0f / 1024.0f},
        // Outside 0..100 the speed is held at the nearer end.
        {250, true, 0.0f, 1.0f / 1024.0f},
        {-40, false, 0.03f, 0.3f + 1.0f / 1024.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.speed) + (c.english ? " en" : " jp"));
        // Timing and pieces are worked out in the constructor, so no widget is needed here.
        TextFader f(nullptr, "abcd", false, c.speed, c.english);
        EXPECT_NEAR(f.chinterval(), c.interval, 1e-6);
        EXPECT_NEAR(f.chfadetime(), c.fade, 1e-6);
        // Four pieces: Japanese at speed 60 takes about 0.121 + 4 * 0.012 = 0.169 s.
        EXPECT_NEAR(f.totalt(), c.fade + 4 * c.interval, 1e-6);
    }
    TextFader empty(nullptr, "", false, 60, true);
    EXPECT_TRUE(empty.pieces().empty());
    EXPECT_FLOAT_EQ(empty.totalt(), empty.chfadetime());
}

TEST(TextFader, RevealRunsOnItsAnimatorWhoseTimerIsTheTextWait) {
    testing::AdvScene s;
    platform::Text& tx = *s.message;
    int glyphs = 0;
    ObjTiming* wait = nullptr;
    std::weak_ptr<void> life;
    TextFader::Hooks hooks;
    hooks.setTextWait = [&](ObjTiming* t, std::weak_ptr<void> l) {
        wait = t;
        life = std::move(l);
    };
    hooks.showClickAnim = [&] { ++glyphs; };
    TextFader f(&tx, "Hello", true, 60, true, hooks);
    f.Begin(0.0f);
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(s.anim.Exists("textfi_ADVTEXT"));
    EXPECT_EQ(tx.text(), "<alpha=#00>Hello");  // nothing shows before the first piece
    s.Frames(3);
    EXPECT_NE(tx.text(), "Hello");
    // Part way: the first letter has begun to show, the last ones have not.
    EXPECT_EQ(tx.text().find("<alpha=#00>H"), std::string::npos) << tx.text();
    EXPECT_NE(tx.text().find("<alpha=#00>l"), std::string::npos) << tx.text();
    EXPECT_EQ(glyphs, 0);
    // One second is far beyond the 0.15 s or so that five letters need at this speed.
    s.Frames(60);
    EXPECT_TRUE(f.finished());
    EXPECT_EQ(tx.text(), "Hello");  // the text as given, without tags
    EXPECT_EQ(glyphs, 1);
    EXPECT_TRUE(f.linefinishedanim());
    EXPECT_EQ(s.anim.size(), 0u);
    EXPECT_TRUE(life.expired());  // the animator has left the list: the wait is over
}

TEST(TextFader, ACancelledRevealNoLongerWritesTheWidget) {
    testing::AdvScene s;
    TextFader f(s.message, "Hello there", true, 0, false);
    // Speed 0 is the slowest setting, so two frames later the reveal is still under way and Cancel
    // has something to stop.
    f.Begin(0.0f);
    s.Frames(2);
    f.Cancel();
    s.message->SetText("next line");
    // Long enough for the old reveal to have finished; had it survived, it would have written over
    // the new text.
    s.Frames(60);
    EXPECT_EQ(s.message->text(), "next line");
    // A cancelled line does not count as finished.
    EXPECT_FALSE(f.linefinishedanim());
    EXPECT_FALSE(s.anim.Exists("textfi_ADVTEXT"));
}

}  // namespace
}  // namespace bramble
