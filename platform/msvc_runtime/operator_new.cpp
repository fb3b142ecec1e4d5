// The allocation functions: malloc; when it fails, the runtime DLL's new handler
// (_callnewh) and another try while the handler says it freed something; then
// std::bad_alloc. The nothrow forms give null instead of throwing.
#include <cstdlib>
#include <new>

extern "C" int __cdecl _callnewh(size_t size);

namespace std {
const nothrow_t nothrow{};
}

void* __cdecl operator new(size_t size) {
    for (;;) {
        if (void* block = malloc(size ? size : 1)) return block;
        if (_callnewh(size) == 0) throw std::bad_alloc();
    }
}

void* __cdecl operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

void* __cdecl operator new[](size_t size) { return ::operator new(size); }
void* __cdecl operator new[](size_t size, const std::nothrow_t&) noexcept { return ::operator new(size, std::nothrow); }
void __cdecl operator delete(void* block) noexcept { free(block); }
void __cdecl operator delete(void* block, const std::nothrow_t&) noexcept { free(block); }
void __cdecl operator delete[](void* block) noexcept { free(block); }
void __cdecl operator delete[](void* block, const std::nothrow_t&) noexcept { free(block); }
void __cdecl operator delete(void* block, size_t) noexcept { free(block); }
void __cdecl operator delete[](void* block, size_t) noexcept { free(block); }
