/*
 * Draws the pictures of the music gallery and the episode select, builds a definition for each
 * screen and returns them all as files. MusicControls is the shared table: one pass over it draws
 * the plates, a second declares their picture entries and a third places the elements, so a
 * control added there reaches all three. Definitions name a picture without the "ui/" and ".webp"
 * that its file path carries.
 */
#include "uisample/extras_screens.h"

#include <string>

#include "fixtures/definition_builder.h"
#include "fixtures/picture_shapes.h"
#include "uisample/window_screen.h"

namespace bramble::uisample {

namespace {

using fixtures::Pixels;

// A backdrop of one colour with a lighter band across its middle.
Pixels Backdrop(const std::uint8_t (&c)[3]) {
    // The band adds 12 to each component with no clamp, so a component above 243 would wrap round
    // to a dark value; the largest in use, 64, becomes 76.
    Pixels p = Pixels::Solid(1920, 1080, c[0], c[1], c[2], 255);
    Fill(p, 0, 270, 1920, 850, static_cast<std::uint8_t>(c[0] + 12), static_cast<std::uint8_t>(c[1] + 12),
         static_cast<std::uint8_t>(c[2] + 12));
    return p;
}

// The episodes' names in the block font, per language: spring and harvest.
struct EpisodeName {
    // The language code doubles as the folder name under "episode/".
    const char* lang;
    const char* names[2];
    std::uint8_t r, g, b;
};
// The cn and tc names are the same, so their start pictures differ by colour alone.
constexpr EpisodeName kEpisodeNames[] = {
    {"en", {"SPRING", "HARVEST"}, 200, 150, 60},
    {"jp", {"HARU", "AKI"}, 190, 80, 90},
    {"cn", {"CHUN", "QIU"}, 70, 150, 110},
    {"tc", {"CHUN", "QIU"}, 80, 120, 180},
};

}  // namespace

// The lower row steps by 260, which leaves 20 pixels between controls, and runs from 320 to 1600,
// centred in 1920. The names become both file names and element names, so they must stay unique.
std::vector<ExtrasControl> MusicControls() {
    return {
        {"prev", "PREV", 320, 880, false},    {"play", "PLAY", 580, 880, true},       {"next", "NEXT", 840, 880, false},
        {"shuffle", "SHUFFLE", 1100, 880, true}, {"loop", "LOOP", 1360, 880, true}, {"close", "CLOSE", 1640, 40, false},
        {"cg", "CG", 40, 40, false},          {"sprites", "SPRITES", 300, 40, false},
    };
}

std::vector<SampleFile> ExtrasFiles() {
    std::vector<Drawn> pictures;
    pictures.push_back({"music/backdrop", Backdrop(kMusicBackdrop)});
    pictures.push_back({"music/heading", LabelledPlate(600, 100, 60, 90, 130, "TRACKS", 6)});
    for (const ExtrasControl& c : MusicControls()) {
        const std::string file = std::string("music/") + c.name;
        pictures.push_back({file, LabelledPlate(kControlW, kControlH, 70, 100, 150, c.caption)});
        pictures.push_back({file + "_on", LabelledPlate(kControlW, kControlH, 210, 170, 70, c.caption)});
    }
    pictures.push_back({"episode/backdrop", Backdrop(kEpisodeBackdrop)});
    pictures.push_back({"episode/close", LabelledPlate(kControlW, kControlH, 90, 70, 120, "CLOSE")});
    pictures.push_back({"episode/close_on", LabelledPlate(kControlW, kControlH, 210, 170, 70, "CLOSE")});
    for (const EpisodeName& e : kEpisodeNames) {
        const std::string folder = std::string("episode/") + e.lang + "/";
        pictures.push_back({folder + "heading", LabelledPlate(900, 120, 90, 70, 120, "EPISODE SELECT", 8)});
        // File names count from 1: names[0] becomes "start1" and names[1] becomes "start2".
        for (int n = 0; n < 2; ++n)
            pictures.push_back({folder + "start" + std::to_string(n + 1), LabelledPlate(600, 140, e.r, e.g, e.b, e.names[n], 10)});
    }

    fixtures::DefinitionBuilder music;
    music.Comment("The sample's music gallery: its backdrop and heading, the player's controls and the ways to");
    music.Comment("the other galleries (the tracks' grid is the screen's own).");
    music.File("bg", "music/backdrop").File("heading", "music/heading");
    for (const ExtrasControl& c : MusicControls()) {
        const std::string file = std::string("music/") + c.name;
        // A toggle keeps its lit picture in an entry of its own, such as "play_prs" for
        // "music/play_on", whereas a plain button lists its lit picture within a single entry.
        if (c.toggle) {
            music.File(c.name, file).File(std::string(c.name) + "_prs", file + "_on");
        } else {
            music.File(c.name, file, file + "_on", file);
        }
    }
    music.Blank().Image("bg", "bg", 0, 0).Image("heading", "heading", 660, 120);
    for (const ExtrasControl& c : MusicControls()) {
        if (c.toggle) music.Radio(c.name, c.name, static_cast<float>(c.x), static_cast<float>(c.y));
        else music.Button(c.name, c.name, static_cast<float>(c.x), static_cast<float>(c.y));
    }
    const std::string musicDef = music.Build("\r\n");

    fixtures::DefinitionBuilder episode;
    episode.Comment("The sample's episode select: its backdrop and the close button (the list is the screen's own).");
    // Just the backdrop and the close button get entries; the heading and start pictures of each
    // language go out as files without one.
    episode.File("bg", "episode/backdrop").File("close", "episode/close", "episode/close_on", "episode/close");
    episode.Blank().Image("bg", "bg", 0, 0).Button("close", "close", 1640, 40);
    const std::string episodeDef = episode.Build("\r\n");

    std::vector<SampleFile> out;
    out.push_back({"def/music.csv", {musicDef.begin(), musicDef.end()}});
    out.push_back({"def/episode.csv", {episodeDef.begin(), episodeDef.end()}});
    // Picture names already hold their folder here, so "music/play" becomes "ui/music/play.webp".
    for (const Drawn& p : pictures) out.push_back({"ui/" + p.name + ".webp", fixtures::EncodeScreenPicture(p.pixels, p.name)});
    return out;
}

}  // namespace bramble::uisample
