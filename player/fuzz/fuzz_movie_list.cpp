/*
 * Parses the input as a movie list and ignores the result.
 */
#include <cstdint>

#include "movie_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MovieList movies;
    ReadMovieList(data, size, movies);
    return 0;
}
