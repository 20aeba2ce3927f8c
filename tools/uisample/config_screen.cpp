/*
 * Draws the configuration page's pictures, writes the definition that lays out its controls, and
 * adds the help texts. The row tables drive all three steps: one id yields the caption picture,
 * the file entry, the control's name and the help key, so a new table row gets its pictures and
 * its place without further code. The layout runs on a single y that each row moves down, which
 * makes the order of calls the order on the page. The colour ring and triangle are computed pixel
 * by pixel from formulas.
 */
#include "uisample/config_screen.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "fixtures/definition_builder.h"
#include "uisample/window_screen.h"

namespace bramble::uisample {

namespace {

using fixtures::Pixels;

// The left column's captions, the controls' column and the resets' column (content units).
constexpr int kCaptionX = 200, kControlX = 600, kResetX = 1300, kRowStep = 70;
// Captions end at 200 + 360 = 560, before the controls at 600; a rail ends at 600 + 640 = 1240,
// before the resets at 1300. Changing one width means checking the next column.
constexpr int kCaptionW = 360, kCaptionH = 50, kSliderLength = 640, kHandleW = 40, kHandleH = 50;
// The step leaves 20 units between choices. Four of them start at 600, 780, 960 and 1140, and the
// last ends at 1300.
constexpr int kChoiceW = 160, kChoiceH = 50, kChoiceStep = 180;

// The id is also the stem of derived names: "cap_", "caption_", "rail_" and "help_" go before it
// and "_reset" after it.
struct SliderRow {
    const char* id;
    const char* caption;
};
constexpr SliderRow kTextSliders[] = {{"textspeed", "TEXT SPEED"}, {"autospeed_line", "AUTO LINE"}, {"autospeed_char", "AUTO CHAR"}};
constexpr SliderRow kSoundSliders[] = {{"master", "MASTER"}, {"voice", "VOICE"},       {"music", "MUSIC"},
                                       {"bgv", "BGV"},       {"sfx", "SFX"},           {"video", "VIDEO"},
                                       {"system", "SYSTEM"}, {"sysvoice", "SYS VOICE"}, {"music_voice", "MUSIC W VOICE"}};

// The name serves both as the radio button's name in the definition and, after "r_", as its
// picture's name, so it must be unique across all rows and not just within its group.
struct Choice {
    const char* name;
    const char* caption;
};
struct ChoiceRow {
    const char* group;  // the radio group (a preference id, or a name of the page)
    const char* caption;
    std::vector<Choice> choices;
};

// The rows of the third section, in page order. They are built on the first call and shared
// afterwards, so callers that need to add to them take a copy.
const std::vector<ChoiceRow>& OtherRows() {
    static const std::vector<ChoiceRow> rows = {
        {"lang", "LANGUAGE", {{"en", "EN"}, {"jp", "JP"}, {"cn", "CN"}, {"tc", "TC"}}},
        {"SkipAll", "SKIP", {{"SkipAll_0", "ALL"}, {"SkipAll_1", "READ"}}},
        {"sceneview", "VIEW", {{"scene_fit", "FIT"}, {"scene_crop", "CROP"}}},
        {"prompt_overwrite", "OVERWRITE", {{"overwrite_ask", "ASK"}, {"overwrite_dontask", "NEVER"}}},
        {"prompt_load", "LOAD", {{"load_ask", "ASK"}, {"load_dontask", "NEVER"}}},
        {"prompt_title", "TITLE", {{"title_ask", "ASK"}, {"title_dontask", "NEVER"}}},
        {"colortarget", "COLOUR", {{"normalwindow", "WINDOW"}, {"alternativewindow", "ALT"}, {"unreadtext", "UNREAD"}, {"readtext", "READ"}}},
    };
    return rows;
}

// Kept apart from the other rows because it is laid out at the end of the sound section, although
// its pictures are made in the same loop as theirs.
const ChoiceRow& MuffleRow() {
    static const ChoiceRow row{"nomufflemusic", "UNDER VOICE", {{"dontmufflemusic", "KEEP"}, {"mufflemusic", "LOWER"}}};
    return row;
}

// A plate with its caption in the block font at scale 3.
Pixels Caption(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, const std::string& text) {
    return LabelledPlate(w, h, r, g, b, text, 3);
}

// A white band fading out downward (top) or upward (bottom).
Pixels Border(bool top) {
    // Alpha runs over 24 rows from 255 to 0, hence the division by 23. For the top band, row 0
    // gives 255, row 12 gives 11 * 255 / 23 = 121 and row 23 gives 0; the bottom band is its
    // mirror image.
    Pixels p = Pixels::Solid(1920, 24, 255, 255, 255, 0);
    for (int y = 0; y < 24; ++y) {
        const int k = top ? 23 - y : y;
        Fill(p, 0, y, 1920, y + 1, 255, 255, 255, static_cast<std::uint8_t>(k * 255 / 23));
    }
    return p;
}

// A ring marker: white with a dark edge, transparent inside.
Pixels Marker() {
    Pixels p = Pixels::Solid(28, 28, 0, 0, 0, 0);
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 28; ++x) {
            // The centre of pixels 0 to 27 is 13.5, which keeps the ring symmetrical. Distances
            // from 7 to 10.5 become white, and those from there to 13.5 dark.
            const float d = std::hypot(static_cast<float>(x) - 13.5f, static_cast<float>(y) - 13.5f);
            if (d <= 13.5f && d >= 10.5f) p.SetTop(x, y, 30, 30, 30, 255);
            else if (d < 10.5f && d >= 7.0f) p.SetTop(x, y, 255, 255, 255, 255);
        }
    return p;
}

// Clamping comes before the cast, so a value slightly outside 0 to 1 cannot wrap to the other end
// of the byte. 0.5 gives 127.5, which rounds to 128.
std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

// Works from each pixel's distance and angle to the centre: the distance decides whether it lies
// on the band between radius 150 and 200, and the angle alone decides its colour.
Pixels HueRing() {
    Pixels p = Pixels::Solid(400, 400, 0, 0, 0, 0);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x) {
            // Half a pixel is added to measure from pixel centres, and dy is turned round so that
            // angles grow counter-clockwise with y up.
            const float dx = static_cast<float>(x) + 0.5f - 200.0f, dy = 200.0f - (static_cast<float>(y) + 0.5f);
            const float d = std::hypot(dx, dy);
            if (d < 150.0f || d > 200.0f) continue;
            // The hue of the angle, as the page reads it: ((H / pi + 2) mod 2) / 2 of the circle.
            const float h = std::atan2(dy, dx) / std::numbers::pi_v<float>;
            // atan2 gives h from -1 to 1, and adding 2 before fmod keeps the result from being
            // negative. Straight down is h = -0.5, which becomes 1.5 and then turn = 4.5 on a
            // scale of 0 to 6; the next lines make that red 0.5, green 0 and blue 1. Straight
            // right gives turn 0, pure red.
            const float turn = std::fmod(h + 2.0f, 2.0f) * 0.5f * 6.0f;
            const float r = std::clamp(std::fabs(turn - 3.0f) - 1.0f, 0.0f, 1.0f);
            const float g = std::clamp(2.0f - std::fabs(turn - 2.0f), 0.0f, 1.0f);
            const float b = std::clamp(2.0f - std::fabs(turn - 4.0f), 0.0f, 1.0f);
            // Opacity rises over one pixel at both rims, which smooths them: at distance 150.5 it
            // is 0.5, and from 151 to 199 it is full.
            const float edge = std::clamp(std::min(d - 150.0f, 200.0f - d), 0.0f, 1.0f);
            p.SetTop(x, y, Byte(r), Byte(g), Byte(b), Byte(edge));
        }
    return p;
}

