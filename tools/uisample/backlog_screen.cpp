/*
 * Draws the backlog screen's pictures in memory, writes the definition that places them, and
 * returns both as files. A picture's name ties the steps together: the definition refers to
 * "backlog/plate", and the last loop stores that picture as "ui/backlog/plate.webp". A picture
 * renamed in one place must be renamed in the other. Positions and colours shared with the pixel
 * test come from the header.
 */
#include "uisample/backlog_screen.h"

#include <cstdlib>
#include <string>

#include "fixtures/definition_builder.h"
#include "fixtures/media_builder.h"
#include "uisample/window_screen.h"

namespace bramble::uisample {

namespace {

using fixtures::Pixels;

// A round button of that colour with a light mark drawn by `mark` (x, y from the top left).
template <class Mark>
Pixels RoundButton(std::uint8_t r, std::uint8_t g, std::uint8_t b, Mark mark) {
    // The disc is centred on (36, 36) with radius 34, so on the middle row x runs from 2 to 70 and
    // the corners stay transparent. `mark` is asked only about pixels inside the disc.
    constexpr int kSize = 72;
    Pixels p = Pixels::Solid(kSize, kSize, 0, 0, 0, 0);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const int dx = x - kSize / 2, dy = y - kSize / 2;
            if (dx * dx + dy * dy > 34 * 34) continue;
            if (mark(x, y)) p.SetTop(x, y, 244, 242, 232, 255);
            else p.SetTop(x, y, r, g, b, 255);
        }
    }
    return p;
}

}  // namespace

std::vector<SampleFile> BacklogFiles() {
    std::vector<Drawn> pictures;
    // The veil: the game shows dimly through it.
    pictures.push_back({"backlog/background", Pixels::Solid(1920, 1080, 8, 12, 22, 215)});
    // The frame's plate, a light rule along its top.
    Pixels plate = Pixels::Solid(1500, 180, kBacklogPlate[0], kBacklogPlate[1], kBacklogPlate[2], 235);
    Fill(plate, 0, 0, 1500, 3, 120, 140, 170);
    pictures.push_back({"backlog/plate", std::move(plate)});
    // Voice replay: a triangle pointing right; its lit face a lighter green.
    const auto play = [](int x, int y) { return x >= 26 && x <= 52 && std::abs(y - 36) * 26 <= (52 - x) * 16; };
    // At the triangle's left edge, x = 26, the test allows 16 pixels above and below y = 36; at x
    // = 39 it allows 8, and at x = 52 only the tip is left.
    pictures.push_back({"backlog/voice", RoundButton(kBacklogVoice[0], kBacklogVoice[1], kBacklogVoice[2], play)});
    pictures.push_back({"backlog/voice_on", RoundButton(120, 190, 146, play)});
    // Voice bookmark: a ribbon with a notch.
    const auto ribbon = [](int x, int y) {
        // The notch widens by one pixel on each side per row below 42. At y = 50 it removes x from
        // 29 to 43 and leaves two tails; from y = 53 down nothing of the ribbon remains.
        if (x < 26 || x > 46 || y < 18 || y > 54) return false;
        return !(y > 42 && std::abs(x - 36) < (y - 42));
    };
    pictures.push_back({"backlog/bookmark", RoundButton(150, 96, 60, ribbon)});
    pictures.push_back({"backlog/bookmark_on", RoundButton(196, 130, 84, ribbon)});
    pictures.push_back({"backlog/close", LabelledPlate(200, 72, 52, 84, 128, "CLOSE")});
    pictures.push_back({"backlog/close_on", LabelledPlate(200, 72, 80, 124, 184, "CLOSE")});
    pictures.push_back({"backlog/flowchart", LabelledPlate(260, 72, 52, 84, 128, "FLOWCHART")});
    pictures.push_back({"backlog/flowchart_on", LabelledPlate(260, 72, 80, 124, 184, "FLOWCHART")});
    // The scrollbar: a thin track and a knob.
    Pixels track = Pixels::Solid(40, kBacklogBarLength, 0, 0, 0, 0);
    // The visible strip is 8 pixels wide in the middle of a 40-pixel picture, as wide as the knob,
    // so both can be placed at the same x.
    Fill(track, 16, 0, 24, kBacklogBarLength, 70, 84, 104);
    pictures.push_back({"backlog/track", std::move(track)});
    pictures.push_back({"backlog/knob", Pixels::Solid(40, 80, kBacklogKnob[0], kBacklogKnob[1], kBacklogKnob[2], 255)});

    fixtures::DefinitionBuilder d;
    d.Comment("The sample's backlog: the veil, the frame's parts (the screen puts the plate and the two");
    d.Comment("buttons into each of its five frames), the close and flowchart buttons and the scrollbar.");
    d.File("background", "backlog/background");
    d.File("plate", "backlog/plate");
    for (const char* b : {"voice", "bookmark", "close", "flowchart"}) {
        const std::string file = std::string("backlog/") + b;
        d.File(b, file, file + "_on", file);
    }
    d.File("track", "backlog/track");
    d.File("knob", "backlog/knob");
    d.Blank();
    d.Image("background", "background", 0, 0);
    d.Image("plate", "plate", 150, 20);
    // The buttons are 72 high, so a top of 74 centres them on the plate, which spans 20 to 200.
    d.Button("voice", "voice", 1464, 74);
    d.Button("bookmark", "bookmark", 1554, 74);
    d.Image("track", "track", kBacklogBarX, kBacklogBarY, "Right");
    d.Slider("Scrollbar", "knob", kBacklogBarX, kBacklogBarY, kBacklogBarLength, 0, 1, "Vertical", "Right");
    d.Button("close", "close", kBacklogCloseX, kBacklogCloseY, "Right");
    // 280 is this button's width of 260 plus a gap of 20 before the close button.
    d.Button("flowchart", "flowchart", kBacklogCloseX - 280, kBacklogCloseY, "Right");
    const std::string def = d.Build("\r\n");

    std::vector<SampleFile> out;
    out.push_back({"def/backlog.csv", {def.begin(), def.end()}});
    for (const Drawn& p : pictures) out.push_back({"ui/" + p.name + ".webp", Encoded(p.pixels, p.name)});
    return out;
}

}  // namespace bramble::uisample
