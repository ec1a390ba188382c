// swf-write OUT.swf [--size W H] [--rate FPS] [--background RRGGBB] ITEM...
// Writes a small movie for the Flash control stand-in. Items, in order:
//   --fscommand CMD ARG   a DoAction whose GetURL is "FSCommand:CMD" with ARG
//   --flashcall REQUEST   a DoAction whose GetURL is "FlashCall:REQUEST"
//   --frame               ends the current frame
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "swf_writer.h"

static int usage()
{
    std::fprintf(stderr,
                 "usage: swf-write OUT.swf [--size W H] [--rate FPS] [--background RRGGBB] "
                 "{--fscommand CMD ARG | --flashcall REQUEST | --frame}...\n");
    return 2;
}

int main(int argc, char** argv)
{
    if (argc < 2) return usage();
    swf::WriterOptions options;
    int i = 2;
    for (; i < argc; i++) {
        if (!std::strcmp(argv[i], "--size") && i + 2 < argc) {
            options.width_px = std::atoi(argv[++i]);
            options.height_px = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--rate") && i + 1 < argc) {
            options.frame_rate = (uint16_t)(std::atoi(argv[++i]) << 8);
        } else {
            break;
        }
    }
    swf::Writer movie(options);
    bool open_frame = false;
    for (; i < argc; i++) {
        std::string item = argv[i];
        if (item == "--background" && i + 1 < argc) {
            movie.set_background((uint32_t)std::strtoul(argv[++i], nullptr, 16));
        } else if (item == "--fscommand" && i + 2 < argc) {
            movie.get_url(std::string("FSCommand:") + argv[i + 1], argv[i + 2]);
            i += 2;
            open_frame = true;
        } else if (item == "--flashcall" && i + 1 < argc) {
            movie.get_url(std::string("FlashCall:") + argv[++i], "");
            open_frame = true;
        } else if (item == "--frame") {
            movie.show_frame();
            open_frame = false;
        } else {
            return usage();
        }
    }
    if (open_frame) movie.show_frame();
    if (!swf::write_file(argv[1], movie.finish())) {
        std::fprintf(stderr, "swf-write: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
