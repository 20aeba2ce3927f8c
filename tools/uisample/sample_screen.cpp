/*
 * Draws the sample screen's and the text window's pictures pixel by pixel, builds the sample
 * screen's definition, and gathers these with the files of several other screens into one list.
 * SampleFiles is the entry point: it encodes its own pictures first, then appends what the other
 * screens return. Fill and the two-argument Encoded are shared helpers that other screens' drawing
 * code calls as well. Definition refers to pictures by the names in Pictures, prefixed with
 * "sample/", so the two must change together.
 */
#include "uisample/sample_screen.h"
#include "uisample/backlog_screen.h"
#include "uisample/config_screen.h"
#include "uisample/sprite_gallery.h"
#include "uisample/saveload_screen.h"
#include "uisample/overlay_screens.h"
#include "uisample/title_screen.h"

#include <algorithm>

#include "fixtures/definition_builder.h"
#include "fixtures/media_builder.h"
#include "fixtures/picture_shapes.h"
#include "uisample/window_screen.h"

namespace bramble::uisample {

namespace {

using fixtures::Framed;

// A filled disc on a clear square (the clear corners take no pointer hits).
fixtures::Pixels Disc(int size, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    fixtures::Pixels p = fixtures::Pixels::Solid(size, size, 0, 0, 0, 0);
    // The centre lies between pixels when the size is even. For 48 it is 23.5, and pixel (0, 23)
    // gives 552.5 against a limit of 552.25, so the outermost rows and columns stay clear and the
    // disc spans 1 to 46.
    const float c = (size - 1) / 2.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if ((x - c) * (x - c) + (y - c) * (y - c) <= c * c) p.SetTop(x, y, r, g, b);
        }
    }
    return p;
}

// A digit drawn from seven bars on a clear cell, light ink for the chapter card.
fixtures::Pixels Digit(int d) {
    // Bars a (top), b (top right), c (bottom right), d (bottom), e (bottom left), f (top left), g (middle).
    static constexpr const char* kBars[10] = {"abcdef", "bc", "abged", "abgcd", "fgbc", "afgcd", "afgedc", "abc", "abcdefg", "abcdfg"};
    constexpr int w = 80, h = 120, t = 14;
    fixtures::Pixels p = fixtures::Pixels::Solid(w, h, 0, 0, 0, 0);
    // `d` indexes the table unchecked and must be 0 to 9. For 1 the bars are "bc": x 58 to 72,
    // first y 4 to 60, then y 60 to 116, which meet at half height without a gap.
    for (const char* bar = kBars[d]; *bar != '\0'; ++bar) {
        switch (*bar) {
            case 'a': Fill(p, 8, 4, w - 8, 4 + t, 240, 236, 224); break;
            case 'b': Fill(p, w - 8 - t, 4, w - 8, h / 2, 240, 236, 224); break;
            case 'c': Fill(p, w - 8 - t, h / 2, w - 8, h - 4, 240, 236, 224); break;
            case 'd': Fill(p, 8, h - 4 - t, w - 8, h - 4, 240, 236, 224); break;
            case 'e': Fill(p, 8, h / 2, 8 + t, h - 4, 240, 236, 224); break;
            case 'f': Fill(p, 8, 4, 8 + t, h / 2, 240, 236, 224); break;
            case 'g': Fill(p, 8, h / 2 - t / 2, w - 8, h / 2 + t / 2, 240, 236, 224); break;
            default: break;
        }
    }
    return p;
}

// A title plate of the chapter card: a light band with a darker rule under it.
fixtures::Pixels TitlePlate(int w, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // The height of 120 matches the digits' cells, so plate and digit can stand in one row. What
    // lies outside the band and the rule stays clear.
    fixtures::Pixels p = fixtures::Pixels::Solid(w, 120, 0, 0, 0, 0);
    Fill(p, 0, 20, w, 90, r, g, b);
    Fill(p, 0, 100, w, 110, static_cast<std::uint8_t>(r / 2), static_cast<std::uint8_t>(g / 2),
         static_cast<std::uint8_t>(b / 2));
    return p;
}

// The click glyph's sheet: eight frames stacked top to bottom, a downward triangle that bobs.
fixtures::Pixels ClickGlyph() {
    constexpr int size = 48, frames = 8;
    fixtures::Pixels p = fixtures::Pixels::Solid(size, size * frames, 0, 0, 0, 0);
    for (int f = 0; f < frames; ++f) {
        // The offsets go 0, 2, 4, 6, 8, 6, 4, 2, so the last frame leads back into the first
        // without a jump. At 8 the tip is at row 10 + 8 + 23 = 41, still inside its 48-row frame;
        // a larger bob could spill into the next one.
        const int bob = f < frames / 2 ? f * 2 : (frames - f) * 2;
        for (int y = 0; y < 24; ++y) {
            // The half width shrinks from 20 in the top row to 1 in the last, since 23 * 20 / 24
            // is 19, so the tip is two pixels wide.
            const int half = 20 - y * 20 / 24;
            for (int x = size / 2 - half; x < size / 2 + half; ++x) p.SetTop(x, f * size + 10 + bob + y, 250, 240, 200);
        }
    }
    return p;
}

