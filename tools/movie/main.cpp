// bramble-movie [--fps N] [--frames N] [--silent] <file>: writes the sample game's eye-catch movie,
// coloured frames stepping through the greenhouse palette with a soft tone, as an MP4 file. By
// default one second at 30 frames a second; --fps and --frames give other rates and lengths,
// --silent leaves the sound track out.

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string_view>

#include "fixtures/movie_builder.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: bramble-movie [--fps N] [--frames N] [--silent] <file.mp4>\n");
    return 2;
}

bool ReadCount(const char* text, std::int32_t& out) {
    const std::string_view s(text);
    std::int32_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < 1 || v > 1000) return false;
    out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bramble::fixtures::Movie movie;
    movie.width = 320;
    movie.height = 180;
    movie.fps = 30;
    movie.frames = 30;
    movie.palette = {0x1B5E20, 0x2E7D32, 0x43A047, 0x66BB6A, 0xA5D6A7, 0xF9A825};
    movie.toneHz = 330.0f;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--silent") {
            movie.toneHz = 0.0f;
        } else if (arg == "--fps" || arg == "--frames") {
            if (i + 1 >= argc || !ReadCount(argv[++i], arg == "--fps" ? movie.fps : movie.frames)) {
                std::fprintf(stderr, "bramble-movie: %s takes a whole number from 1 to 1000\n", argv[i - 1]);
                return 2;
            }
        } else if (file == nullptr && !arg.starts_with("--")) {
            file = argv[i];
        } else {
            return Usage();
        }
    }
    if (file == nullptr) return Usage();
    const auto bytes = bramble::fixtures::EncodeMovie(movie);
    if (!bytes) {
        std::fprintf(stderr, "bramble-movie: this FFmpeg build cannot write the movie\n");
        return 1;
    }
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    if (!out) {
        std::fprintf(stderr, "bramble-movie: cannot write %s\n", file);
        return 1;
    }
    return 0;
}
