#include "objects/desktop/structs/native_memory.h"

#include <cstdlib>

#if UINTPTR_MAX > 0xFFFFFFFFu && defined(__linux__)
#include <sys/mman.h>

// Each block is its own low mapping with its length in front.
void* native_alloc(size_t n)
{
    const size_t header = 16;
    if (n > 0x7FFFFFFF) return nullptr;
    size_t total = n + header;
    void* base = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    *(size_t*)base = total;
    return (char*)base + header;
}

void native_free(void* block)
{
    if (!block) return;
    char* base = (char*)block - 16;
    munmap(base, *(size_t*)base);
}

#else

static_assert(UINTPTR_MAX == 0xFFFFFFFFu, "native memory needs 32-bit addresses");

void* native_alloc(size_t n) { return std::calloc(n ? n : 1, 1); }
void native_free(void* block) { std::free(block); }

#endif
