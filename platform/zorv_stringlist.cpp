/*
 * Holds a list of strings as one raw block of elements and a count, built either by cutting a text
 * at a separator or by copying another list. Both constructors find the number of elements first,
 * allocate once and construct the strings in place. The iterators are bare element pointers, so
 * they hold only while the list lives.
 */
#include <zorv/zorv_stringlist.h>

#include <new>

#include "comma_pieces.h"
#include "zorv_string_allocator.h"
#include "zorv_string_internals.h"

using internals = zorv_string_internals;

namespace {

// Raw storage for `count` elements, released again if a constructor throws.
zorv_string* allocateElements(unsigned int count) {
    // Keeps the byte count from wrapping where size_t is 32 bits wide.
    if (count > static_cast<unsigned int>(-1) / sizeof(zorv_string)) throw std::bad_alloc();
    return static_cast<zorv_string*>(zorv_string_detail::allocate(std::size_t(count) * sizeof(zorv_string)));
}

void destroyElements(zorv_string* elements, unsigned int count) noexcept {
    while (count != 0) elements[--count].~zorv_string();
    zorv_string_detail::release(elements);
}

}  // namespace

bool zorv_stringlistIterator::operator!=(const zorv_stringlistIterator& other) const {
    return element_ != other.element_;
}

zorv_string& zorv_stringlistIterator::operator*() const { return *element_; }

zorv_stringlistIterator zorv_stringlistIterator::operator++() {
    ++element_;
    return *this;
}

zorv_stringlist::zorv_stringlist() : elements_(nullptr), count_(0) {}

zorv_stringlist::zorv_stringlist(const zorv_string& text, char separator) : zorv_stringlist() {
    zorv_pieces::walker pieces(internals::data(text), internals::length(text), separator);
    const unsigned int pieceCount = pieces.count();
    if (pieceCount == 0) return;

    zorv_string* elements = allocateElements(pieceCount);
    unsigned int built = 0;
    try {
        for (zorv_pieces::piece piece; pieces.next(piece);) {
            internals::construct(elements + built, piece.data, piece.length);
            // Counted only after construction succeeds, so the handler destroys exactly the
            // finished elements.
            ++built;
        }
    } catch (...) {
        destroyElements(elements, built);
        throw;
    }
    // Set last on purpose: after delegation a throw also runs the destructor, which must still
    // find null here or it would destroy the elements a second time.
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

zorv_stringlist::~zorv_stringlist() {
    if (elements_) destroyElements(elements_, count_);
}

const zorv_stringlistIterator zorv_stringlist::begin() const { return internals::iteratorAt(elements_); }

// For an empty list this is null plus 0, equal to begin(), so a loop ends at once.
const zorv_stringlistIterator zorv_stringlist::end() const { return internals::iteratorAt(elements_ + count_); }
