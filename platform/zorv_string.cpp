/*
 * Keeps a text as a pointer, a length and a capacity, the pointer leading into the object's own
 * small area until a longer text needs a heap block. The other constructors start from the default
 * one's empty inline text and fill it through shared helpers, which set the length and the NUL
 * together. When a text outgrows its room, the new block is obtained and filled before the old one
 * is released, so a throwing allocation leaves it intact. Formatting, splitting and joining build
 * on these same helpers.
 */
#include <zorv/zorv_string.h>

#include <climits>
#include <cstring>
#include <new>

#include "byte_move.h"
#include "decimal_format.h"
#include "string_census.h"
#include "text_length.h"
#include "zorv_string_allocator.h"
#include "zorv_string_internals.h"

using internals = zorv_string_internals;

namespace {

// A buffer for `capacity` characters and the NUL behind them.
char* allocateBuffer(unsigned int capacity) {
    return static_cast<char*>(zorv_string_detail::allocate(std::size_t(zorv_length::checked(capacity)) + 1));
}

unsigned int textLength(const char* text) noexcept {
    return text ? static_cast<unsigned int>(std::strlen(text)) : 0;
}

// Reads position[0] before testing the bound, so position must lie below end. A '%' as the last
// character is no marker, and "%12" is marker 1 followed by a plain 2.
bool isMarker(const char* position, const char* end) noexcept {
    return position[0] == '%' && position + 1 < end && position[1] >= '1' && position[1] <= '9';
}

// The first marker "%DIGIT" at or after `from`, or null.
const char* nextMarker(const char* from, const char* end, char digit) noexcept {
    // The p < end test covers a start of p + 2 that lands on the end. Stepping one character past
    // a rejected '%' lets "%%1" still match at its second '%'.
    for (const char* p = from; p < end && (p = static_cast<const char*>(std::memchr(p, '%', end - p))); ++p) {
        if (p + 1 < end && p[1] == digit) return p;
    }
    return nullptr;
}

}  // namespace

void zorv_string_internals::endAt(zorv_string& text, unsigned int length) noexcept {
    text.length_ = length;
    text.data_[length] = '\0';
}

void zorv_string_internals::writeAt(zorv_string& text, unsigned int offset, const char* bytes,
                                    unsigned int length) noexcept {
    // The bytes move before the NUL is written, since they may overlap the target: storing "ell"
    // from inside "hello" reads indexes 1 to 3, and a NUL put at index 3 first would destroy the
    // last letter.
    zorv_bytes::move(text.data_ + offset, bytes, length);
    endAt(text, offset + length);
}

void zorv_string_internals::reserve(zorv_string& text, unsigned int capacity) {
    if (capacity <= text.capacity_) return;
    char* const grown = allocateBuffer(capacity);
    std::memcpy(grown, text.data_, text.length_ + 1);
    // The inline area is part of the object and must not reach release.
    if (!isInline(text)) zorv_string_detail::release(text.data_);
    text.data_ = grown;
    text.capacity_ = capacity;
}

void zorv_string_internals::assign(zorv_string& text, const char* bytes, unsigned int length) {
    if (length > text.capacity_) {
        char* const fresh = allocateBuffer(length);
        std::memcpy(fresh, bytes, length);
        if (!isInline(text)) zorv_string_detail::release(text.data_);
        text.data_ = fresh;
        text.capacity_ = length;
        endAt(text, length);
    } else {
        writeAt(text, 0, bytes, length);
    }
}

void zorv_string_internals::append(zorv_string& text, const char* bytes, unsigned int length) {
    if (length == 0) return;
    const unsigned int needed = zorv_length::sum(text.length_, length);
    if (needed > text.capacity_) {
        // Doubling keeps repeated appends from copying the text each time, and the UINT_MAX / 2
        // test keeps it from wrapping. With capacity 20 and length 18, adding 5 needs 23 and gets
        // 40, while adding 50 needs 68 and gets 68.
        unsigned int capacity = text.capacity_ < UINT_MAX / 2 ? text.capacity_ * 2 : needed;
        if (capacity < needed) capacity = needed;
        // The bytes may lie inside the text's own buffer: copy them before it goes.
        char* const grown = allocateBuffer(capacity);
        std::memcpy(grown, text.data_, text.length_);
        std::memcpy(grown + text.length_, bytes, length);
        if (!isInline(text)) zorv_string_detail::release(text.data_);
        text.data_ = grown;
        text.capacity_ = capacity;
        endAt(text, needed);
    } else {
        writeAt(text, text.length_, bytes, length);
    }
}

