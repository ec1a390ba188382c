/*
 * Serves allocations by moving a cursor through malloc'd chunks, which stay linked from the arena
 * so that arena_free_all can release them together; no block is freed on its own.
 */
#include "engine/compiler/compile_arena.h"

#include <cstdlib>
#include <cstring>
#include <new>

struct ArenaChunk {
    ArenaChunk* next;
    alignas(16) char data[1];
};

enum { ARENA_CHUNK_SIZE = 32 * 1024, ARENA_ALIGN = 16 };

void* arena_alloc(CompileArena* arena, size_t size) {
    // Rounds up to a multiple of 16 so the cursor stays aligned: 1 becomes 16, 17 becomes 32.
    size = (size + ARENA_ALIGN - 1) & ~(size_t)(ARENA_ALIGN - 1);
    if (size > arena->left) {
        // A request above 32 KB gets a chunk of exactly its size. Whatever was left in the
        // previous chunk is abandoned.
        size_t data_size = size > (size_t)ARENA_CHUNK_SIZE ? size : (size_t)ARENA_CHUNK_SIZE;
        ArenaChunk* chunk = (ArenaChunk*)malloc(offsetof(ArenaChunk, data) + data_size);
        if (!chunk) throw std::bad_alloc();
        chunk->next = arena->chunks;
        arena->chunks = chunk;
        arena->cursor = chunk->data;
        arena->left = data_size;
    }
    void* block = arena->cursor;
    arena->cursor += size;
    arena->left -= size;
    memset(block, 0, size);
    return block;
}

char* arena_strndup(CompileArena* arena, const char* text, size_t n) {
    char* copy = (char*)arena_alloc(arena, n + 1);
    // The terminating NUL is the extra byte arena_alloc already zeroed.
    memcpy(copy, text, n);
    return copy;
}

char* arena_strdup(CompileArena* arena, const char* text) { return arena_strndup(arena, text, strlen(text)); }

void arena_free_all(CompileArena* arena) {
    for (ArenaChunk* chunk = arena->chunks; chunk;) {
        ArenaChunk* next = chunk->next;
        free(chunk);
        chunk = next;
    }
    *arena = CompileArena{};
}
