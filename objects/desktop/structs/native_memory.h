// Memory that native code reaches through 32-bit addresses: structure
// images, the buffers their pointer members point at and the buffers of
// native calls. On the 32-bit player every address fits; on a 64-bit test
// host the blocks are placed below 4 GB so the same 32-bit pointer slots
// and argument words can be exercised there.
#pragma once

#include <cstddef>
#include <cstdint>

// A zeroed block of n bytes (at least one byte is reserved), or null.
void* native_alloc(size_t n);
// Frees a block from native_alloc; null is ignored.
void native_free(void* block);

// The 32-bit address of a block from native_alloc (or of any memory on the
// 32-bit player), and the memory at such an address.
inline uint32_t native_address(const void* p) { return (uint32_t)(uintptr_t)p; }
inline void* native_pointer(uint32_t address) { return (void*)(uintptr_t)address; }
