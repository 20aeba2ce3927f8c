/*
 * Paints the sample pictures from plain shapes at fixed coordinates and returns them encoded, each
 * with its package and path. Each scene function fills its own Canvas and returns it; Encode then
 * turns the pixels into file bytes. Shapes painted later cover earlier ones, so the order of calls
 * inside a scene decides what lies in front. The gallery thumbnails take another way: they are
 * encoded one by one and gathered into a single archive with their positions.
 */
#include "pictures/sample_pictures.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "fixtures/media_builder.h"
#include "fixtures/pida_builder.h"

namespace bramble::pictures {

namespace {

using fixtures::Pixels;

struct Rgb {
    std::uint8_t r, g, b;
};

// t runs from 0 (all a) to 1 (all b): 118 and 186 at 0.5 give 152. Values outside that range could
// leave the byte range before the cast.
Rgb Mix(Rgb a, Rgb b, float t) {
    auto m = [t](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(std::lround(static_cast<float>(x) + (static_cast<float>(y) - x) * t));
    };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

// A small painter over Pixels, coordinates from the top-left.
class Canvas {
public:
    Canvas(std::int32_t w, std::int32_t h, Rgb fill, std::uint8_t alpha = 255)
        : p_(Pixels::Solid(w, h, fill.r, fill.g, fill.b, alpha)) {}

    // Pixels outside the canvas are dropped, which lets shapes run over the edge. No blending is
    // done here: the colour and alpha are passed on as they are.
    void Put(std::int32_t x, std::int32_t y, Rgb c, std::uint8_t a = 255) {
        if (x < 0 || y < 0 || x >= p_.width || y >= p_.height) return;
        p_.SetTop(x, y, c.r, c.g, c.b, a);
    }
    void VerticalGradient(Rgb top, Rgb bottom) {
        for (std::int32_t y = 0; y < p_.height; ++y) {
            // Dividing by the height less one makes the last row exactly the bottom colour: with
            // 1080 rows, row 1079 gives 1. The max avoids dividing by zero on a canvas one row
            // high.
            const Rgb c = Mix(top, bottom, static_cast<float>(y) / static_cast<float>(std::max(1, p_.height - 1)));
            for (std::int32_t x = 0; x < p_.width; ++x) Put(x, y, c);
        }
    }
    void Rect(std::int32_t x0, std::int32_t y0, std::int32_t w, std::int32_t h, Rgb c, std::uint8_t a = 255) {
        // The right and bottom ends are exclusive and both loops are cut to the canvas: x0 = 1900
        // with w = 100 on a width of 1920 paints columns 1900 to 1919. A zero or negative size
        // paints nothing.
        for (std::int32_t y = std::max(0, y0); y < std::min(p_.height, y0 + h); ++y) {
            for (std::int32_t x = std::max(0, x0); x < std::min(p_.width, x0 + w); ++x) Put(x, y, c, a);
        }
    }
    // Walks the box around the ellipse and tests each pixel at its centre, hence the 0.5. With cx
    // = 1500 and rx = 7, column 1493 gives -6.5 / 7 and can be inside, while 1507 gives 7.5 / 7
    // and is not. Both radii have to be above zero.
    void Ellipse(float cx, float cy, float rx, float ry, Rgb c, std::uint8_t a = 255) {
        const auto x0 = static_cast<std::int32_t>(cx - rx), x1 = static_cast<std::int32_t>(cx + rx);
        const auto y0 = static_cast<std::int32_t>(cy - ry), y1 = static_cast<std::int32_t>(cy + ry);
        for (std::int32_t y = y0; y <= y1; ++y) {
            for (std::int32_t x = x0; x <= x1; ++x) {
                const float dx = (static_cast<float>(x) + 0.5f - cx) / rx;
                const float dy = (static_cast<float>(y) + 0.5f - cy) / ry;
                if (dx * dx + dy * dy <= 1.0f) Put(x, y, c, a);
            }
        }
    }
    // A curve of the mouth: y = cy + bend x (1 - (dx/half)^2), a few pixels thick.
    void Arc(float cx, float cy, float half, float bend, Rgb c) {
        // y grows downwards, so a positive bend lowers the middle and makes a smile, a negative
        // one raises it, and 0 gives a straight line. half must not be zero.
        for (auto x = static_cast<std::int32_t>(cx - half); x <= static_cast<std::int32_t>(cx + half); ++x) {
            const float t = (static_cast<float>(x) - cx) / half;
            const float y = cy + bend * (1.0f - t * t);
            Rect(x, static_cast<std::int32_t>(y) - 2, 1, 5, c);
        }
    }
    const Pixels& pixels() const { return p_; }

private:
    Pixels p_;
};

// Falls back to PNG when the lossless WebP encoder returns nothing.
std::vector<std::uint8_t> Encode(const Canvas& canvas) {
    if (auto webp = fixtures::EncodePicture(canvas.pixels(), fixtures::PictureFile::WebpLossless)) return *webp;
    return *fixtures::EncodePicture(canvas.pixels(), fixtures::PictureFile::Png);
}

// The size of the full-screen scenes; characters, face sheets and thumbnails pass their own.
constexpr std::int32_t kW = 1920;
constexpr std::int32_t kH = 1080;

Canvas Greenhouse() {
    Canvas c(kW, kH, {0, 0, 0});
    c.VerticalGradient({118, 138, 150}, {186, 198, 196});
    // Glass panes: a frame of dark green bars.
    for (std::int32_t x = 0; x < kW; x += 240) c.Rect(x, 0, 14, 760, {40, 70, 52});
    for (std::int32_t y = 0; y < 760; y += 190) c.Rect(0, y, kW, 12, {40, 70, 52});
    // The bench and the seedling trays.
    c.Rect(0, 760, kW, 320, {92, 68, 48});
    // Eight trays 232 apart: the last starts at 60 + 7 * 232 = 1684 and ends at 1884, inside the
    // picture. The five plants stand 20 to 180 from the tray's left edge, within its width of 200.
    for (std::int32_t i = 0; i < 8; ++i) {
        const std::int32_t x = 60 + i * 232;
        c.Rect(x, 720, 200, 50, {70, 52, 40});
        for (std::int32_t k = 0; k < 5; ++k) c.Ellipse(static_cast<float>(x + 20 + k * 40), 712.0f, 16.0f, 22.0f, {76, 150, 70});
    }
    return c;
}

Canvas Shed() {
    Canvas c(kW, kH, {120, 86, 56});
    for (std::int32_t x = 0; x < kW; x += 96) c.Rect(x, 0, 6, kH, {84, 58, 38});
    c.Rect(1300, 220, 360, 280, {170, 190, 200});  // a window
    // The two bars cross at the middle of the window: 1475 + 5 is 1300 + 180, and 355 + 5 is 220 +
    // 140.
    c.Rect(1475, 220, 10, 280, {84, 58, 38});
    c.Rect(1300, 355, 360, 10, {84, 58, 38});
    c.Rect(0, 900, kW, 180, {66, 50, 36});  // the earth floor
    return c;
}

Canvas Evening() {
    Canvas c(kW, kH, {0, 0, 0});
    c.VerticalGradient({54, 40, 96}, {236, 150, 92});
    c.Ellipse(1500.0f, 160.0f, 7.0f, 7.0f, {255, 250, 220});  // the first star
    // The ground hides the end of the gradient, so the sky just above it has reached only about
    // three quarters of the way to the bottom colour.
    c.Rect(0, 820, kW, 260, {40, 48, 44});
    return c;
}

Canvas Seedlings() {
    Canvas c(kW, kH, {0, 0, 0});
    c.VerticalGradient({60, 84, 64}, {30, 44, 34});
    // Twelve plants, with stems from x = 160 to 1700. The right leaf sits 20 higher than the left
    // one.
    for (std::int32_t i = 0; i < 12; ++i) {
        const float x = 160.0f + static_cast<float>(i) * 140.0f;
        c.Rect(static_cast<std::int32_t>(x) - 4, 600, 8, 260, {70, 120, 60});
        c.Ellipse(x - 30.0f, 600.0f, 40.0f, 18.0f, {96, 176, 84});
        c.Ellipse(x + 30.0f, 580.0f, 40.0f, 18.0f, {96, 176, 84});
    }
    return c;
}

// A standing character on a transparent ground: body, head and hair.
Canvas Character(std::int32_t w, std::int32_t h, Rgb clothes, Rgb hair, float headY) {
    // Alpha 0 leaves the ground transparent; the shapes below are painted with the default 255.
    Canvas c(w, h, {0, 0, 0}, 0);
    const auto fw = static_cast<float>(w);
    const auto fh = static_cast<float>(h);
    // Body, head and hair are painted in this order so that each overlaps the one before. At 500 x
    // 900 the body is centred at y = 648 with a radius of 324, so it reaches 972 and the canvas
    // cuts it off at the bottom edge.
    c.Ellipse(fw / 2.0f, fh * 0.72f, fw * 0.42f, fh * 0.36f, clothes);
    c.Ellipse(fw / 2.0f, headY, fw * 0.22f, fw * 0.24f, {238, 204, 176});
    c.Ellipse(fw / 2.0f, headY - fw * 0.16f, fw * 0.24f, fw * 0.10f, hair);
    return c;
}

// A sheet of 4 x 2 face cells: eyes and a mouth, in the order the definitions name them.
Canvas FaceSheet(std::int32_t cellW, std::int32_t cellH) {
    Canvas c(cellW * 4, cellH * 2, {0, 0, 0}, 0);
    const Rgb ink{50, 36, 30};
    // Cells run left to right, then down: with cells of 160 x 120, cell 5 is column 1 of row 1 and
    // starts at (160, 120).
    for (std::int32_t cell = 0; cell < 8; ++cell) {
        const auto x0 = static_cast<float>((cell % 4) * cellW);
        const auto y0 = static_cast<float>((cell / 4) * cellH);
        const auto w = static_cast<float>(cellW);
        const auto h = static_cast<float>(cellH);
        const bool closed = cell == 4;
        for (float side : {0.3f, 0.7f}) {
            if (closed) {
                // A closed eye is a flat bar 24 wide, moved left by 12 to centre it where the open
                // eye would be.
                c.Rect(static_cast<std::int32_t>(x0 + w * side - 12), static_cast<std::int32_t>(y0 + h * 0.35f), 24, 4, ink);
            } else {
                c.Ellipse(x0 + w * side, y0 + h * 0.35f, 8.0f, cell == 3 ? 13.0f : 10.0f, ink);
            }
        }
        // Cell 1 smiles and cell 2 turns the mouth down. Cell 3 gets an open oval mouth and taller
        // eyes instead, and cell 4 has closed eyes over a straight mouth. Cells 0, 5, 6 and 7 come
        // out alike.
        const float bend = cell == 1 ? 12.0f : cell == 2 ? -10.0f : 0.0f;
        if (cell == 3) {
            c.Ellipse(x0 + w / 2.0f, y0 + h * 0.72f, 12.0f, 14.0f, {150, 60, 60});
        } else {
            c.Arc(x0 + w / 2.0f, y0 + h * 0.72f, w * 0.16f, bend, ink);
        }
    }
    return c;
}

}  // namespace

std::vector<SampleFile> SampleFiles() {
    std::vector<SampleFile> files;
    files.push_back({"bg", "bg/greenhouse.webp", Encode(Greenhouse())});
    files.push_back({"bg", "bg/shed.webp", Encode(Shed())});
    files.push_back({"bg", "bg/evening.webp", Encode(Evening())});

    // Characters: body pictures, and face cells placed at (x, y) on them (defs.txt).
    files.push_back({"sprites", "sprites/mina.webp", Encode(Character(500, 900, {64, 140, 150}, {92, 56, 36}, 180.0f))});
    files.push_back({"sprites", "sprites/tomas.webp", Encode(Character(560, 960, {110, 110, 118}, {200, 200, 200}, 190.0f))});
    files.push_back({"sprites", "sprites/mina_face.webp", Encode(FaceSheet(160, 120))});
    files.push_back({"sprites", "sprites/tomas_face.webp", Encode(FaceSheet(180, 130))});
    // Their cells are placed by sample/system/sprites/defs.txt (in system.dat, read when the
    // image store starts): mina_face cells 160 x 120 at (170, 140) on 500 x 900, tomas_face
    // cells 180 x 130 at (190, 145) on 560 x 960.

    // The event picture and the gallery archive of thumbnails (JPEG and PNG blobs with offsets).
    const Canvas seedlings = Seedlings();
    files.push_back({"evcg", "evcg/ev_seedlings.webp", Encode(seedlings)});
    Canvas thumbGreen(320, 180, {0, 0, 0});
    thumbGreen.VerticalGradient({118, 138, 150}, {92, 68, 48});
    Canvas thumbSeed(320, 180, {0, 0, 0});
    thumbSeed.VerticalGradient({60, 84, 64}, {96, 176, 84});
    // The frame is the thumbnail size plus 10 on each side, 340 x 200 around 320 x 180, and only
    // its top and bottom bars are painted.
    Canvas frame(340, 200, {0, 0, 0}, 0);
    frame.Rect(0, 0, 340, 10, {230, 220, 200});
    frame.Rect(0, 190, 340, 10, {230, 220, 200});
    fixtures::PidaBuilder gallery;
    // The last four numbers are the position and the size; the size repeats that of the canvas
    // above, so the two have to change together.
    gallery.Add("thumb_greenhouse", *fixtures::EncodePicture(thumbGreen.pixels(), fixtures::PictureFile::Jpeg), -400, 120,
                320, 180);
    gallery.Add("thumb_seedlings", *fixtures::EncodePicture(thumbSeed.pixels(), fixtures::PictureFile::Jpeg), 0, 120, 320,
                180);
    // Encoded as PNG because JPEG has no alpha and would lose the transparent middle. Its position
    // (-10, 110) is the second thumbnail's (0, 120) less the border of 10.
    gallery.Add("thumb_frame", *fixtures::EncodePicture(frame.pixels(), fixtures::PictureFile::Png), -10, 110, 340, 200);
    files.push_back({"evcg", "event/gallery.pida", gallery.Build()});
    return files;
}

}  // namespace bramble::pictures
