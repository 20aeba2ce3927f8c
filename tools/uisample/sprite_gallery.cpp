#include "uisample/sprite_gallery.h"

#include <string>

#include "fixtures/definition_builder.h"
#include "fixtures/media_builder.h"
#include "uisample/window_screen.h"

namespace bramble::uisample {

namespace {

using fixtures::Pixels;

// One picture of the character: the head with the face's eyes and mouth, the body in the outfit's
// colour, the arms down (first pose) or raised (second pose), and the blush marks.
Pixels Character(const std::uint8_t (&outfit)[3], int pose, int face, bool blush) {
    Pixels p = Pixels::Solid(kSpriteW, kSpriteH, 0, 0, 0, 0);
    const int cx = kSpriteW / 2;
    // The head, 300 wide, its top 200 down.
    Fill(p, cx - 150, 200, cx + 150, 520, kSkin[0], kSkin[1], kSkin[2]);
    Fill(p, cx - 160, 180, cx + 160, 260, 90, 60, 40);  // the hair
    // The eyes: open (1), closed lines (2), wide (3).
    const int eyeH = face == 2 ? 8 : face == 3 ? 50 : 30;
    for (int side : {-1, 1}) Fill(p, cx + side * 70 - 20, 340, cx + side * 70 + 20, 340 + eyeH, 30, 30, 40);
    // The mouth: a smile (1), a line (2), an open mouth (3).
    if (face == 3) Fill(p, cx - 30, 440, cx + 30, 490, 150, 40, 50);
    else Fill(p, cx - (face == 1 ? 60 : 40), 450, cx + (face == 1 ? 60 : 40), 462, 150, 40, 50);
    if (blush) {
        for (int side : {-1, 1}) Fill(p, cx + side * 100 - 30, 410, cx + side * 100 + 30, 430, 240, 120, 130);
    }
    // The neck and the body.
    Fill(p, cx - 40, 520, cx + 40, 580, kSkin[0], kSkin[1], kSkin[2]);
    Fill(p, cx - 220, 580, cx + 220, 2000, outfit[0], outfit[1], outfit[2]);
    if (pose == 1) {
        for (int side : {-1, 1}) Fill(p, cx + side * 250 - 30, 600, cx + side * 250 + 30, 1300, outfit[0], outfit[1], outfit[2]);
    } else {
        for (int side : {-1, 1}) Fill(p, cx + side * 250 - 30, 250, cx + side * 250 + 30, 640, outfit[0], outfit[1], outfit[2]);
    }
    return p;
}

// The sprite lines: outfit, face code.
struct Line {
    const char* clothes;
    const char* tag;
    const std::uint8_t (&colour)[3];
    const char* code;
};

}  // namespace

std::vector<SampleFile> SpriteGalleryFiles() {
    std::vector<SampleFile> out;
    const auto text = [&out](std::string path, const std::string& body) { out.push_back({std::move(path), {body.begin(), body.end()}}); };

    // The character: one line, with a comment and a blank line the reader skips.
    text("def/faceinfo.csv", "; namejp,nameen,nameenfull,namecn,nametc\r\n\r\nミナ,mina,Mina,米娜,米娜\r\n");
    // The pictures: the uniform has faces 1 to 3 and a blushing face 1 in the first pose, and
    // faces 1 and 3 in the second; the casual clothes the same without the blush.
    const Line lines[] = {
        {"制服", "uniform", kUniform, "101"}, {"制服", "uniform", kUniform, "102"}, {"制服", "uniform", kUniform, "103"},
        {"制服", "uniform", kUniform, "101h"}, {"制服", "uniform", kUniform, "201"}, {"制服", "uniform", kUniform, "203"},
        {"私服", "casual", kCasual, "101"},   {"私服", "casual", kCasual, "102"},   {"私服", "casual", kCasual, "103"},
        {"私服", "casual", kCasual, "201"},   {"私服", "casual", kCasual, "203"},
    };
    std::string offsets;
    for (const Line& l : lines) {
        const std::string code = l.code;
        const std::string image = std::string("gallery/mina_") + l.tag + "_" + code;
        offsets += std::string("ミナ,") + l.clothes + "," + code + ",\"" + image + "\"\r\n";
        const int pose = code[0] - '0';
        const int face = (code[1] - '0') * 10 + (code[2] - '0');
        const Pixels p = Character(l.colour, pose, face, code.size() > 3);
        out.push_back({"sprites/" + image + ".webp", Encoded(p, image)});
    }
    // A stray line end at the end of the file.
    text("def/spriteoffsets.csv", offsets + "\r\n");
    // The places by time of day: the greenhouse by day and in the evening, the shed.
    text("def/bglist.csv", "; the sample's places, by time of day\r\ngreenhouse evening\r\nshed\r\n");

    // The screen's pictures.
    std::vector<Drawn> pictures;
    const auto plate = [&pictures](const std::string& name, int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                   const char* caption) {
        pictures.push_back({name, LabelledPlate(w, h, r, g, b, caption)});
    };
    const std::pair<const char*, const char*> buttons[] = {
        {"title", "TITLE"}, {"tab_cg", "CG"}, {"tab_scean", "SCENES"}, {"btdell", "HIDE"}, {"chmove", "MOVE"},
        {"reset", "RESET"}, {"text", "TEXT"}, {"chname", "NAME"}, {"close", "CLOSE"},
    };
    for (const auto& [name, caption] : buttons) {
        plate(std::string("gallery/") + name, 200, 64, 52, 84, 128, caption);
        plate(std::string("gallery/") + name + "_on", 200, 64, 80, 124, 184, caption);
        plate(std::string("gallery/") + name + "_prs", 200, 64, 180, 120, 40, caption);
        plate(std::string("gallery/") + name + "_dis", 200, 64, 52, 84, 128, caption);
    }
    plate("gallery/chselect_mina", 240, 72, 60, 60, 70, "MINA");
    plate("gallery/chselect_mina_on", 240, 72, 200, 120, 60, "MINA");
    plate("gallery/chselect_mina_dis", 240, 72, 60, 60, 70, "MINA");
    plate("gallery/hoho_on", 200, 64, 220, 110, 130, "BLUSH");
    plate("gallery/hoho_off", 200, 64, 90, 90, 100, "BLUSH");
    const char* rowCaptions[] = {"OUTFIT", "POSE", "FACE", "DISTANCE", "PLACE", "TIME"};
    const char* rowNames[] = {"bt_style_bg", "bt_pose_bg", "bt_face_bg", "bt_distance_bg", "bt_bg_bg", "bt_time_bg"};
    for (int i = 0; i < 6; ++i) plate(std::string("gallery/") + rowNames[i], 240, 90, 30, 40, 56, rowCaptions[i]);
    for (const auto& [name, caption] : {std::pair{"bt_moreprev", "<<"}, std::pair{"bt_prev", "<"},
                                        std::pair{"bt_next", ">"}, std::pair{"bt_morenext", ">>"}}) {
        plate(std::string("gallery/") + name, 56, 56, 200, 200, 190, caption);
        plate(std::string("gallery/") + name + "_on", 56, 56, 250, 230, 160, caption);
    }
    pictures.push_back({"gallery/num_bg", Pixels::Solid(96, 56, 240, 236, 224, 255)});
    // The text window's picture under the reader's line.
    Pixels window = Pixels::Solid(1600, 260, 16, 24, 40, 200);
    Fill(window, 0, 0, 1600, 6, 200, 190, 150);
    pictures.push_back({"gallery/window", std::move(window)});

    fixtures::DefinitionBuilder d;
    d.Comment("The sample's sprite gallery: tabs, the character column, six option rows (the row of");
    d.Comment("step buttons is copied onto each holder), the blush boxes and the tools.");
    const auto file4 = [&d](const std::string& name) {
        const std::string f = "gallery/" + name;
        d.File(name, f, f + "_on", f + "_prs", f + "_dis");
    };
    for (const auto& [name, caption] : buttons) file4(name);
    d.File("chselect_mina", "gallery/chselect_mina", "gallery/chselect_mina_on", "gallery/chselect_mina_on",
           "gallery/chselect_mina_dis");
    d.File("hoho_on", "gallery/hoho_on");
    d.File("hoho_off", "gallery/hoho_off");
    for (const char* name : rowNames) d.File(name, std::string("gallery/") + name);
    for (const char* name : {"bt_moreprev", "bt_prev", "bt_next", "bt_morenext"}) {
        const std::string f = std::string("gallery/") + name;
        d.File(name, f, f + "_on", f + "_on", f);
    }
    d.File("num_bg", "gallery/num_bg");
    d.File("window", "gallery/window");
    d.Blank();
    d.Image("window", "window", 160.0f, 790.0f);
    d.Button("title", "title", 40.0f, 24.0f);
    d.Button("tab_cg", "tab_cg", 260.0f, 24.0f);
    d.Button("tab_scean", "tab_scean", 480.0f, 24.0f);
    d.GroupBegin("charlist");
    d.Button("chselect_mina", "chselect_mina", 40.0f, 160.0f);
    d.GroupEnd();
    const float rowX = 1330.0f, rowY = 200.0f, rowStep = 105.0f;
    for (int i = 0; i < 6; ++i) d.Image(rowNames[i], rowNames[i], rowX, rowY + rowStep * static_cast<float>(i));
    // The step buttons and the number field of the first row, right of its caption.
    d.GroupBegin("optbtns");
    d.Button("bt_moreprev", "bt_moreprev", rowX + 250.0f, rowY + 17.0f);
    d.Button("bt_prev", "bt_prev", rowX + 310.0f, rowY + 17.0f);
    d.Image("num_bg", "num_bg", rowX + 370.0f, rowY + 17.0f);
    d.Button("bt_next", "bt_next", rowX + 470.0f, rowY + 17.0f);
    d.Button("bt_morenext", "bt_morenext", rowX + 530.0f, rowY + 17.0f);
    d.GroupEnd();
    d.Button("hoho_on", "hoho_on", rowX, rowY + rowStep * 6.0f);
    d.Button("hoho_off", "hoho_off", rowX, rowY + rowStep * 6.0f);
    // The tools along the top, clear of the text window's picture.
    float x = 740.0f;
    for (const char* name : {"chmove", "reset", "text", "chname"}) {
        d.Button(name, name, x, 24.0f);
        x += 220.0f;
    }
    d.Button("btdell", "btdell", 1680.0f, 24.0f);
    d.Button("close", "close", 1680.0f, 110.0f);
    const std::string def = d.Build("\r\n");
    out.push_back({"def/exchview.csv", {def.begin(), def.end()}});
    for (const Drawn& p : pictures) out.push_back({"ui/" + p.name + ".webp", Encoded(p.pixels, p.name)});
    return out;
}

}  // namespace bramble::uisample
