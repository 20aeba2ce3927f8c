/*
 * Draws the title's backgrounds, menu buttons and background choosers, and writes the definition
 * that places the buttons and choosers. TitleButtons is the one table of buttons: TitleFiles walks
 * it three times, for the pictures, the file entries and the placed buttons, so a new row there
 * reaches all of them. The skies are stored under "sys/" and get no entry in the definition.
 * Pictures gather in one list and are encoded at the end, after the definition text is built.
 */
#include "uisample/title_screen.h"

#include <cmath>
#include <string>

#include "fixtures/definition_builder.h"
#include "fixtures/media_builder.h"
#include "uisample/window_screen.h"

namespace bramble::uisample {

namespace {

using fixtures::Pixels;

// A sky from `top` to `bottom` over a dark field with a glasshouse's outline, in the colours of
// one of the three backgrounds.
Pixels Background(std::uint8_t tr, std::uint8_t tg, std::uint8_t tb, std::uint8_t br, std::uint8_t bg, std::uint8_t bb) {
    Pixels p = Pixels::Solid(1920, 1080, 0, 0, 0, 255);
    for (int y = 0; y < 1080; ++y) {
        // Dividing by 1079, not 1080, makes t exactly 1 in the last row. The field drawn below
        // covers the rows from 860 down, so the visible sky stops near t = 0.8: a red going from
        // 120 to 240 reaches 216 at y = 859.
        const float t = static_cast<float>(y) / 1079.0f;
        const auto mix = [t](std::uint8_t a, std::uint8_t b) {
            return static_cast<std::uint8_t>(std::lround(a + (b - a) * t));
        };
        Fill(p, 0, y, 1920, y + 1, mix(tr, br), mix(tg, bg), mix(tb, bb));
    }
    Fill(p, 0, 860, 1920, 1080, 34, 52, 38);
    // The glasshouse: a frame of panes on the field.
    const int x0 = 1060, x1 = 1700, y0 = 560, y1 = 860;
    Fill(p, x0, y0, x1, y1, 200, 225, 215, 255);
    // The <= draws the closing bar too: 640 / 80 gives eight panes and nine bars, 300 / 75 four
    // panes and five bars.
    for (int x = x0; x <= x1; x += 80) Fill(p, x - 4, y0, x + 4, y1, 60, 70, 64);
    for (int y = y0; y <= y1; y += 75) Fill(p, x0, y - 4, x1, y + 4, 60, 70, 64);
    // A solid roof of narrowing rows. Each row up loses i * 80 / 30 at both ends; multiplying
    // first matters, since 80 / 30 alone is 2. At i = 119 that is 317, which leaves six pixels,
    // and i = 120 would leave none.
    for (int i = 0; i < 120; ++i) Fill(p, x0 + i * 80 / 30, y0 - i, x1 - i * 80 / 30, y0 - i + 2, 60, 70, 64);
    return p;
}

constexpr std::uint8_t kBlue[3] = {52, 84, 128};

}  // namespace

// Each name serves as picture name, file entry and button name, and a caption with a character
// outside the block font makes the drawing throw. The column steps by 102, so its 80-high buttons
// stand 22 apart.
std::vector<TitleButton> TitleButtons() {
    // The column's places are set by the title when it shows; "prestory" gives the first.
    return {
        {"prestory", "PRESTORY", 98, 180},    {"start", "START", 98, 282},         {"afterstory", "AFTER STORY", 98, 384},
        {"continue", "CONTINUE", 98, 486},    {"load", "LOAD", 98, 588},           {"option", "CONFIG", 98, 690},
        {"extra", "EXTRA", 98, 792},          {"episode", "EPISODE", 98, 894},     {"flowchart", "FLOWCHART", 1500, 880},
        {"exit", "EXIT", 1500, 980},
    };
}

std::vector<SampleFile> TitleFiles() {
    std::vector<Drawn> pictures;
    pictures.push_back({"sys/title_bg", Background(120, 170, 220, 240, 200, 160)});
    pictures.push_back({"sys/title_bg_selka", Background(230, 150, 110, 250, 220, 150)});
    pictures.push_back({"sys/title_bg_orimi", Background(30, 40, 90, 110, 80, 150)});
    // The backdrop: a dark veil under the column.
    Pixels backdrop = Pixels::Solid(1920, 1080, 0, 0, 0, 0);
    Fill(backdrop, 60, 140, 520, 1020, 10, 16, 28, 150);
    pictures.push_back({"title/background", std::move(backdrop)});
    for (const TitleButton& b : TitleButtons()) {
        pictures.push_back({std::string("title/") + b.name,
                            LabelledPlate(kTitleButtonW, kTitleButtonH, kBlue[0], kBlue[1], kBlue[2], b.caption)});
        pictures.push_back({std::string("title/") + b.name + "_on",
                            LabelledPlate(kTitleButtonW, kTitleButtonH, 80, 124, 184, b.caption)});
    }
    // The background choosers: a swatch of each background, and a ring when chosen.
    const std::uint8_t swatch[3][3] = {{120, 170, 220}, {230, 150, 110}, {30, 40, 90}};
    // The swatches repeat the top colours of the three backgrounds in the same order, so a changed
    // sky needs its swatch changed too.
    for (int i = 0; i < 3; ++i) {
        Pixels base = Pixels::Solid(64, 64, swatch[i][0], swatch[i][1], swatch[i][2], 255);
        Fill(base, 0, 0, 64, 4, 20, 20, 20);
        Fill(base, 0, 60, 64, 64, 20, 20, 20);
        Fill(base, 0, 0, 4, 64, 20, 20, 20);
        Fill(base, 60, 0, 64, 64, 20, 20, 20);
        // Copied before base is moved into the list below; the 8-wide ring then hides the 4-wide
        // dark edge.
        Pixels chosen = base;
        Fill(chosen, 0, 0, 64, 8, 250, 248, 240);
        Fill(chosen, 0, 56, 64, 64, 250, 248, 240);
        Fill(chosen, 0, 0, 8, 64, 250, 248, 240);
        Fill(chosen, 56, 0, 64, 64, 250, 248, 240);
        pictures.push_back({"title/bgsel" + std::to_string(i + 1), std::move(base)});
        pictures.push_back({"title/bgsel" + std::to_string(i + 1) + "_prs", std::move(chosen)});
    }

    fixtures::DefinitionBuilder d;
    d.Comment("The sample's title: the backdrop of the column, the menu buttons (the title places the");
    d.Comment("column when it shows) and the background choosers.");
    d.File("background", "title/background");
    for (const TitleButton& b : TitleButtons()) {
        const std::string file = std::string("title/") + b.name;
        d.File(b.name, file, file + "_on", file);
    }
    for (int i = 1; i <= 3; ++i) {
        d.File("bgsel" + std::to_string(i), "title/bgsel" + std::to_string(i));
        d.File("bgsel" + std::to_string(i) + "_prs", "title/bgsel" + std::to_string(i) + "_prs");
    }
    d.Blank();
    d.Image("background", "background", 0, 0);
    for (const TitleButton& b : TitleButtons()) {
        // 960 is the middle of the 1920-wide screen: the column at 98 gets "Left", the two buttons
        // at 1500 get "Right".
        const bool right = b.x > 960;
        d.Button(b.name, b.name, static_cast<float>(b.x), static_cast<float>(b.y),
                 std::optional<std::string>(right ? "Right" : "Left"));
    }
    d.RadioBegin("background_select");
    for (int i = 1; i <= 3; ++i)
        d.Radio("bg" + std::to_string(i), "bgsel" + std::to_string(i), static_cast<float>(1560 + (i - 1) * 90), 40.0f,
                "Right");
    d.RadioEnd();
    const std::string def = d.Build("\r\n");

    std::vector<SampleFile> out;
    out.push_back({"def/title.csv", {def.begin(), def.end()}});
    for (const Drawn& p : pictures) out.push_back({"ui/" + p.name + ".webp", Encoded(p.pixels, p.name)});
    return out;
}

}  // namespace bramble::uisample
