// Compares two screenshots (binary PPM) of the story for the window smoke tests: the scene band
// (from 28 % to 70 % of the height, under the tips and above the text window) nearly the same
// pixel for pixel, and the message's strokes (light pixels, whatever their tint: a line read
// before shows in another colour) in the same places. Prints what it measured; exit 0 when both
// agree, 1 when they do not, 2 on a bad file.
//   shot_compare A.ppm B.ppm

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Shot {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* At(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * w + x) * 3]; }
};

bool Read(const char* path, Shot& s) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    if (!(in >> magic >> s.w >> s.h >> maxval) || magic != "P6" || maxval != 255 || s.w <= 0 || s.h <= 0) return false;
    in.get();
    s.rgb.resize(static_cast<std::size_t>(s.w) * s.h * 3);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(s.rgb.data()), static_cast<std::streamsize>(s.rgb.size())));
}

bool Light(const unsigned char* p) { return p[0] > 180 && p[1] > 180 && p[2] > 180; }

}  // namespace

int main(int argc, char** argv) {
    Shot a, b;
    if (argc != 3 || !Read(argv[1], a) || !Read(argv[2], b) || a.w != b.w || a.h != b.h) {
        std::fprintf(stderr, "usage: shot_compare A.ppm B.ppm (two PPM pictures of one size)\n");
        return 2;
    }
    long scene = 0, differ = 0;
    for (int y = a.h * 28 / 100; y < a.h * 70 / 100; ++y)
        for (int x = 0; x < a.w; ++x) {
            const unsigned char *p = a.At(x, y), *q = b.At(x, y);
            ++scene;
            if (std::max({std::abs(p[0] - q[0]), std::abs(p[1] - q[1]), std::abs(p[2] - q[2])}) > 24) ++differ;
        }
    long either = 0, both = 0;
    for (int y = a.h * 74 / 100; y < a.h * 84 / 100; ++y)
        for (int x = a.w * 8 / 100; x < a.w * 88 / 100; ++x) {
            const bool p = Light(a.At(x, y)), q = Light(b.At(x, y));
            if (p || q) ++either;
            if (p && q) ++both;
        }
    const double sceneDiff = 100.0 * static_cast<double>(differ) / static_cast<double>(scene);
    const double textMatch = either ? 100.0 * static_cast<double>(both) / static_cast<double>(either) : 100.0;
    std::printf("scene %.2f %% differ, message strokes %.1f %% in common\n", sceneDiff, textMatch);
    return sceneDiff < 1.0 && textMatch > 80.0 ? 0 : 1;
}
