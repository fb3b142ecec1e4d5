/*
 * Routes allocation and release through two function pointers, which start at the global operator
 * new and delete and can be replaced at run time.
 */
#include "zorv_string_allocator.h"

#include <new>

namespace {

void* defaultAllocate(std::size_t size) { return ::operator new(size); }
void defaultRelease(void* block) { ::operator delete(block); }

zorv_allocate_fn currentAllocate = defaultAllocate;
zorv_release_fn currentRelease = defaultRelease;

}  // namespace

void zorv_string_set_allocator(zorv_allocate_fn allocate, zorv_release_fn release) noexcept {
    currentAllocate = allocate ? allocate : defaultAllocate;
    currentRelease = release ? release : defaultRelease;
}

namespace zorv_string_detail {

void* allocate(std::size_t size) { return currentAllocate(size); }
void release(void* block) noexcept {
    // The null test spares an installed release function from handling null.
    if (block) currentRelease(block);
}

}  // namespace zorv_string_detail
