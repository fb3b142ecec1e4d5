#include <zorv/zorv_stringlist.h>

#include <new>

#include "comma_pieces.h"
#include "zorv_string_allocator.h"

namespace {

// Raw storage for `count` elements, released again if a constructor throws.
zorv_string* allocateElements(unsigned int count) {
    if (count > static_cast<unsigned int>(-1) / sizeof(zorv_string)) throw std::bad_alloc();
    return static_cast<zorv_string*>(zorv_string_detail::allocate(std::size_t(count) * sizeof(zorv_string)));
}

void destroyElements(zorv_string* elements, unsigned int count) noexcept {
    while (count != 0) elements[--count].~zorv_string();
    zorv_string_detail::release(elements);
}

}  // namespace

zorv_stringlist::zorv_stringlist() noexcept : elements_(nullptr), count_(0) {}

zorv_stringlist::zorv_stringlist(const zorv_string& text, char separator) : zorv_stringlist() {
    zorv_pieces::walker pieces(text.c_str(), text.length(), separator);
    const unsigned int pieceCount = pieces.count();
    if (pieceCount == 0) return;

    zorv_string* elements = allocateElements(pieceCount);
    unsigned int built = 0;
    try {
        for (zorv_pieces::piece piece; pieces.next(piece);) {
            new (elements + built) zorv_string(piece.data, piece.length);
            ++built;
        }
    } catch (...) {
        destroyElements(elements, built);
        throw;
    }
    elements_ = elements;
    count_ = pieceCount;
}

zorv_stringlist::zorv_stringlist(const zorv_stringlist& other) : zorv_stringlist() {
    if (other.count_ == 0) return;
    zorv_string* elements = allocateElements(other.count_);
    unsigned int built = 0;
    try {
        for (; built < other.count_; ++built) new (elements + built) zorv_string(other.elements_[built]);
    } catch (...) {
        destroyElements(elements, built);
        throw;
    }
    elements_ = elements;
    count_ = other.count_;
}

zorv_stringlist::zorv_stringlist(zorv_stringlist&& other) noexcept : elements_(other.elements_), count_(other.count_) {
    other.elements_ = nullptr;
    other.count_ = 0;
}

zorv_stringlist::~zorv_stringlist() { release(); }

zorv_stringlist& zorv_stringlist::operator=(const zorv_stringlist& other) {
    if (this != &other) {
        zorv_stringlist copy(other);
        *this = static_cast<zorv_stringlist&&>(copy);
    }
    return *this;
}

zorv_stringlist& zorv_stringlist::operator=(zorv_stringlist&& other) noexcept {
    if (this != &other) {
        release();
        elements_ = other.elements_;
        count_ = other.count_;
        other.elements_ = nullptr;
        other.count_ = 0;
    }
    return *this;
}

void zorv_stringlist::release() noexcept {
    if (elements_) destroyElements(elements_, count_);
    elements_ = nullptr;
    count_ = 0;
}
