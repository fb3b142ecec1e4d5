// The allocation functions for over-aligned types: the runtime DLL's _aligned_malloc;
// when it fails, the new handler (_callnewh) and another try while the handler says it
// freed something; then std::bad_alloc. The nothrow forms give null instead of
// throwing. Such blocks go back through _aligned_free. Nothing here needs the other
// allocation functions, so that a module may replace those alone.
#include <cstdlib>
#include <new>

extern "C" int __cdecl _callnewh(size_t size);

namespace {

void* allocate(size_t size, std::align_val_t alignment) {
    for (;;) {
        if (void* block = _aligned_malloc(size ? size : 1, static_cast<size_t>(alignment))) return block;
        if (_callnewh(size) == 0) throw std::bad_alloc();
    }
}

void* tryAllocate(size_t size, std::align_val_t alignment) noexcept {
    try {
        return allocate(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

void* __cdecl operator new(size_t size, std::align_val_t alignment) { return allocate(size, alignment); }
void* __cdecl operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return tryAllocate(size, alignment);
}
void* __cdecl operator new[](size_t size, std::align_val_t alignment) { return allocate(size, alignment); }
void* __cdecl operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return tryAllocate(size, alignment);
}
void __cdecl operator delete(void* block, std::align_val_t) noexcept { _aligned_free(block); }
void __cdecl operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { _aligned_free(block); }
void __cdecl operator delete(void* block, size_t, std::align_val_t) noexcept { _aligned_free(block); }
void __cdecl operator delete[](void* block, std::align_val_t) noexcept { _aligned_free(block); }
void __cdecl operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { _aligned_free(block); }
void __cdecl operator delete[](void* block, size_t, std::align_val_t) noexcept { _aligned_free(block); }
