/*
 * Checks the text form of the backlog from both sides: entries built in memory are exported,
 * parsed back and compared, and hand-written lines are parsed or refused. Full() supplies a richly
 * filled entry, RoundTrip sends an entry through Backlog's Export and ParseLog, and ExpectSame
 * compares the two ends. Exact output strings are pinned too, because a writer and a reader that
 * changed together would still pass a round trip.
 */
#include "state/backlog.h"

#include <gtest/gtest.h>

#include <locale>
#include <stdexcept>
#include <string>

#include "core/error.h"
#include "state/record_text.h"

namespace bramble {
namespace {

// Separates the fields of img, cam and lig records. It is joined in as a string, not typed inside
// literals, because a hex escape swallows the hex digits after it: "\x0fff80ff" would be read as
// one escape.
const std::string F(1, '\x0f');

// An entry whose texts hold the separators themselves: a "|" in the message and commas in picture
// and sound names. The tests below compare against these exact values, so a change here must be
// followed there.
BacklogEntry Full() {
    BacklogEntry e("Mina", "Hello, world | again");
    e.scr.stack = "main^12^^sub^3^^";
    e.scr.chaptername = "Rain";
    e.scr.episodenumber = 2;
    e.bg.fn = "bg/greenhouse";
    e.bg.pos = std::array<float, 5>{-12.5f, 3.25f, 1.5f, 0.0f, 0.0f};
    e.bg.scale = 1.5f;
    e.img[3].fn = "chara/mina, smiling";
    e.img[3].d1 = "mina";
    e.img[3].order = 4;
    e.img[3].pos = std::array<float, 5>{100, -40, 0.75f, 2, 3};
    e.img[3].scale = 0.75f;
    e.img[3].rot = -7.5f;
    e.img[3].color = platform::Color{0.0f, 1.0f, 128.0f / 255.0f, 1.0f};
    // The literal is broken up because "\x0e1" would be a single escape; the pieces are joined
    // after escapes are read.
    e.img[3].clip = std::string("clp,mask\x0e" "1.5\x0e" "0\x0e" "0\x0e" "255");
    e.img[5].order = 2;  // hidden, but ordered
    e.aud[0].fn = "bgm/rain, soft";
    e.aud[0].vol = 0.8f;
    e.aud[0].loop = true;
    e.aud[2].fn = "voice/mina_001";
    e.aud[2].effect = AudioEffect::Echo;
    e.aud[2].effectParamStr = "0.5|0.25|1|1|1|1|1|1|1|1";
    e.aud[13].fn = "se/door";
    e.aud[13].pan = -0.5f;
    e.cam.position = platform::Vector2(12, -8);
    e.camfov = 480;
    // In the written record these channels become bytes in hex: 1 is ff, 0.5 is 80, 0.25 is 40 and
    // the alpha 1 is ff, giving "ff8040ff".
    e.lig = std::make_shared<const LightEntry>(platform::Color{1, 0.5f, 0.25f, 1}, 64, 300);
    e.arc = "faces+more";
    e.camxp = -0.25f;
    e.camblur = 0.5f;
    e.desat = 1;
    e.invert = 0.125f;
    e.animeta = "anm|float,3,0.5,2\nanm|shake,-222,-1,0,3";
    e.adv = 1;
    e.localflag = "lfl,0,1,2\n";
    return e;
}

// The exported texts are compared first, but a field that Export dropped would be missing on both
// sides, so some fields are also compared directly.
void ExpectSame(const BacklogEntry& a, const BacklogEntry& b) {
    EXPECT_EQ(a.Export(), b.Export());
    EXPECT_EQ(a.text(), b.text());
    EXPECT_EQ(a.charname(), b.charname());
    EXPECT_EQ(a.scr.stack, b.scr.stack);
    EXPECT_EQ(a.img[3].fn, b.img[3].fn);
    EXPECT_EQ(a.aud[0].fn, b.aud[0].fn);
    EXPECT_EQ(a.aud[0].vol, b.aud[0].vol) << "exact, so a restore keeps playing music";
    EXPECT_EQ(a.camxp, b.camxp);
    EXPECT_EQ(a.lig == nullptr, b.lig == nullptr);
}

// Expects exactly one entry back. If none comes, the failure is recorded and a default entry
// returned, since front() of an empty list is undefined.
BacklogEntry RoundTrip(const BacklogEntry& e) {
    Backlog log;
    log.AddEntrySnapshot(e);
    const auto list = log.ParseLog(log.Export());
    EXPECT_EQ(list.size(), 1u);
    return list.empty() ? BacklogEntry() : list.front();
}

TEST(BacklogText, EntriesRoundTrip) {
    struct Case {
        const char* name;
        BacklogEntry entry;
    };
    BacklogEntry plain("", "Rain had drummed on the glass.");
    plain.scr.stack = "main^1^^";
    BacklogEntry hidden = Full();
    // The assignment replaces the whole background entry, so its id has to be set again.
    hidden.bg = ImgEntry();
    hidden.bg.id = "BG";
    hidden.lig = nullptr;
    hidden.animeta.reset();
    hidden.camxp = hidden.camblur = hidden.desat = hidden.invert = 0;
    const Case cases[] = {{"full", Full()}, {"plain, no speaker", plain}, {"background without picture", hidden}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSame(RoundTrip(c.entry), c.entry);
    }
    // Looks at fields that ExpectSame does not compare one by one, such as the voice effect, the
    // light's brightness and the layer that has only an order.
    const BacklogEntry back = RoundTrip(Full());
    EXPECT_EQ(back.text(), "Hello, world | again") << "a \"|\" in the message survives";
    EXPECT_EQ(back.img[3].fn, "chara/mina, smiling");
    EXPECT_EQ(back.aud[0].fn, "bgm/rain, soft") << "a comma in a sound name survives";
    EXPECT_EQ(back.aud[2].effect, AudioEffect::Echo);
    EXPECT_EQ(back.img[5].order, 2);
    // Fields left empty in the record come back as defaults: no position, opaque white, scale 1.
    EXPECT_FALSE(back.img[5].pos.has_value());
    EXPECT_EQ(back.img[5].color, (platform::Color{1, 1, 1, 1}));
    EXPECT_EQ(back.img[5].scale, 1.0f);
    EXPECT_EQ(back.lig->brightness, 64);
    EXPECT_EQ(*back.animeta, *Full().animeta);
    EXPECT_EQ(back.adv, 1);
}

TEST(BacklogText, RecordLinesAreAsWritten) {
    const std::string text = Full().Export();
    // The message is the last field, so a further "|" in it can be kept as text and needs no
    // escape.
    EXPECT_EQ(text.substr(0, text.find('\n')), "scr|main^12^^sub^3^^|Rain|2|Mina|Hello, world | again");
    EXPECT_NE(text.find("\ncam,12" + F + "-8\n"), std::string::npos);
    EXPECT_NE(text.find("\ncfv|480\n"), std::string::npos);
    EXPECT_NE(text.find("\nadv|AlternativePerspective\n"), std::string::npos);
    EXPECT_NE(text.find("\nach,bgm,bgm/rain, soft,0.8,0,1\n"), std::string::npos);
    // After the name come volume, pan and loop; the effect and its parameters follow only where
    // one is set, so the bgm line above ends at the loop flag.
    EXPECT_NE(text.find("\nach,voice,voice/mina_001,1,0,0,Echo,0.5|0.25|1|1|1|1|1|1|1|1\n"), std::string::npos);
    EXPECT_NE(text.find("\nimg,ch5" + F + F + F + F + "2\n"), std::string::npos);
    // The colour is written as one hex number, red highest: 0, 255, 128, 255 gives 00ff80ff, which
    // prints as ff80ff.
    EXPECT_NE(text.find(F + "ff80ff" + F), std::string::npos) << "red 0 drops its leading zeros";
    EXPECT_NE(text.find("\nlig,ff8040ff" + F + "64" + F + "300\n"), std::string::npos);
    EXPECT_TRUE(text.ends_with("\nlfl,0,1,2\n"));
    // A white layer with a cut-in writes the zero wobble before its clip: 16 fields.
    ImgEntry cut;
    cut.id = "ch1";
    cut.fn = "x";
    cut.pos = std::array<float, 5>{0, 0, 1, 0, 0};
    cut.clip = "clp,";
    // substr(4) drops "img,". Fields are found by position, so a clip forces the ones before it to
    // be written: 13 fields plus colour, wobble and clip make 16. The wobble counts once because
    // its parts are split by 0x0e.
    EXPECT_EQ(record::Split(cut.Export().substr(4), '\x0f').size(), 16u);
    EXPECT_NE(cut.Export().find(F + "ffffffff" + F + "0\x0e" "0\x0e" "0" + F + "clp,"), std::string::npos);
    cut.clip.reset();
    EXPECT_EQ(record::Split(cut.Export().substr(4), '\x0f').size(), 13u);
}

TEST(BacklogText, LineFeedsAreWrittenAsTheWindowsLineBreak) {
    BacklogEntry e("Tomas", "first\nsecond");
    e.scr.stack = "main^1^^";
    // This trip is not an identity: the line feed comes back as two characters, a backslash and an
    // n. A raw line feed would end the record line.
    EXPECT_EQ(RoundTrip(e).text(), "first\\nsecond");
}

TEST(BacklogText, NumbersReadInAnyUsualForm) {
    struct Case {
        const char* text;
        float value;
    };
    // The three-byte sequence is read as a minus sign, hence -1.25, and a comma is taken as a
    // decimal mark.
    const Case cases[] = {{"0.5", 0.5f}, {"0,5", 0.5f}, {"\xE2\x88\x92" "1,25", -1.25f}, {"-3", -3.0f}, {"1e3", 1000.0f}};
    for (const Case& c : cases) EXPECT_EQ(record::ReadFloat(c.text, "test"), c.value) << c.text;
    EXPECT_THROW(record::ReadFloat("abc", "test"), FormatError);
    EXPECT_EQ(record::ReadInt("\xE2\x88\x92" "8", "test"), -8);

    // A record written where "," is the decimal mark.
    const std::string line = "img,ch2" + F + "x" + F + F + F + "1" + F + "0,5" + F + "\xE2\x88\x92" "2" + F + "1" + F + "0" +
                             F + "0" + F + "1" + F + "0" + F + "12,5";
    // Commas inside numbers do no harm here because the fields are split at 0x0f. The sixth to
    // tenth fields are the position, so "0,5" becomes pos[0], and the thirteenth is the rotation.
    const ImgEntry r = ImgEntry::Parse(line);
    EXPECT_EQ((*r.pos)[0], 0.5f);
    EXPECT_EQ((*r.pos)[1], -2.0f);
    EXPECT_EQ(r.rot, 12.5f);

    // Writing ignores the process locale.
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // The locale object takes ownership of the facet. The previous global locale is restored
    // before the check, so later tests in this process do not run with a decimal comma.
    const std::locale before = std::locale::global(std::locale(std::locale::classic(), new Comma));
    const std::string text = Full().Export();
    std::locale::global(before);
    EXPECT_NE(text.find("\ncxp|-0.25\n"), std::string::npos);
}

TEST(BacklogText, MalformedRecordsAreRefused) {
    const char* bad[] = {
        "<log000>\nscr|a|b\n\n</log>\n",
        "<log000>\ncam,1\n\n</log>\n",
        "<log000>\nach,nochannel,x,1,0,0\n\n</log>\n",
        "<log000>\nach,voice,1,0\n\n</log>\n",
        "<log000>\nach,voice,x,1,a,0,0\n\n</log>\n",
        "<log000>\nimg,ch1\x0f" "a\x0f" "b\n\n</log>\n",
        "<log000>\nlig,ffffffff\x0f" "1\n\n</log>\n",
        "<log000>\nadv|Sideways\n\n</log>\n",
        "<log000>\ncxp|bright\n\n</log>\n",
        "<log000>\nscr|main^1^^||0||never closed\n",
    };
    // One log parses all the bad texts and then the good one, so a refused text must not spoil the
    // next parse.
    Backlog log;
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_ANY_THROW(log.ParseLog(text));
    }
    // Text between entries, unknown prefixes and a layer of no slot are passed over.
    const auto list = log.ParseLog("junk\n<log000>\nscr|m^1^^||0||a\nimg,ch99" + F + F + F + F + "0\nzzz|1\n\n</log>\nmore junk\n");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].text(), "a");
    // Records absent from an entry leave defaults: no light and a zero camera value.
    EXPECT_FALSE(list[0].lig);
    EXPECT_EQ(list[0].camxp, 0.0f);
}

