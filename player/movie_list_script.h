// The movie list as scripts see it (global getMovies).
#pragma once

#include "engine/vm/vm.h"
#include "movie_list.h"

// Fills the script array with the names of the entries that are movies, at
// indices 0, 1, 2 ... in list order; answers their number.
int64_t BuildMovieNameArray(ScriptVM* vm, const ScriptValue& array, const MovieList& movies);
