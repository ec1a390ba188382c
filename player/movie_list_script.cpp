/*
 * Copies movie names from the native list into a script array, rooting what the collector could
 * otherwise reclaim.
 */
#include "movie_list_script.h"

#include "engine/vm/array.h"
#include "engine/vm/string.h"

int64_t BuildMovieNameArray(ScriptVM* vm, const ScriptValue& array, const MovieList& movies)
{
    int64_t count = 0;
    TemporaryRoots roots(vm);
    roots.add(&array);  // new strings may start a collection
    for (const auto& name : MovieNames(movies)) {
        // Starts undefined so the root covers a valid value before the string exists.
        ScriptValue text = value_undefined();
        TemporaryRoots text_root(vm);
        text_root.add(&text);
        string_from_ansi(vm, &text, name.data(), name.size());
        array_set_element(vm, array, text, static_cast<uint64_t>(count++));
    }
    return count;
}
