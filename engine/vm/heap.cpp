#include "engine/vm/heap.h"

#include <cstdlib>
#include <cstring>

#include "engine/vm/check.h"
#include "engine/vm/class.h"
#include "engine/vm/error.h"
#include "engine/vm/vm.h"

// Under AddressSanitizer the data of free blocks (past the free-list link)
// is poisoned, so a value that nothing rooted is reported when it is used
// after the sweep took it back, instead of reading whatever came next.
#if defined(__SANITIZE_ADDRESS__)
#define QV_HEAP_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_HEAP_POISON 1
#endif
#endif
#if QV_HEAP_POISON
#include <sanitizer/asan_interface.h>
static void poison_free_data(void* data, size_t size) {
    if (size > sizeof(void*)) ASAN_POISON_MEMORY_REGION((char*)data + sizeof(void*), size - sizeof(void*));
}
static void unpoison(void* data, size_t size) { ASAN_UNPOISON_MEMORY_REGION(data, size); }
#else
static void poison_free_data(void*, size_t) {}
static void unpoison(void*, size_t) {}
#endif

struct HeapChunk {
    HeapChunk* next;
    size_t bytes;  // bytes after the chunk header
};
static_assert(sizeof(HeapChunk) <= kHeapChunkHeader, "chunk header fits");

enum : uint32_t { kMarkBit = 1, kFinalizerBit = 2 };

// Every block's size is a multiple of 8 and at least kHeapMinBlock, so a
// header word's bits 2 to 4 are always clear; blocks lie back to back from a
// chunk's first block to its end. The mark bit is set only while a
// collection runs.
static uint32_t& header_of(const void* data) { return *(uint32_t*)((char*)data - kHeapBlockHeader); }
static size_t size_of(const void* data) { return header_of(data) >> 2; }
static void set_header(void* data, size_t size, uint32_t bits) { header_of(data) = (uint32_t)(size << 2) | bits; }
static void*& free_link(void* data) { return *(void**)data; }
static char* chunk_first(HeapChunk* c) { return (char*)c + kHeapChunkHeader + kHeapBlockHeader; }
static char* chunk_end(HeapChunk* c) { return (char*)c + kHeapChunkHeader + c->bytes; }

static unsigned floor_log2(size_t n) {  // n > 0
#if defined(__GNUC__)
    return (unsigned)(sizeof(unsigned long long) * 8 - 1 - __builtin_clzll((unsigned long long)n));
#else
    unsigned log2 = 0;
    while ((n >> (log2 + 1)) != 0) log2++;
    return log2;
#endif
}

unsigned heap_size_class(size_t size) {
    if (size < 8) return 0;
    unsigned c = floor_log2(size) - 2;
    return c > kHeapClasses - 1 ? kHeapClasses - 1 : c;
}

size_t heap_block_size(const void* data) { return size_of(data); }

static bool header_is_sane(const void* data) {
    uint32_t header = header_of(data);
    return (header & 0x1C) == 0 && size_of(data) >= kHeapMinBlock;
}

static void push_free(ScriptVM* vm, void* data) {
    QV_ASSERT(header_is_sane(data) && !(header_of(data) & kMarkBit));
    unsigned c = heap_size_class(size_of(data));
    free_link(data) = vm->heap.free_lists[c];
    vm->heap.free_lists[c] = data;
    vm->heap.nonempty_lists |= 1u << c;
}

static size_t round_request(size_t n) {
    if (n <= kHeapMinBlock) return kHeapMinBlock;
    return (size_t)1 << (floor_log2(n - 1) + 1);
}

static unsigned lowest_bit(uint32_t bits) {  // bits != 0
#if defined(__GNUC__)
    return (unsigned)__builtin_ctz(bits);
#else
    unsigned c = 0;
    while (!(bits & 1)) bits >>= 1, c++;
    return c;
#endif
}

// First fit from the request's class upward; unlinks and answers the block.
// Lists below the top class hold only blocks of at least their class's
// power of two, which the rounded request a is, so their first block fits;
// the bit set of non-empty lists skips the empty ones.
static void* take_free_block(ScriptVM* vm, size_t a) {
    uint32_t candidates = vm->heap.nonempty_lists & ~((1u << heap_size_class(a)) - 1);
    while (candidates) {
        unsigned c = lowest_bit(candidates);
        candidates &= candidates - 1;
        void** link = &vm->heap.free_lists[c];
        for (void* block = *link; block; link = &free_link(block), block = *link) {
            // A free list holds unmarked blocks of its own class only.
            QV_ASSERT(header_is_sane(block) && heap_size_class(size_of(block)) == c && !(header_of(block) & kMarkBit));
            if (size_of(block) >= a) {
                *link = free_link(block);
                if (!vm->heap.free_lists[c]) vm->heap.nonempty_lists &= ~(1u << c);
                // The next allocation of this class starts by reading that
                // block's header and link: fetch it while this one is used.
#if defined(__GNUC__)
                if (*link) __builtin_prefetch((char*)*link - kHeapBlockHeader, 1);
#endif
                return block;
            }
        }
    }
    return nullptr;
}