void zorv_string_internals::construct(void* place, const char* bytes, unsigned int length) {
    zorv_string* const text = new (place) zorv_string();
    try {
        assign(*text, bytes, length);
    } catch (...) {
        text->~zorv_string();
        throw;
    }
}

zorv_string::zorv_string() : data_(inline_), length_(0), capacity_(internals::kInlineCapacity) {
    inline_[0] = '\0';
    zorv_string_census::made();
}

// Once the delegated default constructor has finished, the object counts as built, so a throw from
// assign runs the destructor and the census stays balanced.
zorv_string::zorv_string(const char* text) : zorv_string() { internals::assign(*this, text, textLength(text)); }

zorv_string::zorv_string(int value, char fill, unsigned int width, int base) : zorv_string() {
    char digits[zorv_format::kMaxIntDigits];
    const unsigned int count = zorv_format::formatInt(value, base, digits);
    // The width is a minimum and does not cut a longer number. For value 7, fill '0', width 3 and
    // base 10, count is 1 and padding 2, giving "007".
    const unsigned int padding = width > count ? width - count : 0;
    internals::reserve(*this, zorv_length::sum(padding, count));
    std::memset(data_, fill ? fill : ' ', padding);
    internals::writeAt(*this, padding, digits, count);
}

zorv_string::zorv_string(const zorv_string& other) : zorv_string() { internals::assign(*this, other.data_, other.length_); }

zorv_string::~zorv_string() {
    if (!internals::isInline(*this)) zorv_string_detail::release(data_);
    zorv_string_census::destroyed();
}

zorv_string& zorv_string::operator=(const zorv_string& other) {
    if (this != &other) internals::assign(*this, other.data_, other.length_);
    return *this;
}

zorv_string& zorv_string::operator=(const char* text) {
    internals::assign(*this, text, textLength(text));
    return *this;
}

zorv_string& zorv_string::operator+=(const zorv_string& other) {
    internals::append(*this, other.data_, other.length_);
    return *this;
}

zorv_string::operator const char*() const { return data_; }

unsigned int zorv_string::length() const { return length_; }

int zorv_string::toInt() const {
    const char* stop = nullptr;
    const int value = zorv_format::parseInt(data_, stop);
    if (stop != data_ + length_) return 0;  // not a number, or an embedded NUL is not part of one
    return value;
}

zorv_string::operator int() const { return toInt(); }

// A chain of calls fills one marker number per call, lowest first. A marker inside an inserted
// value is plain text here but can be found by the next call.
zorv_string zorv_string::arg(const zorv_string& value) const {
    // Every occurrence of the lowest-numbered marker becomes the value; the inserted
    // text is not scanned again by this call. One scan finds the lowest marker and
    // counts it, the second builds the result, sized once.
    const char* const end = data_ + length_;
    // Starts one above '9' so that the first marker found sets it.
    char digit = '9' + 1;
    unsigned int occurrences = 0;
    for (const char* p = data_; (p = static_cast<const char*>(std::memchr(p, '%', end - p))); ++p) {
        if (!isMarker(p, end) || p[1] > digit) continue;
        // A lower digit restarts the count: in "%2-%1-%1" it runs 1 for '2', 1 for '1', then 2.
        occurrences = p[1] == digit ? occurrences + 1 : 1;
        digit = p[1];
    }
    zorv_string result;
    if (occurrences == 0) {
        internals::assign(result, data_, length_);
        return result;
    }
    // Exact modulo 2^64 (a value shorter than its marker adds a wrapped-round negative),
    // and the true total is below 2^63.
    const unsigned long long total = length_ + occurrences * (static_cast<unsigned long long>(value.length_) - 2);
    internals::reserve(result, zorv_length::checked(total));
    const char* copiedUpTo = data_;
    for (const char* p = nextMarker(data_, end, digit); p; p = nextMarker(p + 2, end, digit)) {
        internals::append(result, copiedUpTo, static_cast<unsigned int>(p - copiedUpTo));
        internals::append(result, value.data_, value.length_);
        copiedUpTo = p + 2;
    }
    internals::append(result, copiedUpTo, static_cast<unsigned int>(end - copiedUpTo));
    return result;
}

