// pack-player <base program> <project folder> <output program>
#include <cstdio>
#include <stdexcept>

#include "pack_player_win32.h"

// The whole project is read and compiled before the output is touched, so a bad project leaves an
// existing output file alone. Project errors arrive as exceptions, writing errors mostly through
// error; both exit with 1, wrong usage with 2.
int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: pack-player <base program> <project folder> <output program>\n");
        return 2;
    }
    try {
        ProjectBuild build = BuildProjectFolder(argv[2]);
        std::string error;
        if (!WritePlayerExecutable(argv[1], build, argv[3], error)) {
            std::fprintf(stderr, "pack-player: %s\n", error.c_str());
            return 1;
        }
        std::printf("pack-player: wrote %s (%u resources, %u archive bytes)\n", argv[3],
                    static_cast<unsigned>(build.resources.size()), static_cast<unsigned>(build.archive.size()));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pack-player: %s\n", e.what());
        return 1;
    }
}
