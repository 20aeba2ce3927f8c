/*
 * Draws the pictures of the load and save screens from plain shapes and writes the definition that
 * names and places them. SaveLoadFiles first collects the pictures, then builds the definition
 * from the same names, and last encodes everything into one list with the definition at its head.
 * The names tie the two halves together: "saveload/slot" in the definition is the picture stored
 * under "ui/saveload/slot" plus its extension, so a rename has to be made in both.
 */
#include "uisample/saveload_screen.h"

#include <string>

#include "fixtures/definition_builder.h"
#include "fixtures/media_builder.h"
#include "uisample/window_screen.h"

namespace bramble::uisample {

namespace {

using fixtures::Pixels;

// A dark field shading from slate at the top to near black, with a band behind the tabs.
Pixels Backdrop() {
    Pixels p = Pixels::Solid(1920, 1080, 0, 0, 0, 255);
    for (int y = 0; y < 1080; ++y) {
        // Integer steps from 48 in the top row to 14 in the last, so the largest channel, shade +
        // 20, never passes 68 and the casts lose nothing.
        const int shade = 48 - y * 34 / 1079;
        Fill(p, 0, y, 1920, y + 1, static_cast<std::uint8_t>(shade), static_cast<std::uint8_t>(shade + 8),
             static_cast<std::uint8_t>(shade + 20));
    }
    Fill(p, 0, 150, 1920, 156, 120, 150, 190);
    return p;
}

// The row's plate: 1600 x 284, the thumbnail's bed at the left.
Pixels RowPlate() {
    Pixels p = LabelledPlate(1600, 284, 44, 58, 78, "");
    // The bed is 334 x 194, which leaves about six pixels on each side of the 322 x 181 "empty"
    // picture.
    Fill(p, 34, 45, 368, 239, 16, 20, 28);
    return p;
}

}  // namespace

std::vector<SampleFile> SaveLoadFiles() {
    std::vector<Drawn> pictures;
    pictures.push_back({"saveload/bg", Backdrop()});
    for (const auto& [name, caption] : {std::pair{"save", "SAVE"}, std::pair{"load", "LOAD"}}) {
        const std::string file = std::string("saveload/") + name;
        pictures.push_back({file, LabelledPlate(280, 90, 52, 84, 128, caption)});
        pictures.push_back({file + "_on", LabelledPlate(280, 90, 80, 124, 184, caption)});
        pictures.push_back({file + "_off", LabelledPlate(280, 90, 60, 62, 68, caption)});
    }
    pictures.push_back({"saveload/back", LabelledPlate(200, 90, 70, 78, 92, "BACK")});
    pictures.push_back({"saveload/back_on", LabelledPlate(200, 90, 100, 110, 128, "BACK")});
    pictures.push_back({"saveload/slot", RowPlate()});
    pictures.push_back({"saveload/delete", LabelledPlate(300, 268, 150, 44, 40, "DELETE")});
    pictures.push_back({"saveload/empty", LabelledPlate(322, 181, 70, 74, 80, "NO DATA")});
    pictures.push_back({"saveload/newslot", LabelledPlate(1600, 202, 40, 86, 70, "NEW SLOT", 6)});

    fixtures::DefinitionBuilder d;
    d.Comment("The sample's load and save screens: the backdrop, the tabs, the back button and the");
    d.Comment("pictures of the rows (slot, delete, empty, newslot), which the screens place themselves.");
    d.File("bg", "saveload/bg");
    for (const char* name : {"save", "load"}) {
        const std::string file = std::string("saveload/") + name;
        // Plain, highlighted, pressed and dimmed, in that order; no pressed face is drawn, so
        // "_on" serves twice.
        d.File(name, file, file + "_on", file + "_on", file + "_off");
    }
    d.File("back", "saveload/back", "saveload/back_on", "saveload/back_on");
    for (const char* name : {"slot", "delete", "empty", "newslot"}) d.File(name, std::string("saveload/") + name);
    d.Blank();
    d.Image("bg", "bg", 0, 0);
    d.Button("Save", "save", 160, 40);
    d.Button("Load", "load", 460, 40);
    // Ends at 1560 + 200 = 1760, leaving the same 160 on the right as the Save tab has on the
    // left.
    d.Button("close", "back", 1560, 40, std::string("Right"));
    const std::string def = d.Build("\r\n");

    std::vector<SampleFile> out;
    out.push_back({"def/saveload.csv", {def.begin(), def.end()}});
    for (const Drawn& p : pictures) out.push_back({"ui/" + p.name + ".webp", Encoded(p.pixels, p.name)});
    return out;
}

}  // namespace bramble::uisample
