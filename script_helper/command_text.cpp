#include "command_text.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace {

// Most pieces are a few bytes: these are copied by two overlapping fixed-size moves
// the compiler emits in place, instead of a library call per piece.
template <typename Word>
inline void copyOverlapping(char* to, const char* from, unsigned int length) noexcept {
    Word head, tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + length - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + length - sizeof tail, &tail, sizeof tail);
}

inline void copyPiece(char* to, const char* from, unsigned int length) noexcept {
    if (length >= 16) {
        std::memcpy(to, from, length);
    } else if (length >= 8) {
        copyOverlapping<std::uint64_t>(to, from, length);
    } else if (length >= 4) {
        copyOverlapping<std::uint32_t>(to, from, length);
    } else if (length != 0) {
        to[0] = from[0];
        to[length / 2] = from[length / 2];
        to[length - 1] = from[length - 1];
    }
}

}  // namespace

composed_command::composed_command(std::initializer_list<text_piece> pieces) : text_(area_), length_(0) {
    unsigned int total = 0;
    for (const text_piece& piece : pieces) {
        if (piece.length > static_cast<unsigned int>(-2) - total) throw std::bad_alloc();
        total += piece.length;
    }
    if (total >= kStackArea) text_ = new char[total + 1];
    char* cursor = text_;
    for (const text_piece& piece : pieces) {
        copyPiece(cursor, piece.data, piece.length);
        cursor += piece.length;
    }
    *cursor = '\0';
    length_ = total;
}

composed_command::~composed_command() {
    if (text_ != area_) delete[] text_;
}
