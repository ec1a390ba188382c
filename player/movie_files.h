// Which files are movies the player can open, and their header values. A
// movie is a ".swf" file or an executable with a movie appended to it (the
// movie, then a 32-bit value and the movie's 32-bit length).
#pragma once

#include <string>

#include "movie_header.h"

bool IsMovieFile(const std::string& path);
bool HasAppendedMovie(const std::string& path);
// Clears info (background -1) and fills it from the movie or the movie
// appended to an executable. The appended movie is read in place, so no
// temporary copy is ever left behind.
void ReadMovieInfo(const std::string& path, MovieInfo& info);
void GetMovieSize(const std::string& path, int& width, int& height);

// Where an appended movie lies in a source; false when there is none.
bool LocateAppendedMovie(ArchiveSource& source, uint64_t& offset, uint64_t& length, bool check_length);
