#include "allocation_counter.h"

#include <cstdlib>
#include <new>

namespace {
std::size_t allocationCount = 0;
std::size_t allocatedBytes = 0;

void* allocate(std::size_t size) {
    ++allocationCount;
    allocatedBytes += size;
    void* block = std::malloc(size ? size : 1);
    if (!block) throw std::bad_alloc();
    return block;
}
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