static bool add_chunk(ScriptVM* vm, size_t a) {
    size_t bytes = kHeapChunkSize;
    if (a + kHeapChunkHeader + kHeapBlockHeader > bytes) bytes = a + kHeapChunkHeader + kHeapBlockHeader;
    HeapChunk* chunk = (HeapChunk*)malloc(bytes);
    if (!chunk) return false;
    chunk->bytes = bytes - kHeapChunkHeader;
    chunk->next = vm->heap.chunks;
    vm->heap.chunks = chunk;
    vm->heap.total_bytes += bytes;
    void* block = chunk_first(chunk);
    set_header(block, chunk->bytes - kHeapBlockHeader, 0);
    push_free(vm, block);
    vm->heap.bytes_free += size_of(block);
    poison_free_data(block, size_of(block));
    return true;
}

void* heap_try_alloc(ScriptVM* vm, size_t n) {
    // Finalisers and mark procedures never allocate: the sweep is rebuilding
    // the free lists, and marking is walking what allocation would change.
    QV_ASSERT(!vm->in_collection);
    if (n > kHeapMaxRequest) return nullptr;
    size_t a = round_request(n);
    void* block = take_free_block(vm, a);
    if (!block) {
        if (!add_chunk(vm, a)) return nullptr;
        block = take_free_block(vm, a);
    }
    size_t size = size_of(block);
    unpoison(block, size);
    if (size >= a + kHeapBlockHeader + kHeapMinBlock) {
        void* rest = (char*)block + a + kHeapBlockHeader;
        set_header(rest, size - a - kHeapBlockHeader, 0);
        push_free(vm, rest);
        poison_free_data(rest, size_of(rest));
        vm->heap.bytes_free -= kHeapBlockHeader;
        size = a;
    }
    set_header(block, size, 0);
    vm->heap.bytes_free -= size;
    vm->heap.bytes_in_use += size;
    return block;
}

void* heap_alloc(ScriptVM* vm, size_t n) {
    void* block = heap_try_alloc(vm, n);
    if (!block) vm_raise_out_of_memory(vm);
    return block;
}

void* heap_alloc_cleared(ScriptVM* vm, size_t n) {
    void* block = heap_alloc(vm, n);
    memset(block, 0, n);
    return block;
}

void* heap_alloc_destroyable(ScriptVM* vm, size_t n) {
    void* block = heap_alloc_cleared(vm, n < sizeof(void*) ? sizeof(void*) : n);
    header_of(block) |= kFinalizerBit;
    return block;
}

void heap_free(ScriptVM* vm, void* data) {
    if (!data) return;
    QV_ASSERT(header_is_sane(data) && !vm->in_collection);
    if (data == vm->concat_text) vm->concat_text = nullptr;
    header_of(data) &= ~(kMarkBit | kFinalizerBit);
    push_free(vm, data);
    vm->heap.bytes_free += size_of(data);
    poison_free_data(data, size_of(data));
}

void* heap_realloc(ScriptVM* vm, void* data, size_t n) {
    if (!data) return heap_alloc(vm, n);
    size_t old = size_of(data);
    if (old >= n) return data;
    void* block = heap_alloc(vm, n);
    memcpy(block, data, old);
    heap_free(vm, data);
    return block;
}

void heap_shrink(ScriptVM* vm, void* data, size_t n) {
    QV_ASSERT(header_is_sane(data) && !vm->in_collection);
    size_t keep = n < kHeapMinBlock ? kHeapMinBlock : (n + 7) & ~(size_t)7;
    size_t size = size_of(data);
    if (size < keep + kHeapBlockHeader + kHeapMinBlock) return;
    void* rest = (char*)data + keep + kHeapBlockHeader;
    set_header(rest, size - keep - kHeapBlockHeader, 0);
    header_of(data) = (uint32_t)(keep << 2) | (header_of(data) & (kMarkBit | kFinalizerBit));
    if (data == vm->concat_text) vm->concat_text = nullptr;
    push_free(vm, rest);
    vm->heap.bytes_free += size_of(rest);
    poison_free_data(rest, size_of(rest));
}

