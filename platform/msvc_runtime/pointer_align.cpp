// std::align: the first address at or after `pointer` aligned to `alignment` (a power
// of two) with `size` bytes after it within `space`; moves `pointer` there and takes
// the skipped bytes off `space`. Null, with both left alone, when that does not fit.
#include <cstdint>
#include <memory>

void* std::align(std::size_t alignment, std::size_t size, void*& pointer, std::size_t& space) {
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(pointer);
    const std::size_t skipped = static_cast<std::size_t>((alignment - address % alignment) % alignment);
    if (size > space || skipped > space - size) return nullptr;
    pointer = static_cast<char*>(pointer) + skipped;
    space -= skipped;
    return pointer;
}
