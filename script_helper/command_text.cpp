#include "command_text.h"

#include <cstdint>
#include <new>

namespace command_text_detail {

namespace {

// Short pieces are copied by two overlapping fixed-size moves the compiler emits in
// place, instead of a library call per piece.
template <typename Word>
inline void copyOverlapping(char* to, const char* from, unsigned int length) noexcept {
    Word head, tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + length - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + length - sizeof tail, &tail, sizeof tail);
}

}  // namespace

unsigned int addLength(unsigned int total, unsigned int length) {
    if (length > static_cast<unsigned int>(-2) - total) throw std::bad_alloc();
    return total + length;
}

char* putPiece(char* cursor, const char* data, unsigned int length) noexcept {
    if (length >= 16) {
        std::memcpy(cursor, data, length);
    } else if (length >= 8) {
        copyOverlapping<std::uint64_t>(cursor, data, length);
    } else if (length >= 4) {
        copyOverlapping<std::uint32_t>(cursor, data, length);
    } else if (length != 0) {
        cursor[0] = data[0];
        cursor[length / 2] = data[length / 2];
        cursor[length - 1] = data[length - 1];
    }
    return cursor + length;
}

}  // namespace command_text_detail
