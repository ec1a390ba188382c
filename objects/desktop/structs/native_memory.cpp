#include "objects/desktop/structs/native_memory.h"

#include <cstdlib>

#if UINTPTR_MAX > 0xFFFFFFFFu && defined(__linux__)
#include <sys/mman.h>
#endif

#if UINTPTR_MAX > 0xFFFFFFFFu && defined(MAP_32BIT)

// Each block is its own low mapping with its length in front.
static const size_t kHeader = 16;

void* native_alloc(size_t n)
{
    if (n > 0x7FFFFFFF) return nullptr;
    size_t total = n + kHeader;
    void* base = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    *(size_t*)base = total;
    return (char*)base + kHeader;
}

void native_free(void* block)
{
    if (!block) return;
    char* base = (char*)block - kHeader;
    munmap(base, *(size_t*)base);
}

#else

// On the 32-bit player every block qualifies; elsewhere a block above 4 GB
// is given back and counts as a failure.
void* native_alloc(size_t n)
{
    void* block = std::calloc(n ? n : 1, 1);
    if (block && (uintptr_t)block > 0xFFFFFFFFu) {
        std::free(block);
        return nullptr;
    }
    return block;
}

void native_free(void* block) { std::free(block); }

#endif