// The pixels hold coordinates and not finished colours: red carries the chroma and green the share
// of white, while blue stays 0. The hue has no part in this picture.
Pixels ShadeTriangle() {
    Pixels p = Pixels::Solid(225, 193, 0, 0, 0, 0);
    for (int y = 0; y < 193; ++y)
        for (int x = 0; x < 225; ++x) {
            const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
            // Chroma grows toward the apex at the bottom middle; lightness runs left to right.
            const float c = fy / 193.0f;
            const float l = fx / 225.0f;
            const float white = l - c / 2.0f;
            // White must lie between 0 and 1 - c, which narrows each row toward the middle. At
            // half height c = 0.5, so l may run from 0.25 to 0.75, about x 56 to 169. The slack of
            // 0.002 is under half a pixel and keeps edge pixels from being lost to float rounding;
            // Byte clamps what it lets through.
            if (white < -0.002f || white > 1.0f - c + 0.002f) continue;
            p.SetTop(x, y, Byte(c), Byte(white), 0, 255);
        }
    return p;
}

std::vector<SampleFile> ConfigFiles() {
    // Pictures come first, under names that the File entries below repeat; they are encoded only
    // at the end.
    std::vector<Drawn> pictures;
    pictures.push_back({"config/handle", Caption(kHandleW, kHandleH, 200, 196, 180, "")});
    pictures.push_back({"config/handle_on", Caption(kHandleW, kHandleH, 250, 232, 170, "")});
    pictures.push_back({"config/rail", Pixels::Solid(kSliderLength, 10, 120, 130, 150, 255)});
    pictures.push_back({"config/reset", Caption(120, kCaptionH, 90, 70, 70, "RESET")});
    pictures.push_back({"config/reset_on", Caption(120, kCaptionH, 140, 100, 90, "RESET")});
    pictures.push_back({"config/border", Border(true)});
    pictures.push_back({"config/border_bottom", Border(false)});
    pictures.push_back({"config/ring", HueRing()});
    pictures.push_back({"config/triangle", ShadeTriangle()});
    pictures.push_back({"config/marker", Marker()});
    pictures.push_back({"config/title", Caption(360, 72, 40, 60, 90, "CONFIG")});
    for (const char* section : {"TEXT", "SOUND", "OTHER"}) {
        std::string lower(section);
        // The lower-case names must match the list text, sound, other used for the File entries.
        // The parameter is unsigned char because tolower is undefined for negative values other
        // than EOF.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        pictures.push_back({"config/heading_" + lower, Caption(1520, 56, 34, 70, 86, section)});
        pictures.push_back({"config/jump_" + lower, Caption(220, 64, 52, 84, 128, section)});
        pictures.push_back({"config/jump_" + lower + "_on", Caption(220, 64, 80, 124, 184, section)});
    }
    for (const SliderRow& r : kTextSliders) pictures.push_back({std::string("config/cap_") + r.id, Caption(kCaptionW, kCaptionH, 44, 52, 66, r.caption)});
    for (const SliderRow& r : kSoundSliders) pictures.push_back({std::string("config/cap_") + r.id, Caption(kCaptionW, kCaptionH, 44, 52, 66, r.caption)});
    pictures.push_back({"config/cap_textboxopacity", Caption(kCaptionW, kCaptionH, 44, 52, 66, "OPACITY")});
    // A copy, so that the muffle row can be appended without changing the shared table. This list
    // serves pictures and File entries only; the layout takes the two sources separately.
    std::vector<ChoiceRow> rows = OtherRows();
    rows.push_back(MuffleRow());
    for (const ChoiceRow& row : rows) {
        pictures.push_back({std::string("config/cap_") + row.group, Caption(kCaptionW, kCaptionH, 44, 52, 66, row.caption)});
        for (const Choice& c : row.choices) {
            pictures.push_back({std::string("config/r_") + c.name, Caption(kChoiceW, kChoiceH, 60, 66, 80, c.caption)});
            pictures.push_back({std::string("config/r_") + c.name + "_prs", Caption(kChoiceW, kChoiceH, 196, 150, 60, c.caption)});
        }
    }

    fixtures::DefinitionBuilder d;
    d.Comment("The sample's configuration page: the options scroll in three sections (text, sound, other);");
    d.Comment("the group \"static\" stays in place (title, section buttons, borders). Content units: y down");
    d.Comment("from the top of the options area.");
    d.File("handle", "config/handle", "config/handle_on", "config/handle_on");
    d.File("rail", "config/rail");
    d.File("reset", "config/reset", "config/reset_on", "config/reset_on");
    d.File("border_top", "config/border");
    d.File("border_bottom", "config/border_bottom");
    d.File("ring", "config/ring", true);
    d.File("triangle", "config/triangle", true);
    d.File("colormarker", "config/marker");
    d.File("title", "config/title");
    for (const char* s : {"text", "sound", "other"}) {
        d.File(std::string("heading_") + s, std::string("config/heading_") + s);
        d.File(std::string("jump_") + s, std::string("config/jump_") + s, std::string("config/jump_") + s + "_on",
               std::string("config/jump_") + s + "_on");
    }
    // The two tables differ in length and so in type, and copying them into vectors lets one loop
    // go over both.
    for (const auto& rowsOf : {std::vector<SliderRow>(std::begin(kTextSliders), std::end(kTextSliders)),
                               std::vector<SliderRow>(std::begin(kSoundSliders), std::end(kSoundSliders))})
        for (const SliderRow& r : rowsOf) d.File(std::string("cap_") + r.id, std::string("config/cap_") + r.id);
    d.File("cap_textboxopacity", "config/cap_textboxopacity");
    for (const ChoiceRow& row : rows) {
        d.File(std::string("cap_") + row.group, std::string("config/cap_") + row.group);
        for (const Choice& c : row.choices) {
            const std::string f = std::string("config/r_") + c.name;
            d.File(std::string("r_") + c.name, f, f, f + "_prs");
        }
    }
    d.Blank();
    d.GroupBegin("static");
    // Negative y places the title and section buttons above the top of the options area.
    d.Image("title", "title", 200, -132, "Left");
    d.Button("text", "jump_text", 1000, -136);
    d.Button("sound", "jump_sound", 1240, -136);
    d.Button("other", "jump_other", 1480, -136);
    d.Image("border_top", "border_top", 0, 0, "Stretch");
    d.Image("border_bottom", "border_bottom", 0, 756, "Stretch");
    d.GroupEnd();

    // The top of the next row. Both lambdas capture it by reference and advance it, so moving a
    // call moves its row and shifts everything after it.
    int y = 20;
    const auto slider = [&](const char* id) {
        const std::string rail = std::string("rail_") + id;
        // The rail is 10 high and sits 20 down, which centres it on the 50-high handle. One rail
        // is named the other way round, "music_voice_rail"; the id is compared as a std::string
        // because comparing two char pointers would compare addresses.
        d.Image(id == std::string("music_voice") ? "music_voice_rail" : rail, "rail", kControlX, static_cast<float>(y + 20));
        d.Image(std::string("caption_") + id, std::string("cap_") + id, kCaptionX, static_cast<float>(y));
        d.Slider(id, "handle", kControlX, static_cast<float>(y), kSliderLength, 0, 100);
        d.Button(std::string(id) + "_reset", "reset", kResetX, static_cast<float>(y));
        // A width of 1220 from x = 200 reaches 1420, the right edge of the 120-wide reset button,
        // so the whole row shows its help.
        d.HelpRect(std::string("help_") + id, kCaptionX, static_cast<float>(y), 1220, kCaptionH);
        y += kRowStep;
    };
    const auto choices = [&](const ChoiceRow& row) {
        d.Image(std::string("caption_") + row.group, std::string("cap_") + row.group, kCaptionX, static_cast<float>(y));
        d.RadioBegin(row.group);
        int x = kControlX;
        for (const Choice& c : row.choices) {
            d.Radio(c.name, std::string("r_") + c.name, static_cast<float>(x), static_cast<float>(y));
            x += kChoiceStep;
        }
        d.RadioEnd();
        // Here the help rectangle covers just the caption, from 200 to 560, and stops before the
        // choices.
        d.HelpRect(std::string("help_") + row.group, kCaptionX, static_cast<float>(y), 360, kCaptionH);
        y += kRowStep;
    };
    // The heading stands at y = 20 and is 56 high, so the 80 added next leaves a gap of 24. Three
    // sliders from 100 bring y to 310, and the sound heading follows at 330.
    d.Image("heading_text", "heading_text", kCaptionX, static_cast<float>(y));
    y += 80;
    for (const SliderRow& r : kTextSliders) slider(r.id);
    y += 20;
    d.Image("heading_sound", "heading_sound", kCaptionX, static_cast<float>(y));
    y += 80;
    for (const SliderRow& r : kSoundSliders) slider(r.id);
    // After nine sliders from 410 this row lands at 1040, and the last section's heading at 1130.
    choices(MuffleRow());
    y += 20;
    d.Image("heading_other", "heading_other", kCaptionX, static_cast<float>(y));
    y += 80;
    for (const ChoiceRow& row : OtherRows()) choices(row);
    // The colour picker: the ring with the triangle beside it, the opacity and the colour reset.
    d.Image("ColorRing", "ring", kControlX, static_cast<float>(y));
    // The ring ends at x = 1000 and the triangle spans 1060 to 1285, just short of the reset
    // column. The 100 down roughly centres its 193 rows on the 400-high ring.
    d.Image("ColorTriangle", "triangle", kControlX + 460, static_cast<float>(y + 100));
    d.Button("colorreset", "reset", kResetX, static_cast<float>(y));
    // The ring's height of 400 plus a gap of 20.
    y += 420;
    // Written out with the same offsets as the slider lambda, but without a help rectangle.
    d.Image("rail_textboxopacity", "rail", kControlX, static_cast<float>(y + 20));
    d.Image("caption_textboxopacity", "cap_textboxopacity", kCaptionX, static_cast<float>(y));
    d.Slider("textboxopacity", "handle", kControlX, static_cast<float>(y), kSliderLength, 0, 100);
    d.Button("textboxopacity_reset", "reset", kResetX, static_cast<float>(y));
    const std::string def = d.Build("\r\n");

    // The help line's texts per help rectangle, in the four languages (the Japanese and Chinese
    // lines are the sample's own short texts).
    std::string help;
    const auto entry = [&](const std::string& key, const std::string& en, const std::string& jp) {
        // Each block is a "#" key line followed by exactly four text lines; the English text fills
        // the first, third and fourth. A text with a newline in it would shift the lines after it.
        help += "#" + key + "\n" + en + "\n" + jp + "\n" + en + "\n" + en + "\n";
    };
    // The keys must equal the names given to HelpRect above.
    entry("help_textspeed", "How fast the text appears.", "文字の表示速度");
    entry("help_autospeed_line", "The auto mode's wait after each line.", "オートモードの行の待ち時間");
    entry("help_autospeed_char", "The auto mode's wait per character.", "オートモードの文字ごとの待ち時間");
    // The English sentence is built from the caption, as in "The volume of MASTER.", while the
    // Japanese text is the same for all of these sliders.
    for (const SliderRow& r : kSoundSliders) entry(std::string("help_") + r.id, std::string("The volume of ") + r.caption + ".", "音量");
    entry("help_nomufflemusic", "Whether the music is lowered while a voice plays.", "ボイス中に音楽を下げる");
    entry("help_lang", "The language of the story and the screens.", "言語");
    entry("help_colortarget", "Pick a colour on the ring and the triangle.", "色を選ぶ");

    std::vector<SampleFile> out;
    out.push_back({"def/config.csv", {def.begin(), def.end()}});
    out.push_back({"def/help.txt", {help.begin(), help.end()}});
    // The prefix and suffix are added here, so "config/rail" becomes "ui/config/rail.webp".
    for (const Drawn& p : pictures) out.push_back({"ui/" + p.name + ".webp", Encoded(p.pixels, p.name)});
    return out;
}

}  // namespace bramble::uisample
