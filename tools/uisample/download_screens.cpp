/*
 * Draws the download screens' flat pictures in memory and writes two definition texts that place
 * them on a 1920 x 1080 frame. DownloadScreenFiles returns both kinds as one list, definitions
 * first. A picture named N goes out as "ui/download/N.webp" while the definitions call it
 * "download/N", so a renamed picture must change in Pictures and in the definitions alike.
 */
#include "uisample/download_screens.h"

#include <stdexcept>
#include <string>

#include "fixtures/definition_builder.h"
#include "fixtures/media_builder.h"
#include "fixtures/picture_shapes.h"

namespace bramble::uisample {

namespace {

using fixtures::Pixels;

// A rounded-looking panel: a fill with a border of `border` pixels in a darker shade.
Pixels Panel(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a, int border) {
    // The fill takes the caller's alpha, but the border written over it has alpha 255, so a
    // see-through panel still gets an opaque edge. A red of 238 gives a border red of 238 * 3 / 5
    // = 142.
    Pixels p = Pixels::Solid(w, h, r, g, b, a);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x < border || y < border || x >= w - border || y >= h - border)
                p.SetTop(x, y, static_cast<std::uint8_t>(r * 3 / 5), static_cast<std::uint8_t>(g * 3 / 5),
                         static_cast<std::uint8_t>(b * 3 / 5), 255);
    return p;
}

// A check box; `marked` draws the tick.
Pixels Box(bool marked) {
    constexpr int s = 56;
    Pixels p = Panel(s, s, 250, 250, 246, 255, 5);
    if (marked) {
        // The short stroke runs down from (12, 26) to (27, 41), seven pixels thick.
        for (int i = 0; i < 16; ++i)
            for (int t = -3; t <= 3; ++t) p.SetTop(12 + i, 26 + i + t, 60, 130, 70);
        // The long stroke takes over at (28, 42) and climbs to (51, 8); with its thickness it
        // stays inside the 56-pixel box.
        for (int i = 0; i < 24; ++i)
            for (int t = -3; t <= 3; ++t) p.SetTop(28 + i, 42 - i * 3 / 2 + t, 60, 130, 70);
    }
    return p;
}

std::vector<Drawn> Pictures() {
    return {
        {"backdrop", Pixels::Solid(1920, 1080, 10, 12, 20, 150)},
        {"box", Panel(1240, 520, 238, 234, 224, 255, 8)},
        {"bar", Panel(1000, 44, 90, 150, 200, 255, 4)},
        {"barbg", Panel(1000, 44, 200, 200, 205, 255, 4)},
        {"button", Panel(280, 90, 120, 170, 120, 255, 5)},
        {"button_on", Panel(280, 90, 150, 200, 150, 255, 5)},
        {"button_prs", Panel(280, 90, 90, 130, 90, 255, 5)},
        {"check", Box(false)},
        {"check_on", Box(true)},
    };
}

std::string DownloadDefinition() {
    fixtures::DefinitionBuilder b;
    b.Comment("The blocking download screen: backdrop, box, the progress bar over its groove, and a way back to the title.");
    // Groove and fill have the same size and corner, so a whole fill covers its groove exactly.
    // The positions centre them: (1920 - 1000) / 2 = 460.
    b.File("bg", "download/backdrop")
        .File("box", "download/box")
        .File("barbg", "download/barbg")
        .File("fill", "download/bar")
        .File("title", "download/button", "download/button_on", "download/button_prs", "download/button")
        .Image("bg", "bg", 0, 0)
        .Image("box", "box", 340, 280)
        .Image("groove", "barbg", 460, 630)
        .Image("fill", "fill", 460, 630)
        .Button("title", "title", 820, 700);
    return b.Build("\r\n");
}

std::string PromptDefinition() {
    fixtures::DefinitionBuilder b;
    b.Comment("The download prompt: its box, yes and no, and the box that remembers the answer.");
    // Yes and no share one picture entry; each sits 220 pixels in from its side of the box.
    b.File("box", "download/box")
        .File("button", "download/button", "download/button_on", "download/button_prs", "download/button")
        .File("check", "download/check", "download/check", "download/check_on", "download/check", true)
        .Image("box", "box", 340, 280)
        .Button("yes", "button", 560, 560)
        .Button("no", "button", 1080, 560)
        .Radio("skip", "check", 600, 690);
    return b.Build("\r\n");
}

std::vector<std::uint8_t> Encoded(const Drawn& d) { return fixtures::EncodeScreenPicture(d.pixels, d.name); }

}  // namespace

std::vector<SampleFile> DownloadScreenFiles() {
    std::vector<SampleFile> out;
    // The strings are held in variables because each byte vector needs begin and end of the same
    // string.
    const std::string download = DownloadDefinition(), prompt = PromptDefinition();
    out.push_back({"def/download.csv", {download.begin(), download.end()}});
    out.push_back({"def/downloadprompt.csv", {prompt.begin(), prompt.end()}});
    for (const Drawn& d : Pictures()) out.push_back({"ui/download/" + d.name + ".webp", Encoded(d)});
    return out;
}

}  // namespace bramble::uisample
