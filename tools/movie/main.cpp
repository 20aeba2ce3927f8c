// bramble-movie <file>: writes the sample game's eye-catch movie, one second of coloured frames
// stepping through the greenhouse palette with a soft tone, as an MP4 file.

#include <cstdio>
#include <fstream>

#include "fixtures/movie_builder.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bramble-movie <file.mp4>\n");
        return 2;
    }
    bramble::fixtures::Movie movie;
    movie.width = 320;
    movie.height = 180;
    movie.fps = 30;
    movie.frames = 30;
    movie.palette = {0x1B5E20, 0x2E7D32, 0x43A047, 0x66BB6A, 0xA5D6A7, 0xF9A825};
    movie.toneHz = 330.0f;
    const auto bytes = bramble::fixtures::EncodeMovie(movie);
    if (!bytes) {
        std::fprintf(stderr, "bramble-movie: this FFmpeg build cannot write the movie\n");
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    if (!out) {
        std::fprintf(stderr, "bramble-movie: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
