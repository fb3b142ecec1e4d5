/*
 * Replaces the program's global new and delete with versions over malloc and free that add to two
 * running totals, and gives the string library the same allocating function. Nothing resets the
 * totals, so a stretch of work is measured by subtracting two readings.
 */
#include "allocation_counter.h"

#include <cstdlib>
#include <new>

#include "zorv_string_allocator.h"

namespace {
std::size_t allocationCount = 0;
std::size_t allocatedBytes = 0;

void* allocate(std::size_t size) {
    ++allocationCount;
    allocatedBytes += size;
    // malloc(0) may return null, which would be taken for exhaustion here, so an empty request
    // gets one byte.
    void* block = std::malloc(size ? size : 1);
    if (!block) throw std::bad_alloc();
    return block;
}
void release(void* block) { std::free(block); }

// The string library allocates through this pair too, wherever it is a DLL of its own.
const bool countsStrings = (zorv_string_set_allocator(allocate, release), true);
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace allocation_counter {
std::size_t allocations() { return allocationCount; }
std::size_t bytes() { return allocatedBytes; }
}  // namespace allocation_counter
