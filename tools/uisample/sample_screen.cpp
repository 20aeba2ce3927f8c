#include "uisample/sample_screen.h"

#include <stdexcept>

#include "fixtures/definition_builder.h"
#include "fixtures/media_builder.h"

namespace bramble::uisample {

namespace {

struct Drawn {
    std::string name;
    fixtures::Pixels pixels;
};

// A filled rectangle with a darker border of `border` pixels.
fixtures::Pixels Framed(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, int border) {
    fixtures::Pixels p = fixtures::Pixels::Solid(w, h, r, g, b);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (x < border || y < border || x >= w - border || y >= h - border) {
                p.SetTop(x, y, static_cast<std::uint8_t>(r / 2), static_cast<std::uint8_t>(g / 2),
                         static_cast<std::uint8_t>(b / 2));
            }
        }
    }
    return p;
}

// A filled disc on a clear square (the clear corners take no pointer hits).
fixtures::Pixels Disc(int size, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    fixtures::Pixels p = fixtures::Pixels::Solid(size, size, 0, 0, 0, 0);
    const float c = (size - 1) / 2.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if ((x - c) * (x - c) + (y - c) * (y - c) <= c * c) p.SetTop(x, y, r, g, b);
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

std::vector<std::string> PictureNames() {
    std::vector<std::string> out;
    for (const Drawn& d : Pictures()) out.push_back(d.name);
    return out;
}

std::vector<SampleFile> SampleFiles() {
    std::vector<SampleFile> out;
    const std::string def = Definition();
    out.push_back({std::string("def/") + kDefinition, {def.begin(), def.end()}});
    for (const Drawn& d : Pictures()) {
        auto bytes = fixtures::EncodePicture(d.pixels, fixtures::PictureFile::WebpLossless);
        if (!bytes) bytes = fixtures::EncodePicture(d.pixels, fixtures::PictureFile::Png);
        if (!bytes) throw std::runtime_error("no picture encoder for " + d.name);
        out.push_back({"ui/sample/" + d.name + ".webp", std::move(*bytes)});
    }
    return out;
}

}  // namespace bramble::uisample
