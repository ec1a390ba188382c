// The compile arena: tokens, syntax nodes, names, scopes and instruction
// records of one compilation live here and go together when it ends.
#pragma once

#include <cstddef>

struct ArenaChunk;

struct CompileArena {
    ArenaChunk* chunks;
    char* cursor;
    size_t left;
};

// Zero-filled, suitably aligned memory for the rest of the compilation.
// Throws std::bad_alloc when memory runs out.
void* arena_alloc(CompileArena* arena, size_t size);
// A NUL-terminated copy of n bytes.
char* arena_strndup(CompileArena* arena, const char* text, size_t n);
char* arena_strdup(CompileArena* arena, const char* text);
void arena_free_all(CompileArena* arena);

template <typename T> T* arena_new(CompileArena* arena) { return (T*)arena_alloc(arena, sizeof(T)); }
template <typename T> T* arena_array(CompileArena* arena, size_t n) { return (T*)arena_alloc(arena, sizeof(T) * n); }