TEST(BacklogText, ListKeepsTheNewest500) {
    Backlog log;
    // Messages "0" to "500" are one too many, so "0" is dropped and "1" comes first. Parsing the
    // export with one more entry appended again meets 501 and drops "1".
    for (int i = 0; i < 501; ++i) log.AddEntrySnapshot(BacklogEntry("", std::to_string(i)));
    ASSERT_EQ(log.entries.size(), 500u);
    EXPECT_EQ(log.entries.front().text(), "1");
    std::string text = log.Export();
    text += "<log500>\nscr|m^1^^||0||extra\nlfl,0\n\n</log>\n";
    const auto parsed = log.ParseLog(text);
    ASSERT_EQ(parsed.size(), 500u);
    EXPECT_EQ(parsed.front().text(), "2");
    EXPECT_EQ(parsed.back().text(), "extra");
}

TEST(BacklogText, AudioAndLightRecords) {
    const AudioEntry a = AudioEntry::Parse("ach,voice,v/a,1,0,0");
    EXPECT_EQ(a.id, 2);
    EXPECT_EQ(a.vol, 1.0f);
    EXPECT_FALSE(a.loop);
    EXPECT_EQ(AudioEntry::Parse("ach,sfx3,se/x,0.5,-1,1").id, 15);
    // With its leading zeros gone, ff80ff must be filled from the left to 00ff80ff. Read as red,
    // green, blue it would give full red instead of none.
    const LightEntry l = ParseLight("lig,ff80ff" + F + "64" + F + "0");
    EXPECT_NEAR(l.light.r, 0.0f, 1e-6);
    EXPECT_NEAR(l.light.g, 1.0f, 1e-6);
    EXPECT_NEAR(l.light.b, 128.0f / 255.0f, 1e-6);
    EXPECT_EQ(ExportLight(l), "lig,ff80ff" + F + "64" + F + "0");
}

}  // namespace
}  // namespace bramble
