// The one place where the string library obtains and returns memory.
//
// By default it uses the global operator new and operator delete. A test may install
// its own pair (for fault injection across the library's DLL boundary, where a test
// executable's replacement of operator new does not reach); `allocate` reports
// failure by throwing std::bad_alloc. Passing null restores the default pair.
// Install a pair only while the library holds no memory from the previous one.
#pragma once

#include <cstddef>

#include <zorv/zorv_string_export.h>

using zorv_allocate_fn = void* (*)(std::size_t size);
using zorv_release_fn = void (*)(void* block);

ZORV_STRING_API void zorv_string_set_allocator(zorv_allocate_fn allocate, zorv_release_fn release) noexcept;

namespace zorv_string_detail {
void* allocate(std::size_t size);
void release(void* block) noexcept;
}  // namespace zorv_string_detail
