/*
 * Builds two in-game overlays, the mode panel and the side menu, each as a definition text and a
 * set of pictures. A button table for each overlay gives names, captions and places, and both the
 * picture and the definition functions walk it, so the two agree without a second list. The mode
 * panel draws its captions apart from a shared frame, while the side menu bakes each caption into
 * plates of its own. OverlayFiles joins the results, definitions first.
 */
#include "uisample/overlay_screens.h"

#include <string>

#include "fixtures/definition_builder.h"
#include "fixtures/media_builder.h"
#include "uisample/window_screen.h"

namespace bramble::uisample {

namespace {

using fixtures::Pixels;

// Seventeen buttons of 72 at a step of 75 must fit the bar's width: the last starts at 1204 and
// ends at 1276, leaving 4 as on the left.
constexpr int kBarW = 1280, kBarH = 70;
constexpr int kFrameW = 72, kFrameH = 60;

// A frame of that fill with a light rim.
Pixels Frame(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t rim) {
    Pixels p = Pixels::Solid(kFrameW, kFrameH, r, g, b, 255);
    // The four strips overlap at the corners, which is harmless as they share one grey.
    Fill(p, 0, 0, kFrameW, 3, rim, rim, rim);
    Fill(p, 0, kFrameH - 3, kFrameW, kFrameH, rim, rim, rim);
    Fill(p, 0, 0, 3, kFrameH, rim, rim, rim);
    Fill(p, kFrameW - 3, 0, kFrameW, kFrameH, rim, rim, rim);
    return p;
}

std::vector<Drawn> ModePanelPictures() {
    std::vector<Drawn> out;
    Pixels bar = Pixels::Solid(kBarW, kBarH, 16, 22, 34, 220);
    // The rule takes rows 66 to 69, just below the buttons, which end at row 63.
    Fill(bar, 0, kBarH - 4, kBarW, kBarH, 120, 150, 190);
    out.push_back({"bar", std::move(bar)});
    out.push_back({"frame", Frame(44, 64, 98, 150)});
    out.push_back({"frame_on", Frame(74, 108, 160, 230)});
    // The pressed frame is also what the skip and auto buttons wear while their mode is on.
    out.push_back({"frame_prs", Frame(196, 120, 40, 250)});
    out.push_back({"frame_dis", Frame(40, 42, 48, 70)});
    for (const OverlayButton& b : ModePanelButtons()) {
        // The caption's cell is clear and as large as the frame, so placing both at the same
        // corner centres the text on the button.
        Pixels caption = Pixels::Solid(kFrameW, kFrameH, 0, 0, 0, 0);
        WriteCentred(caption, b.caption, 2, 250, 248, 240);
        out.push_back({std::string("tx_") + b.name, std::move(caption)});
    }
    return out;
}

std::vector<Drawn> SideMenuPictures() {
    std::vector<Drawn> out;
    // The plate fills the frame from kSideMenuLeft to the right edge: 1920 - 1336 = 584 pixels.
    Pixels plate = Pixels::Solid(1920 - kSideMenuLeft, 1080, 14, 20, 30, 230);
    Fill(plate, 0, 0, 6, 1080, 120, 150, 190);
    out.push_back({"plate", std::move(plate)});
    for (const OverlayButton& b : SideMenuButtons()) {
        // Four plates per button, told apart by colour and suffix; the definition below lists them
        // in the same order under the same suffixes.
        out.push_back({b.name, LabelledPlate(b.w, b.h, 52, 84, 128, b.caption)});
        out.push_back({std::string(b.name) + "_on", LabelledPlate(b.w, b.h, 80, 124, 184, b.caption)});
        out.push_back({std::string(b.name) + "_prs", LabelledPlate(b.w, b.h, 196, 120, 40, b.caption)});
        out.push_back({std::string(b.name) + "_dis", LabelledPlate(b.w, b.h, 50, 52, 58, b.caption)});
    }
    return out;
}

std::string ModePanelDefinition() {
    fixtures::DefinitionBuilder d;
    d.Comment("The sample's mode panel: the bar, the buttons in one shared frame and their captions over them.");
    d.File("bar", "advmode/bar");
    // One entry serves all the panel's buttons, so a new button needs just a caption picture.
    d.File("frame", "advmode/frame", "advmode/frame_on", "advmode/frame_prs", "advmode/frame_dis");
    for (const OverlayButton& b : ModePanelButtons())
        d.File(std::string("tx_") + b.name, std::string("advmode/tx_") + b.name);
    d.Blank();
    d.Image("bar", "bar", 0, 0);
    for (const OverlayButton& b : ModePanelButtons()) {
        // Each caption follows its frame and has the "tx_" prefix, which keeps its element name
        // distinct from the button's.
        d.Button(b.name, "frame", static_cast<float>(b.x), static_cast<float>(b.y));
        d.Image(std::string("tx_") + b.name, std::string("tx_") + b.name, static_cast<float>(b.x), static_cast<float>(b.y));
    }
    return d.Build("\r\n");
}

std::string SideMenuDefinition() {
    fixtures::DefinitionBuilder d;
    d.Comment("The sample's side menu: a plate down the right edge and its seven buttons.");
    d.File("plate", "sysmenu/plate");
    for (const OverlayButton& b : SideMenuButtons()) {
        const std::string file = std::string("sysmenu/") + b.name;
        d.File(b.name, file, file + "_on", file + "_prs", file + "_dis");
    }
    d.Blank();
    d.Image("plate", "plate", static_cast<float>(kSideMenuLeft), 0);
    for (const OverlayButton& b : SideMenuButtons())
        d.Button(b.name, b.name, static_cast<float>(b.x), static_cast<float>(b.y));
    return d.Build("\r\n");
}

}  // namespace

std::vector<OverlayButton> ModePanelButtons() {
    // The pairs hold pointers to string literals, which live as long as the program, so the
    // returned buttons stay valid after this vector is gone.
    const std::vector<std::pair<const char*, const char*>> buttons = {
        {"save", "SAVE"},      {"load", "LOAD"},       {"qsave", "QS"},       {"qload", "QL"},
        {"prevselect", "<C"},  {"prevscene", "<<"},    {"prevtxt", "<"},      {"backlog", "LOG"},
        {"auto", "AUTO"},      {"skip", "SKIP"},       {"nextscene", ">>"},   {"nextselect", "C>"},
        {"voice", "VOICE"},    {"bookmark", "BOOK"},   {"flowchart", "FLOW"}, {"system", "CONF"},
        {"close", "HIDE"},
    };
    std::vector<OverlayButton> out;
    int x = 4;
    for (const auto& [name, caption] : buttons) {
        out.push_back({name, caption, x, 4, kFrameW, kFrameH});
        x += 75;
    }
    return out;
}

std::vector<OverlayButton> SideMenuButtons() {
    const std::vector<std::pair<const char*, const char*>> buttons = {
        {"save", "SAVE"},        {"load", "LOAD"},       {"config", "CONFIG"}, {"savevoice", "SAVE VOICE"},
        {"playvoice", "PLAY VOICE"}, {"title", "TITLE"}, {"cancel", "CANCEL"},
    };
    std::vector<OverlayButton> out;
    // Seven buttons at a step of 110 run from 170 to 910, which leaves 170 below as above.
    int y = 170;
    for (const auto& [name, caption] : buttons) {
        // An inset of 72 with a width of 440 ends at 1848, again 72 from the right edge.
        out.push_back({name, caption, kSideMenuLeft + 72, y, 440, 80});
        y += 110;
    }
    return out;
}

std::vector<SampleFile> OverlayFiles() {
    std::vector<SampleFile> out;
    const std::string mode = ModePanelDefinition();
    out.push_back({"def/ui_advmode.csv", {mode.begin(), mode.end()}});
    const std::string side = SideMenuDefinition();
    out.push_back({"def/ui_sysmenu.csv", {side.begin(), side.end()}});
    for (const Drawn& p : ModePanelPictures())
        out.push_back({"ui/advmode/" + p.name + ".webp", Encoded(p.pixels, p.name)});
    for (const Drawn& p : SideMenuPictures())
        out.push_back({"ui/sysmenu/" + p.name + ".webp", Encoded(p.pixels, p.name)});
    return out;
}

}  // namespace bramble::uisample
