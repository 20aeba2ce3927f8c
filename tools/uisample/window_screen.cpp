/*
 * Draws the text window's pictures, lettering them with a small built-in block font, and writes
 * the window's definition and the captions of its dialogs. The two button tables and the layout
 * functions hold names and places; WindowPictures draws from the tables, and WindowDefinition
 * joins pictures and places by name. A name missing from the layout, or a character missing from
 * the font, throws std::logic_error instead of giving a faulty package. WindowFiles collects the
 * results, while LabelledPlate and WriteCentred lend the same lettering to other screens.
 */
#include "uisample/window_screen.h"

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>
#include <string_view>

#include "fixtures/definition_builder.h"
#include "fixtures/media_builder.h"

namespace bramble::uisample {

namespace {

using fixtures::Pixels;

// Carries no alpha, so whatever is filled through it is drawn with the default 255.
struct Rgb {
    std::uint8_t r, g, b;
};

// The qualified name is needed: inside this unnamed namespace a plain Fill finds only this
// overload, and the call with separate channels would not compile.
void Fill(Pixels& p, int x0, int y0, int x1, int y1, Rgb c) { uisample::Fill(p, x0, y0, x1, y1, c.r, c.g, c.b); }

// A 5 x 7 block font of the letters the buttons use.
const std::map<char, std::array<const char*, 7>>& Font() {
    // Built once, on the first call, and shared from then on. There are capitals A to Y, '<', '>'
    // and the space, but no Z, digits or small letters. A new entry needs seven rows of five
    // characters, because Write reads exactly that many.
    static const std::map<char, std::array<const char*, 7>> f = {
        {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
        {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
        {'C', {" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"}},
        {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
        {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
        {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
        {'G', {" ####", "#    ", "#    ", "#  ##", "#   #", "#   #", " ####"}},
        {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
        {'I', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"}},
        {'J', {"  ###", "    #", "    #", "    #", "    #", "#   #", " ### "}},
        {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
        {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
        {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
        {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
        {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
        {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
        {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
        {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
        {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
        {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
        {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
        {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
        {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"}},
        {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
        {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
        {'<', {"   # ", "  #  ", " #   ", "#    ", " #   ", "  #  ", "   # "}},
        {'>', {" #   ", "  #  ", "   # ", "    #", "   # ", "  #  ", " #   "}},
        {' ', {"     ", "     ", "     ", "     ", "     ", "     ", "     "}},
    };
    return f;
}

// `text` in the block font, centred in the picture, each font pixel `scale` pixels.
void Write(Pixels& p, std::string_view text, int scale, Rgb ink) {
    // A letter takes five columns and one of gap, and the gap after the last letter is taken off
    // again. "SKIP" at scale 4 is 4 * 6 * 4 - 4 = 92 wide, so on a 200 x 56 button it starts at x
    // = 54, y = 14. Text wider than the picture gets a negative start.
    const int w = static_cast<int>(text.size()) * 6 * scale - scale;
    const int x0 = (p.width - w) / 2, y0 = (p.height - 7 * scale) / 2;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto it = Font().find(text[i]);
        // Letters before the unknown one are already drawn by now, so the picture is left half
        // written.
        if (it == Font().end()) throw std::logic_error(std::string("no block letter for ") + text[i]);
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (it->second[static_cast<std::size_t>(row)][col] == '#') {
                    const int x = x0 + (static_cast<int>(i) * 6 + col) * scale, y = y0 + row * scale;
                    Fill(p, x, y, x + scale, y + scale, ink);
                }
    }
}

// A plate with a border two shades darker.
Pixels Plate(int w, int h, Rgb c, std::uint8_t alpha = 255, int border = 3) {
    Pixels p = Pixels::Solid(w, h, c.r, c.g, c.b, alpha);
    // Half of each channel: 52, 84, 128 gives a border of 26, 42, 64. The border is drawn opaque,
    // so alpha affects only the inside of the plate.
    const Rgb dark{static_cast<std::uint8_t>(c.r / 2), static_cast<std::uint8_t>(c.g / 2), static_cast<std::uint8_t>(c.b / 2)};
    Fill(p, 0, 0, w, border, dark);
    Fill(p, 0, h - border, w, h, dark);
    Fill(p, 0, 0, border, h, dark);
    Fill(p, w - border, 0, w, h, dark);
    return p;
}

// Scale 4 makes letters 20 x 28 pixels. The text goes on after the plate, so a caption that is too
// long runs over the border.
Pixels Labelled(int w, int h, Rgb c, std::string_view text, int scale = 4) {
    Pixels p = Plate(w, h, c);
    Write(p, text, scale, Rgb{250, 248, 240});
    return p;
}

constexpr Rgb kMenuBlue{52, 84, 128};
constexpr Rgb kButtonGrey{70, 78, 92};

// The name is used for the picture, its file entry, the layout part and the placed button, so it
// has to differ from the other names in the window, such as the indicators "skip" and "auto"
// beside "btn_skip" and "btn_auto".
struct Button {
    const char* name;
    const char* caption;
};

// The fold-out menu's buttons, top to bottom, and the plain buttons, left to right.
constexpr Button kMenuButtons[] = {{"btn_auto", "AUTO"}, {"btn_skip", "SKIP"}, {"backlog", "LOG"}, {"options", "CONFIG"},
                                   {"save", "SAVE"},     {"load", "LOAD"},     {"title", "TITLE"}};
constexpr Button kPlainButtons[] = {{"qsave", "QS"},   {"qload", "QL"},      {"prevtxt", "BACK"}, {"voice", "VOICE"},
                                    {"btn_hide", "HIDE"}, {"flowchart", "FLOW"}, {"btn_quit", "QUIT"}};

// Seven menu buttons with gaps of six end at 330 + 6 * 62 + 56 = 758, above the menu button at
// 790. An eighth would reach 820 and overlap that button's rows.
constexpr int kMenuX = 1690, kMenuTop = 330, kMenuW = 200, kMenuH = 56, kMenuStep = 62;
// Seven buttons with gaps of eight end at 760 + 6 * 128 + 120 = 1648, and at 1020 + 44 = 1064 they
// stay inside the window plate, which ends at 1080.
constexpr int kPlainX = 760, kPlainY = 1020, kPlainW = 120, kPlainH = 44, kPlainStep = 128;

}  // namespace

// Takes separate channels because Rgb is private to this source file. Captions from the other
// screens come through here, so they are bound to the block font's characters as well.
fixtures::Pixels LabelledPlate(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::string_view text,
                               int scale) {
    return Labelled(w, h, Rgb{r, g, b}, text, scale);
}

void WriteCentred(fixtures::Pixels& p, std::string_view text, int scale, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    Write(p, text, scale, Rgb{r, g, b});
}

// The fixed parts come first, then the plain buttons from left to right. The skip and auto
// indicators share one rectangle. WindowDefinition looks parts up by name and takes the first
// match, so a name must appear once.
std::vector<WindowPart> WindowLayout() {
    std::vector<WindowPart> out = {
        {"bg", 0, 780, 1920, 300},
        {"namebg", 190, 754, 440, 72},
        {"menu", 1796, 790, 100, 64},
        {"skip", 1700, 24, 180, 56},
        {"auto", 1700, 24, 180, 56},
    };
    int x = kPlainX;
    for (const Button& b : kPlainButtons) {
        out.push_back({b.name, x, kPlainY, kPlainW, kPlainH});
        x += kPlainStep;
    }
    return out;
}

// Kept apart from WindowLayout, so looking up a part by name there does not find the fold-out
// buttons.
std::vector<WindowPart> WindowMenuLayout() {
    std::vector<WindowPart> out;
    int y = kMenuTop;
    for (const Button& b : kMenuButtons) {
        out.push_back({b.name, kMenuX, y, kMenuW, kMenuH});
        y += kMenuStep;
    }
    return out;
}

namespace {

std::vector<Drawn> WindowPictures() {
    std::vector<Drawn> out;
    // The plate is light so that the window colour preference tints it; a lighter rule on top.
    Pixels window = Pixels::Solid(1920, 300, 214, 220, 230, 235);
    Fill(window, 0, 0, 1920, 6, Rgb{250, 250, 255});
    out.push_back({"window", std::move(window)});
    out.push_back({"namebg", Plate(440, 72, Rgb{120, 96, 70}, 240, 4)});
    Pixels menu = Plate(100, 64, kMenuBlue);
    out.push_back({"menu", menu});
    // The bars and the cross are transparent pictures of the menu plate's own 100 x 64, so all
    // three can be placed at the same point and still line up.
    Pixels bars = Pixels::Solid(100, 64, 0, 0, 0, 0);
    // Bars at y 16, 29 and 42, each 6 high, end at 48, which leaves 16 free above and below; 26 to
    // 74 is centred across as well.
    for (int i = 0; i < 3; ++i) Fill(bars, 26, 16 + i * 13, 74, 22 + i * 13, Rgb{250, 248, 240});
    out.push_back({"menu_img", std::move(bars)});
    Pixels close = Pixels::Solid(100, 64, 0, 0, 0, 0);
    Write(close, "X", 6, Rgb{250, 248, 240});
    out.push_back({"close", std::move(close)});
    for (const Button& b : kMenuButtons) {
        out.push_back({b.name, Labelled(kMenuW, kMenuH, kMenuBlue, b.caption)});
        out.push_back({std::string(b.name) + "_on", Labelled(kMenuW, kMenuH, Rgb{80, 124, 184}, b.caption)});
    }
    for (const Button& b : kPlainButtons) {
        // Scale 3 because of the narrow plate: "VOICE" is 87 wide here, but at scale 4 it would be
        // 116 of 120 and run into the 3-wide border.
        out.push_back({b.name, Labelled(kPlainW, kPlainH, kButtonGrey, b.caption, 3)});
        out.push_back({std::string(b.name) + "_on", Labelled(kPlainW, kPlainH, Rgb{104, 116, 138}, b.caption, 3)});
    }
    out.push_back({"skip", Labelled(180, 56, Rgb{170, 60, 50}, "SKIP")});
    out.push_back({"auto", Labelled(180, 56, Rgb{50, 130, 80}, "AUTO")});
    return out;
}

std::string WindowDefinition() {
    fixtures::DefinitionBuilder b;
    b.Comment("The sample's text window: the plate, the name plate, the menu with its fold-out buttons,");
    b.Comment("the plain buttons along the window's bottom edge and the skip and auto indicators.");
    // Drawn here only for the names; WindowFiles calls WindowPictures again for the pixels. Both
    // calls give the same list, so each entry below has its picture.
    const std::vector<Drawn> pictures = WindowPictures();
    for (const Drawn& d : pictures) {
        // An "_on" picture is listed with its base picture, not by itself. The size test comes
        // first because size() - 3 would wrap around for a shorter name. A base name must not end
        // in "_on", or it would be dropped here.
        if (d.name.size() > 3 && d.name.compare(d.name.size() - 3, 3, "_on") == 0) continue;
        const std::string file = "adv/" + d.name;
        const bool states =
            std::any_of(pictures.begin(), pictures.end(), [&](const Drawn& o) { return o.name == d.name + "_on"; });
        if (states) {
            // "save" becomes "adv/save", "adv/save_on", "adv/save", with the plain face standing
            // in for the pressed one; "window" has no "_on" picture and takes the single-file
            // form.
            b.File(d.name, file, file + "_on", file);
        } else {
            b.File(d.name, file);
        }
    }
    b.Blank();
    // Returns a copy, since WindowLayout builds a new vector on each call and it is gone once the
    // lambda returns.
    const auto at = [](const char* name) {
        for (const WindowPart& p : WindowLayout())
            if (std::string_view(p.name) == name) return p;
        throw std::logic_error(std::string("no part ") + name);
    };
    const WindowPart bg = at("bg");
    b.GroupBegin("window").Image("bg", "window", static_cast<float>(bg.x), static_cast<float>(bg.y)).GroupEnd();
    const WindowPart name = at("namebg");
    b.Image("namebg", "namebg", static_cast<float>(name.x), static_cast<float>(name.y));
    const WindowPart menu = at("menu");
    // The plate, the bars and the cross all take the menu part's place, with the two overlays
    // added after the plate.
    b.GroupBegin("menu_btn")
        .Button("menu", "menu", static_cast<float>(menu.x), static_cast<float>(menu.y), "RightAvoidCutouts")
        .Image("menu_img", "menu_img", static_cast<float>(menu.x), static_cast<float>(menu.y), "Right")
        .Image("close", "close", static_cast<float>(menu.x), static_cast<float>(menu.y), "Right")
        .GroupEnd();
    for (const WindowPart& p : WindowMenuLayout())
        b.Button(p.name, p.name, static_cast<float>(p.x), static_cast<float>(p.y), "Right");
    // Places come from the layout, not from the constants, so a button moved in WindowLayout moves
    // here too.
    for (const Button& pb : kPlainButtons) {
        const WindowPart p = at(pb.name);
        b.Button(p.name, p.name, static_cast<float>(p.x), static_cast<float>(p.y));
    }
    for (const char* indicator : {"skip", "auto"}) {
        const WindowPart p = at(indicator);
        b.Image(indicator, indicator, static_cast<float>(p.x), static_cast<float>(p.y), "Right");
    }
    return b.Build("\r\n");
}

// The texts after each key are positional: English, Japanese, simplified Chinese, traditional
// Chinese. They are not drawn in the block font, so its limits do not apply.
std::string ButtonStrings() {
    fixtures::StringsBuilder s;
    s.Caption("dialog_title", "Return to the title screen?", "タイトルに戻りますか？", "返回标题画面吗？", "返回標題畫面嗎？");
    s.Caption("dialog_load", "Load this save?", "ロードしますか？", "要读取吗？", "要讀取嗎？");
    s.Caption("dialog_overwrite", "Overwrite this save?", "上書きしますか？", "要覆盖吗？", "要覆蓋嗎？");
    s.Caption("dialog_save", "Save here?", "セーブしますか？", "要保存吗？", "要儲存嗎？");
    s.Caption("dialog_delete", "Delete this save?", "削除しますか？", "要删除吗？", "要刪除嗎？");
    s.Caption("dialog_qsave", "Quick save?", "クイックセーブしますか？", "要快速保存吗？", "要快速儲存嗎？");
    s.Caption("dialog_jump", "Jump to this scene?", "このシーンにジャンプしますか？", "要跳转到这个场景吗？", "要跳轉到這個場景嗎？");
    return s.Build();
}

}  // namespace

std::vector<SampleFile> WindowFiles() {
    std::vector<SampleFile> out;
    // Kept in a named string because begin() and end() must come from the same object; two calls
    // to WindowDefinition would give iterators into different strings.
    const std::string def = WindowDefinition();
    out.push_back({"def/window.csv", {def.begin(), def.end()}});
    const std::string strings = ButtonStrings();
    out.push_back({"def/button_strings.json", {strings.begin(), strings.end()}});
    // "ui/adv/" here has to agree with the "adv/" that WindowDefinition puts before the same
    // names.
    for (const Drawn& d : WindowPictures()) out.push_back({"ui/adv/" + d.name + ".webp", Encoded(d.pixels, d.name)});
    return out;
}

}  // namespace bramble::uisample