int heap_mark_block(void* data) {
    if (!data || (header_of(data) & kMarkBit)) return 0;
    QV_ASSERT(header_is_sane(data));
    header_of(data) |= kMarkBit;
    return 1;
}

int heap_is_marked(const void* data) { return !data || (header_of(data) & kMarkBit) ? 1 : 0; }

// Runs a garbage block's finalizer. Class descriptors wait until the sweep
// has finalized every host object, whose delete procedures may still read
// their class data.
static void finalize(ScriptVM* vm, void* data) {
    if (!(header_of(data) & kFinalizerBit)) return;
    HeapFinalizer finalizer = *(HeapFinalizer*)data;
    if (!finalizer) return;
    if (finalizer == class_finalize) {
        // Never allocates: class_define keeps room for every descriptor.
        QV_ASSERT(vm->dying_classes.size() < vm->dying_classes.capacity());
        vm->dying_classes.push_back((ClassDescriptor*)data);
        return;
    }
    // The sweep must finish whatever a host's delete procedure does: a
    // half-swept heap has lost its free lists.
    try {
        finalizer(data);
    } catch (...) {
    }
}

size_t heap_sweep(ScriptVM* vm) {
    QV_ASSERT(vm->in_collection);
    HeapState& heap = vm->heap;
    for (void*& list : heap.free_lists) list = nullptr;
    heap.nonempty_lists = 0;
    heap.bytes_in_use = 0;
    heap.bytes_free = 0;
    vm->dying_classes.clear();
    vm->concat_text = nullptr;
    for (HeapChunk* chunk = heap.chunks; chunk; chunk = chunk->next) {
        char* end = chunk_end(chunk);
        char* block = chunk_first(chunk);
        while (block < end) {
            QV_ASSERT(header_is_sane(block) && block + size_of(block) <= end);
            if (header_of(block) & kMarkBit) {
                header_of(block) &= ~kMarkBit;
                heap.bytes_in_use += size_of(block);
                block += size_of(block) + kHeapBlockHeader;
                continue;
            }
            finalize(vm, block);
            size_t merged = size_of(block);
            char* next = block + merged + kHeapBlockHeader;
            while (next < end && !(header_of(next) & kMarkBit)) {
                finalize(vm, next);
                merged += size_of(next) + kHeapBlockHeader;
                next = block + merged + kHeapBlockHeader;
            }
            set_header(block, merged, 0);
            push_free(vm, block);
            heap.bytes_free += merged;
            block = next;
        }
    }
    // Descriptor fields past the first word stay intact until the memory is
    // reused, which cannot happen before this point.
    for (ClassDescriptor* dying : vm->dying_classes) class_finalize(dying);
    vm->dying_classes.clear();
#if QV_HEAP_POISON
    for (void* list : heap.free_lists)
        for (void* block = list; block; block = free_link(block)) poison_free_data(block, size_of(block));
#endif
    return heap.bytes_in_use;
}

// Walks every block of every chunk.
template <class Visit>
static void for_each_block(ScriptVM* vm, Visit&& visit) {
    for (HeapChunk* chunk = vm->heap.chunks; chunk; chunk = chunk->next) {
        char* end = chunk_end(chunk);
        for (char* block = chunk_first(chunk); block < end; block += size_of(block) + kHeapBlockHeader) {
            QV_ASSERT(header_is_sane(block) && block + size_of(block) <= end);
            visit(block);
        }
    }
}

void heap_clear_marks(ScriptVM* vm) {
    for_each_block(vm, [](char* block) { header_of(block) &= ~kMarkBit; });
}

void heap_check(ScriptVM* vm) {
#if QV_CHECKED
    for_each_block(vm, [](char* block) { QV_ASSERT(!(header_of(block) & kMarkBit)); });
#else
    (void)vm;
#endif
}

void heap_release_chunks(ScriptVM* vm) {
    while (vm->heap.chunks) {
        HeapChunk* next = vm->heap.chunks->next;
        unpoison(vm->heap.chunks, kHeapChunkHeader + vm->heap.chunks->bytes);
        free(vm->heap.chunks);
        vm->heap.chunks = next;
    }
    for (void*& list : vm->heap.free_lists) list = nullptr;
    vm->heap.nonempty_lists = 0;
    vm->concat_text = nullptr;
    vm->heap.total_bytes = vm->heap.bytes_in_use = vm->heap.bytes_free = 0;
}