zorv_string zorv_string::arg(int value, char fill, unsigned int width, int base) const {
    return arg(zorv_string(value, fill, width, base));
}

// Cuts at the first separator only: "a=b=c" at '=' gives "a" and "b=c" and returns 1. Without a
// separator, before gets the whole text, after becomes empty and the result is -1.
int zorv_string::split(char separator, zorv_string& before, zorv_string& after) const {
    const void* found = std::memchr(data_, separator, length_);
    const unsigned int position =
        found ? static_cast<unsigned int>(static_cast<const char*>(found) - data_) : length_;
    const char* const tail = found ? data_ + position + 1 : data_ + length_;
    const unsigned int tailLength = found ? length_ - position - 1 : 0;
    if (&before != &after && position <= before.capacity_ && tailLength <= after.capacity_) {
        // Both parts fit where they go, so nothing can fail half-way: each is written in
        // place, the part that is this text itself last, as its text is read first.
        if (&before == this) {
            internals::assign(after, tail, tailLength);
            internals::assign(before, data_, position);
        } else {
            // When after is this text, before must take the head first, because moving the tail to
            // the front overwrites it.
            internals::assign(before, data_, position);
            internals::assign(after, tail, tailLength);
        }
    } else {
        const zorv_string whole(*this);  // before or after may be this text itself
        zorv_string head;
        zorv_string rest;
        internals::assign(head, whole.data_, position);
        // The tail is carried over as an offset into the copy; data_ still holds here because
        // neither target has been written yet.
        internals::assign(rest, whole.data_ + (tail - data_), tailLength);
        before = head;
        after = rest;
    }
    return found ? static_cast<int>(position) : -1;
}

const zorv_string operator+(const zorv_string& left, const zorv_string& right) {
    zorv_string joined;
    // Sized once for both parts, so neither append below has to allocate.
    internals::reserve(joined, zorv_length::sum(internals::length(left), internals::length(right)));
    internals::append(joined, internals::data(left), internals::length(left));
    internals::append(joined, internals::data(right), internals::length(right));
    return joined;
}

const zorv_string operator+(const zorv_string& left, const char* right) {
    const unsigned int rightLength = textLength(right);
    zorv_string joined;
    internals::reserve(joined, zorv_length::sum(internals::length(left), rightLength));
    internals::append(joined, internals::data(left), internals::length(left));
    internals::append(joined, right, rightLength);
    return joined;
}

const zorv_string operator+(const char* left, const zorv_string& right) {
    const unsigned int leftLength = textLength(left);
    zorv_string joined;
    internals::reserve(joined, zorv_length::sum(leftLength, internals::length(right)));
    internals::append(joined, left, leftLength);
    internals::append(joined, internals::data(right), internals::length(right));
    return joined;
}

bool operator==(const zorv_string& left, const char* right) {
    const unsigned int rightLength = textLength(right);
    return internals::length(left) == rightLength &&
           std::memcmp(internals::data(left), right ? right : "", rightLength) == 0;
}

// Compares spelling, not value: "007" has three characters against the single digit of 7, so they
// differ.
bool operator==(const zorv_string& left, int right) {
    char digits[zorv_format::kMaxIntDigits];
    const unsigned int count = zorv_format::formatInt(right, 10, digits);
    return internals::length(left) == count && std::memcmp(internals::data(left), digits, count) == 0;
}
