#include <zorv/zorv_stringlist.h>

#include <cstring>
#include <new>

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
    if (text.isEmpty()) return;
    const char* const begin = text.c_str();
    const char* const end = begin + text.length();
    unsigned int pieces = 1;
    for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, separator, end - p))); ++p) ++pieces;

    zorv_string* elements = allocateElements(pieces);
    unsigned int built = 0;
    try {
        const char* start = begin;
        while (built < pieces) {
            const char* stop = static_cast<const char*>(std::memchr(start, separator, end - start));
            if (!stop) stop = end;
            new (elements + built) zorv_string(start, static_cast<unsigned int>(stop - start));
            ++built;
            start = stop + 1;
        }
    } catch (...) {
        destroyElements(elements, built);
        throw;
    }
    elements_ = elements;
    count_ = pieces;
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
