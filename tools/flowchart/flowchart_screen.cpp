/*
 * Builds the sample flowchart package in memory: the route graph, the text definition of the
 * screen and the pictures it shows. SampleFiles collects all three as path and byte pairs and
 * writes nothing to disk. Pictures and Definition are tied by name only, so each picture name has
 * to match the path Definition gives it. Both take the route buttons from SampleRouteNames, and
 * kNodeLabels has to match the "node_" pictures drawn here.
 */
#include "flowchart/flowchart_screen.h"

#include "fixtures/definition_builder.h"
#include "fixtures/flowchart_builder.h"
#include "fixtures/media_builder.h"
#include "fixtures/picture_shapes.h"

namespace bramble::flowchartsample {

namespace {

// A picture before encoding; the name becomes its file name, so "bg" ends up as
// "ui/flowchart/bg.webp".
struct Drawn {
    std::string name;
    fixtures::Pixels pixels;
};

using fixtures::Framed;

std::vector<Drawn> Pictures() {
    std::vector<Drawn> out = {
        {"bg", fixtures::Pixels::Solid(1920, 1080, 28, 44, 36)},
        {"back", Framed(200, 70, 150, 150, 140, 4)},
        {"back_on", Framed(200, 70, 200, 200, 180, 4)},
        {"knob", Framed(32, 32, 200, 200, 180, 3)},
        {"btovr", Framed(220, 70, 120, 130, 170, 4)},
        {"btovr_on", Framed(220, 70, 170, 180, 230, 4)},
        {"node_scene", Framed(360, 110, 236, 232, 220, 5)},
        {"node_choice", Framed(360, 110, 220, 200, 120, 5)},
        {"node_option", Framed(360, 110, 200, 220, 236, 5)},
        {"node_continued", Framed(360, 110, 210, 210, 210, 5)},
        {"node_decision", Framed(360, 110, 120, 120, 120, 5)},
        {"arrow", fixtures::Pixels::Solid(8, 8, 250, 250, 240)},
        {"chapterline", fixtures::Pixels::Solid(1400, 6, 200, 170, 110)},
        {"separator", fixtures::Pixels::Solid(1400, 4, 120, 120, 120)},
    };
    // The colours repeat after three routes, so a fourth route would get the first colour again.
    const std::uint8_t colours[][3] = {{110, 170, 110}, {230, 190, 60}, {150, 110, 80}};
    const auto names = fixtures::SampleRouteNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto* c = colours[i % 3];
        out.push_back({"bt" + names[i], Framed(220, 70, c[0], c[1], c[2], 4)});
        // The "_on" picture is a paler copy: 110 becomes 110 / 2 + 127 = 182. The largest result
        // is 254, so the casts lose nothing.
        out.push_back({"bt" + names[i] + "_on",
                       Framed(220, 70, static_cast<std::uint8_t>(c[0] / 2 + 127), static_cast<std::uint8_t>(c[1] / 2 + 127),
                              static_cast<std::uint8_t>(c[2] / 2 + 127), 4)});
    }
    return out;
}

std::string Definition() {
    fixtures::DefinitionBuilder b;
    b.Comment("The route flowchart: background, route buttons, overview, return buttons, scroll slider.");
    // Paths in the definition leave out the leading "ui/" and the ".webp" ending that SampleFiles
    // adds to the stored pictures.
    const std::string dir = "flowchart/";
    b.File("bg", dir + "bg").File("back", dir + "back", dir + "back_on", dir + "back_on").File("knob", dir + "knob");
    b.File("btovr", dir + "btovr", dir + "btovr_on", dir + "btovr_on");
    for (const auto& name : fixtures::SampleRouteNames())
        b.File("bt" + name, dir + "bt" + name, dir + "bt" + name + "_on", dir + "bt" + name + "_on");
    for (const char* label : kNodeLabels) b.File(label, dir + label);
    b.File("arrow", dir + "arrow").File("chapterline", dir + "chapterline").File("separator", dir + "separator");
    b.Blank().Image("bg", "bg", 0, 0, "Stretch");
    // Each route button sits 100 below the one before, and the overview button follows the last:
    // three routes would take 120, 220 and 320, and "btovr" 420.
    float y = 120;
    for (const auto& name : fixtures::SampleRouteNames()) {
        b.Button("bt" + name, "bt" + name, 60, y, "Left");
        y += 100;
    }
    b.Button("btovr", "btovr", 60, y, "Left");
    for (const char* name : {"back", "title", "backlog"}) b.Button(name, "back", 60, 960, "Left");
    b.Slider("slider", "knob", 1850, 80, 900, 0, 1, "Vertical", "Right");
    return b.Build("\r\n");
}

}  // namespace

// The definition text is stored byte for byte, with the CRLF line ends that Definition asks for.
std::vector<SampleFile> SampleFiles() {
    std::vector<SampleFile> out;
    out.push_back({"def/flowchart.dat", fixtures::WriteFlowchart(fixtures::SampleFlowchart())});
    const std::string def = Definition();
    out.push_back({"def/flowchart.csv", {def.begin(), def.end()}});
    for (const Drawn& d : Pictures()) out.push_back({"ui/flowchart/" + d.name + ".webp", fixtures::EncodeScreenPicture(d.pixels, d.name)});
    return out;
}

}  // namespace bramble::flowchartsample
