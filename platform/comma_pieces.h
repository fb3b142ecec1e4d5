// Walking the pieces of a separated list where they stand, copying nothing: the one
// reading of such a list, shared by zorv_stringlist's split and by the framework, which
// reads the host's comma lists as that split would. Header-only, so it crosses no DLL
// boundary.
//
// The pieces are what lies between separators, in order, empty pieces included: "a,,b"
// gives a, "", b; "a," gives a, ""; the empty text gives none.
#pragma once

#include <cstddef>
#include <cstring>

namespace zorv_pieces {

struct piece {
    const char* data;
    unsigned int length;
};

class walker {
public:
    walker(const char* text, unsigned int length, char separator = ',') noexcept
        : next_(length != 0 ? text : nullptr), end_(text + length), separator_(separator) {}

    // Puts the next piece into `out`; false, with `out` unchanged, when none is left.
    bool next(piece& out) noexcept {
        if (!next_) return false;
        const char* const stop = find(next_);
        out.data = next_;
        out.length = static_cast<unsigned int>((stop ? stop : end_) - next_);
        next_ = stop ? stop + 1 : nullptr;
        return true;
    }

    // How many pieces are left, without moving on.
    unsigned int count() const noexcept {
        if (!next_) return 0;
        unsigned int pieces = 1;
        for (const char* at = next_; (at = find(at)); ++at) ++pieces;
        return pieces;
    }

private:
    // The first separator from `from` on, or null.
    const char* find(const char* from) const noexcept {
        return static_cast<const char*>(std::memchr(from, separator_, static_cast<std::size_t>(end_ - from)));
    }

    const char* next_;  // the start of the next piece; null once the last is taken
    const char* end_;
    char separator_;
};

}  // namespace zorv_pieces