std::vector<Drawn> Pictures() {
    return {
        {"panel", Framed(1200, 700, 236, 232, 220, 6)},
        {"ok", Framed(240, 80, 90, 150, 90, 4)},
        {"ok_on", Framed(240, 80, 120, 190, 120, 4)},
        {"ok_prs", Framed(240, 80, 60, 110, 60, 4)},
        {"ok_dis", Framed(240, 80, 150, 150, 150, 4)},
        {"dot", Disc(48, 200, 200, 200)},
        {"dot_mark", Disc(48, 70, 120, 200)},
        {"knob", Disc(40, 200, 120, 60)},
        {"bar", Framed(24, 24, 160, 160, 180, 2)},
        {"listarea", Framed(480, 320, 250, 250, 250, 2)},
    };
}

std::string Definition() {
    fixtures::DefinitionBuilder b;
    b.Comment("The sample game's own screen: a panel, a button, a radio group, a slider and a list.");
    // The radio group must be closed before the group around it. The three speed choices share the
    // "dot" entry, and the list bar's 320 equals the height of the list area beside it.
    b.File("panel", "sample/panel")
        .File("ok", "sample/ok", "sample/ok_on", "sample/ok_prs", "sample/ok_dis")
        .File("dot", "sample/dot", "sample/dot", "sample/dot_mark", "sample/dot", true)
        .File("knob", "sample/knob")
        .File("bar", "sample/bar")
        .File("listarea", "sample/listarea")
        .Blank()
        .Image("panel", "panel", 360, 190)
        .GroupBegin("controls")
        .Button("ok", "ok", 840, 780)
        .RadioBegin("speed")
        .Radio("slow", "dot", 460, 280, "Left")
        .Radio("normal", "dot", 560, 280, "Left")
        .Radio("fast", "dot", 660, 280, "Left")
        .RadioEnd()
        .Slider("volume", "knob", 460, 420, 560, 0, 100)
        .Image("listarea", "listarea", 1060, 280, "Right")
        .Slider("listbar", "bar", 1560, 280, 320, 0, 1, "Vertical", "Right")
        .GroupEnd();
    return b.Build("\r\n");
}

}  // namespace

// Takes the names from the drawn pictures themselves, so it can't drift from Pictures, at the cost
// of drawing them all. The text window's pictures are not included.
std::vector<std::string> PictureNames() {
    std::vector<std::string> out;
    for (const Drawn& d : Pictures()) out.push_back(d.name);
    return out;
}

namespace {

std::vector<Drawn> TextWindowPictures() {
    std::vector<Drawn> out;
    // A digit's file name is its value, "0" to "9".
    for (int d = 0; d < 10; ++d) out.push_back({std::string(kChapterFolder) + "/" + std::to_string(d), Digit(d)});
    out.push_back({std::string(kChapterFolder) + "/chapter", TitlePlate(360, 200, 170, 110)});
    for (const char* special : {"prestory", "prologue", "epilogue", "afterstory"})
        out.push_back({std::string(kChapterFolder) + "/" + special, TitlePlate(560, 170, 200, 150)});
    out.push_back({kClickGlyph, ClickGlyph()});
    out.push_back({kTipIcon, Disc(64, 230, 190, 80)});
    return out;
}

// Passes on the bare name, without the folder and ending that SampleFiles adds to the path.
std::vector<std::uint8_t> Encoded(const Drawn& d) { return fixtures::EncodeScreenPicture(d.pixels, d.name); }

}  // namespace

void Fill(fixtures::Pixels& p, int x0, int y0, int x1, int y1, std::uint8_t r, std::uint8_t g, std::uint8_t b,
          std::uint8_t a) {
    // The right and bottom edges are exclusive, so neighbouring areas can share a coordinate.
    // Clipping to the picture lets callers overshoot: x from -5 to 3 paints columns 0, 1 and 2,
    // and an empty or reversed range paints nothing.
    for (int y = std::max(y0, 0); y < std::min(y1, p.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, p.width); ++x) p.SetTop(x, y, r, g, b, a);
}

std::vector<std::uint8_t> Encoded(const fixtures::Pixels& pixels, const std::string& name) {
    return fixtures::EncodeScreenPicture(pixels, name);
}

std::vector<SampleFile> SampleFiles() {
    std::vector<SampleFile> out;
    const std::string def = Definition();
    out.push_back({std::string("def/") + kDefinition, {def.begin(), def.end()}});
    for (const Drawn& d : Pictures()) out.push_back({"ui/sample/" + d.name + ".webp", Encoded(d)});
    // The text window's pictures sit where the image loader's "ui" folder finds them by name.
    for (const Drawn& d : TextWindowPictures()) {
        // Some names may already start with "ui/"; the test stops the folder from being added
        // twice. Both "ui/a" and "a" end up as "ui/a.webp".
        const bool rooted = d.name.rfind("ui/", 0) == 0;
        out.push_back({(rooted ? "" : "ui/") + d.name + ".webp", Encoded(d)});
    }
    // Each returned list is a temporary that lives until its loop ends, so its entries can be
    // moved out, which spares a copy of the picture bytes.
    for (SampleFile& f : WindowFiles()) out.push_back(std::move(f));
    for (SampleFile& f : TitleFiles()) out.push_back(std::move(f));
    for (SampleFile& f : BacklogFiles()) out.push_back(std::move(f));
    for (SampleFile& f : ConfigFiles()) out.push_back(std::move(f));
    for (SampleFile& f : SpriteGalleryFiles()) out.push_back(std::move(f));
    for (SampleFile& f : SaveLoadFiles()) out.push_back(std::move(f));
    for (SampleFile& f : OverlayFiles()) out.push_back(std::move(f));
    return out;
}

}  // namespace bramble::uisample
