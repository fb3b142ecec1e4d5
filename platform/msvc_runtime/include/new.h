// The allocation functions' declarations as the platform compiler's runtime gives them;
// the definitions are this runtime layer's (operator_new.cpp).
#pragma once

#include <stddef.h>

namespace std {
struct nothrow_t {
    // Explicit, so that a bare {} can't turn into a nothrow_t and pick a nothrow overload by
    // accident.
    explicit nothrow_t() = default;
};
extern const nothrow_t nothrow;
#ifdef __cpp_aligned_new
// A scoped enum does not convert from size_t, which keeps delete(block, size) and delete(block,
// alignment) apart: for a type declared alignas(64) the compiler passes align_val_t{64}, never a
// plain 64.
enum class align_val_t : size_t {};
#endif
}  // namespace std

[[nodiscard]] void* __cdecl operator new(size_t size);
// The noexcept matters to callers: it makes a new expression test the result and skip the
// constructor on null, whereas the throwing form's result is used untested.
[[nodiscard]] void* __cdecl operator new(size_t size, const std::nothrow_t&) noexcept;
[[nodiscard]] void* __cdecl operator new[](size_t size);
[[nodiscard]] void* __cdecl operator new[](size_t size, const std::nothrow_t&) noexcept;
void __cdecl operator delete(void* block) noexcept;
// A delete expression never picks this form; it runs when a constructor throws inside new
// (std::nothrow), to give the block back.
void __cdecl operator delete(void* block, const std::nothrow_t&) noexcept;
void __cdecl operator delete[](void* block) noexcept;
void __cdecl operator delete[](void* block, const std::nothrow_t&) noexcept;
// The compiler may call this or the unsized form for the same block, so both must release it
// alike.
void __cdecl operator delete(void* block, size_t size) noexcept;
void __cdecl operator delete[](void* block, size_t size) noexcept;
#ifdef __cpp_aligned_new
// For types aligned beyond what malloc gives (aligned_new.cpp); blocks of these are
// freed only by the delete forms that take the alignment.
[[nodiscard]] void* __cdecl operator new(size_t size, std::align_val_t alignment);
[[nodiscard]] void* __cdecl operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept;
[[nodiscard]] void* __cdecl operator new[](size_t size, std::align_val_t alignment);
[[nodiscard]] void* __cdecl operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept;
void __cdecl operator delete(void* block, std::align_val_t alignment) noexcept;
void __cdecl operator delete(void* block, std::align_val_t alignment, const std::nothrow_t&) noexcept;
// The size comes before the alignment, the order in which the compiler passes them.
void __cdecl operator delete(void* block, size_t size, std::align_val_t alignment) noexcept;
void __cdecl operator delete[](void* block, std::align_val_t alignment) noexcept;
void __cdecl operator delete[](void* block, std::align_val_t alignment, const std::nothrow_t&) noexcept;
void __cdecl operator delete[](void* block, size_t size, std::align_val_t alignment) noexcept;
#endif

#ifndef __PLACEMENT_NEW_INLINE
#  define __PLACEMENT_NEW_INLINE
// Allocates nothing: the object is built at `where`, whose storage stays the caller's. The macro
// around the pair keeps another header that tests it from defining these inline functions again.
[[nodiscard]] inline void* __cdecl operator new(size_t, void* where) noexcept { return where; }
// Called when a constructor throws during placement new; empty because no memory was taken.
inline void __cdecl operator delete(void*, void*) noexcept {}
#endif
#ifndef __PLACEMENT_VEC_NEW_INLINE
#  define __PLACEMENT_VEC_NEW_INLINE
[[nodiscard]] inline void* __cdecl operator new[](size_t, void* where) noexcept { return where; }
inline void __cdecl operator delete[](void*, void*) noexcept {}
#endif
