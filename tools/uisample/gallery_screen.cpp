/*
 * Draws one set of gallery pictures and builds two definitions that share it, one for the CG
 * gallery and one for the replay gallery. GalleryFiles draws the set once, then calls Define for
 * each screen with its number of tabs and the name of its own button. GalleryTabs and kSwitches
 * supply the names for both the drawing and the definitions, which keeps file paths and entries in
 * step.
 */
#include "uisample/gallery_screen.h"

#include <cmath>
#include <string>
#include <utility>

#include "fixtures/definition_builder.h"
#include "fixtures/media_builder.h"
#include "fixtures/picture_shapes.h"
#include "uisample/window_screen.h"

namespace bramble::uisample {

namespace {

using fixtures::Pixels;

// The backdrop: a deep green field darkening downwards, a band for the tabs along the top.
Pixels Backdrop() {
    Pixels p = Pixels::Solid(1920, 1080, 0, 0, 0, 255);
    for (int y = 0; y < 1080; ++y) {
        // Dividing by 1079, the last row, makes t run from exactly 0 to exactly 1. Red goes from
        // 36 in the top row to 14 in the bottom one, with 25 at row 540.
        const float t = static_cast<float>(y) / 1079.0f;
        const auto mix = [t](int a, int b) { return static_cast<std::uint8_t>(std::lround(a + (b - a) * t)); };
        Fill(p, 0, y, 1920, y + 1, mix(36, 14), mix(62, 24), mix(52, 22));
    }
    // The band and its rule come after the gradient, which would otherwise paint over them. The
    // tabs, from y 40 to 110, fit inside the band.
    Fill(p, 0, 0, 1920, 150, 18, 30, 26, 255);
    Fill(p, 0, 150, 1920, 154, 200, 190, 150, 255);
    return p;
}

// The slot's frame: a light border round a clear middle (the thumbnail shows through).
Pixels SlotFrame() {
    // A border of 10 leaves a clear middle of 320 x 180, the size of the thumbnail; change one and
    // the other must follow.
    Pixels p = Pixels::Solid(340, 200, 0, 0, 0, 0);
    Fill(p, 0, 0, 340, 10, 230, 220, 200);
    Fill(p, 0, 190, 340, 200, 230, 220, 200);
    Fill(p, 0, 0, 10, 200, 230, 220, 200);
    Fill(p, 330, 0, 340, 200, 230, 220, 200);
    return p;
}

// The SD item's thumbnail: the rig's head and body in flat shapes on a pale ground.
Pixels SdThumbnail() {
    Pixels p = Pixels::Solid(320, 180, 226, 236, 222, 255);
    // The body goes first because the head reaches down to row 98 and overlaps the body's top at
    // row 96. The eyes come last, on top of the head.
    Fill(p, 130, 96, 190, 170, 70, 120, 160);
    for (int y = 20; y < 100; ++y) {
        for (int x = 120; x < 200; ++x) {
            // Comparing squares avoids a root. The disc spans 122 to 198 across and 22 to 98 down,
            // so the loop bounds don't cut it.
            const float dx = static_cast<float>(x - 160), dy = static_cast<float>(y - 60);
            if (dx * dx + dy * dy <= 38.0f * 38.0f) Fill(p, x, y, x + 1, y + 1, 238, 206, 178);
        }
    }
    Fill(p, 146, 52, 152, 60, 40, 30, 30);
    Fill(p, 168, 52, 174, 60, 40, 30, 30);
    return p;
}

// The buttons to the galleries, along the bottom: element name, caption.
constexpr std::pair<const char*, const char*> kSwitches[] = {
    {"gallery_cg", "CG"}, {"gallery_replay", "REPLAY"}, {"gallery_music", "SONGS"}, {"gallery_sprite", "SPRITES"}};

// `tabs` takes the first entries of GalleryTabs and must not exceed its four, as the index isn't
// checked. `self` must equal a name in kSwitches, or no button is shown as the current gallery.
void Define(fixtures::DefinitionBuilder& d, std::size_t tabs, const char* self) {
    d.File("background", "cgallery/background");
    d.File("slotframe", "cgallery/slotframe");
    d.File("back", "cgallery/back", "cgallery/back_on", "cgallery/back");
    for (const auto& [name, caption] : kSwitches) {
        const std::string file = std::string("cgallery/") + name;
        // The gallery shown has its button lit and pressing it does nothing.
        d.File(name, std::string(name) == self ? file + "_on" : file, file + "_on", file + "_on");
    }
    const auto all = GalleryTabs();
    for (std::size_t i = 0; i < tabs; ++i) {
        const std::string file = std::string("cgallery/tab_") + all[i].name;
        d.File(all[i].name, file, file + "_on", file + "_on", file);
    }
    d.Blank();
    d.Image("background", "background", 0, 0);
    d.Button("back", "back", 1500, 980, "Right");
    int x = 120;
    for (const auto& [name, caption] : kSwitches) {
        // Wrapping the name in a string compares the text; two bare char pointers would compare
        // addresses.
        if (std::string(name) != self) d.Button(name, name, static_cast<float>(x), 980);
        else d.Image(name, name, static_cast<float>(x), 980);
        // The step is taken for the current gallery's picture too, so the buttons keep their
        // places on both screens: 120, 440, 760 and 1080.
        x += 320;
    }
    d.RadioBegin("Categories");
    for (std::size_t i = 0; i < tabs; ++i)
        d.Radio(all[i].name, all[i].name, static_cast<float>(kGalleryTabX + static_cast<int>(i) * kGalleryTabStep),
                static_cast<float>(kGalleryTabY));
    d.RadioEnd();
}

}  // namespace

// The order matters: the replay gallery takes the first two. The name goes into files and entries,
// the caption is what gets drawn.
std::vector<GalleryTab> GalleryTabs() {
    return {{"Selka", "SPRING"}, {"Orimi", "FALL"}, {"SD", "SD"}, {"Others", "OTHERS"}};
}

std::vector<SampleFile> GalleryFiles() {
    std::vector<Drawn> pictures;
    pictures.push_back({"cgallery/background", Backdrop()});
    pictures.push_back({"cgallery/slotframe", SlotFrame()});
    pictures.push_back({"cgallery/back", LabelledPlate(300, 80, 52, 84, 128, "BACK")});
    pictures.push_back({"cgallery/back_on", LabelledPlate(300, 80, 80, 124, 184, "BACK")});
    for (const auto& [name, caption] : kSwitches) {
        pictures.push_back({std::string("cgallery/") + name, LabelledPlate(280, 80, 52, 84, 128, caption)});
        pictures.push_back({std::string("cgallery/") + name + "_on", LabelledPlate(280, 80, 80, 124, 184, caption)});
    }
    for (const GalleryTab& t : GalleryTabs()) {
        pictures.push_back({std::string("cgallery/tab_") + t.name,
                            LabelledPlate(kGalleryTabW, kGalleryTabH, 60, 92, 70, t.caption)});
        pictures.push_back({std::string("cgallery/tab_") + t.name + "_on",
                            LabelledPlate(kGalleryTabW, kGalleryTabH, 150, 190, 110, t.caption)});
    }

    std::vector<SampleFile> out;
    struct Screen {
        const char* file;
        std::size_t tabs;
        const char* self;
    };
    for (const Screen& screen : {Screen{"def/gallerycg.csv", 4, "gallery_cg"}, Screen{"def/galleryreplay.csv", 2, "gallery_replay"}}) {
        // A fresh builder for each screen keeps the first definition's rows out of the second.
        fixtures::DefinitionBuilder d;
        d.Comment("The sample's gallery: backdrop, back button, category tabs, the buttons to the other");
        d.Comment("galleries and the slots' frame.");
        Define(d, screen.tabs, screen.self);
        const std::string def = d.Build("\r\n");
        out.push_back({screen.file, {def.begin(), def.end()}});
    }
    for (const Drawn& p : pictures) out.push_back({"ui/" + p.name + ".webp", fixtures::EncodeScreenPicture(p.pixels, p.name)});
    // The thumbnail goes to its own folder outside "ui/", so it is added apart from the loop.
    out.push_back({"thumbnails/thumb_mira.webp", fixtures::EncodeScreenPicture(SdThumbnail(), "thumb_mira")});
    return out;
}

}  // namespace bramble::uisample
