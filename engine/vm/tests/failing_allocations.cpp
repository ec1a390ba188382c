/*
 * Counts down a shared allowance in the throwing operator new, which the other forms of new call,
 * and throws std::bad_alloc once it is used up. The constructor sets the allowance and the
 * destructor switches the limit off with -1. Memory comes from malloc, so the forms of delete
 * simply call free.
 */
#include "engine/vm/tests/failing_allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Allocations that still succeed; negative while no FailingAllocations lives.
std::atomic<long> remaining{-1};
}  // namespace

FailingAllocations::FailingAllocations(long succeeding) { remaining = succeeding; }
FailingAllocations::~FailingAllocations() { remaining = -1; }

void* operator new(std::size_t n)
{
    long left = remaining.load();
    if (left == 0) throw std::bad_alloc();
    // With 2 left, two calls succeed, leaving 1 and then 0, and the third throws.
    if (left > 0) remaining = left - 1;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& tag) noexcept { return ::operator new(n, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
