/*
 * Reads the input as a movie from its first byte, then reads any movie appended at its end through
 * a window with the same reader.
 */
#include <cstdint>

#include "movie_files.h"
#include "movie_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemorySource source(data, size);
    MovieFileReader reader;
    reader.Attach(&source);
    MovieInfo info;
    reader.ReadInfo(info);
    uint64_t offset, length;
    if (LocateAppendedMovie(source, offset, length, false)) {
        SourceWindow window(source, offset, length);
        reader.Attach(&window);
        reader.ReadInfo(info);
    }
    return 0;
}
