// Moving short texts without a library call, shared by the string library and by the
// framework's command composing. Header-only, so it crosses no DLL boundary.
#pragma once

#include <cstdint>
#include <cstring>

namespace zorv_bytes {

namespace detail {

// `length` bytes, from sizeof(Word) to twice that, as two overlapping words.
template <typename Word>
inline void moveWords(char* to, const char* from, unsigned int length) noexcept {
    Word head, tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + length - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + length - sizeof tail, &tail, sizeof tail);
}

}  // namespace detail

// Moves `length` bytes; the two ranges may overlap. Up to 16 bytes are moved by a few
// fixed-size loads and stores the compiler emits in place, every byte loaded before any
// is stored; longer texts by memmove.
inline void move(char* to, const char* from, unsigned int length) noexcept {
    if (length > 16) {
        std::memmove(to, from, length);
    } else if (length >= 8) {
        detail::moveWords<std::uint64_t>(to, from, length);
    } else if (length >= 4) {
        detail::moveWords<std::uint32_t>(to, from, length);
    } else if (length != 0) {
        const char first = from[0], middle = from[length / 2], last = from[length - 1];
        to[0] = first;
        to[length / 2] = middle;
        to[length - 1] = last;
    }
}

}  // namespace zorv_bytes
