// The script heap: a segregated-fit allocator over 100 KB chunks with
// mark-and-sweep collection.
//
// Block layout: an 8-byte header (the 32-bit header word and padding, so
// that every block's data is 8-byte aligned for doubles and 64-bit
// integers), then the data. Header word: bits 2-31 the data size in bytes,
// bit 0 the mark, bit 1 "has a finalizer" (its procedure is the block's first
// data word). A free block keeps the next free block of its list in its first
// data word.
//
// Sizes are rounded up to a power of two of at least kHeapMinBlock bytes;
// size class c holds free blocks of 2^(c+2) to 2^(c+3)-1 bytes (class 0 for
// sizes below 8, class 19 for everything from 2^21 up).
//
// Invariant: blocks never move; finalizers run inside the sweep, on the
// engine's thread, and must neither allocate from the script heap nor call
// scripts (a host entry refuses to run script code while vm->in_collection
// is set). Outside a collection no block carries a mark.
#pragma once

#include <cstddef>
#include <cstdint>

struct ScriptVM;
struct HeapChunk;

enum : size_t {
    kHeapClasses = 20,
    kHeapChunkSize = 102400,
    kHeapChunkHeader = 16,
    kHeapBlockHeader = 8,
    kHeapMinBlock = 8,
    kHeapThreshold = 0x200000,
    kHeapMaxRequest = (size_t)1 << 28,  // larger requests are "Out of memory"
};

typedef void (*HeapFinalizer)(void* data);

struct HeapState {
    HeapChunk* chunks;
    void* free_lists[kHeapClasses];
    uint32_t nonempty_lists;  // bit c set when free_lists[c] is not empty
    size_t total_bytes;
    size_t threshold;
    size_t bytes_in_use;
    size_t bytes_free;
    uint32_t collections;
};

void* heap_alloc(ScriptVM* vm, size_t n);
// As heap_alloc but answers null instead of raising when memory is exhausted.
void* heap_try_alloc(ScriptVM* vm, size_t n);
void* heap_alloc_destroyable(ScriptVM* vm, size_t n);
void* heap_alloc_cleared(ScriptVM* vm, size_t n);
void heap_free(ScriptVM* vm, void* data);
void* heap_realloc(ScriptVM* vm, void* data, size_t n);
// Gives the part of a block past its first n bytes (n rounded up to 8) back
// as a free block, when that part can hold one; the data stays in place.
void heap_shrink(ScriptVM* vm, void* data, size_t n);
unsigned heap_size_class(size_t size);
size_t heap_block_size(const void* data);
int heap_mark_block(void* data);
int heap_is_marked(const void* data);
// Sweep phase alone: frees every unmarked block (with nothing marked, the
// whole heap); answers the bytes of the surviving blocks.
size_t heap_sweep(ScriptVM* vm);
// Clears every block's mark: a mark phase that could not finish.
void heap_clear_marks(ScriptVM* vm);
// Checked builds: walks the heap and asserts that every header is sound and
// no block is marked. Does nothing elsewhere.
void heap_check(ScriptVM* vm);
void heap_release_chunks(ScriptVM* vm);
