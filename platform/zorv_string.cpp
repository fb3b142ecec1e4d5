#include <zorv/zorv_string.h>

#include <climits>
#include <cstring>

#include "byte_move.h"
#include "decimal_format.h"
#include "text_length.h"
#include "zorv_string_allocator.h"

namespace {

// A buffer for `capacity` characters and the NUL behind them.
char* allocateBuffer(unsigned int capacity) {
    return static_cast<char*>(zorv_string_detail::allocate(std::size_t(zorv_length::checked(capacity)) + 1));
}

unsigned int textLength(const char* text) noexcept {
    return text ? static_cast<unsigned int>(std::strlen(text)) : 0;
}

bool isMarker(const char* position, const char* end) noexcept {
    return position[0] == '%' && position + 1 < end && position[1] >= '1' && position[1] <= '9';
}

}  // namespace

zorv_string::zorv_string() noexcept : data_(inline_), length_(0), capacity_(kInlineCapacity) {
    inline_[0] = '\0';
}

zorv_string::zorv_string(const char* text) : zorv_string() { assign(text, textLength(text)); }

zorv_string::zorv_string(const char* text, unsigned int length) : zorv_string() { assign(text, length); }

zorv_string::zorv_string(int value, char fill, unsigned int width, int base) : zorv_string() {
    char digits[zorv_format::kMaxIntDigits];
    const unsigned int count = zorv_format::formatInt(value, base, digits);
    const unsigned int padding = width > count ? width - count : 0;
    reserve(zorv_length::sum(padding, count));
    std::memset(data_, fill ? fill : ' ', padding);
    std::memcpy(data_ + padding, digits, count);
    length_ = padding + count;
    data_[length_] = '\0';
}

zorv_string::zorv_string(const zorv_string& other) : zorv_string() { assign(other.data_, other.length_); }

zorv_string::zorv_string(zorv_string&& other) noexcept : zorv_string() { *this = static_cast<zorv_string&&>(other); }

zorv_string::~zorv_string() {
    if (!isInline()) zorv_string_detail::release(data_);
}

zorv_string& zorv_string::operator=(const zorv_string& other) {
    if (this != &other) assign(other.data_, other.length_);
    return *this;
}

zorv_string& zorv_string::operator=(zorv_string&& other) noexcept {
    if (this == &other) return *this;
    if (other.isInline()) {
        std::memcpy(data_, other.data_, other.length_ + 1);
        length_ = other.length_;
    } else {
        replaceBuffer(other.data_, other.capacity_);
        length_ = other.length_;
        other.data_ = other.inline_;
        other.capacity_ = kInlineCapacity;
    }
    other.length_ = 0;
    other.data_[0] = '\0';
    return *this;
}

zorv_string& zorv_string::operator=(const char* text) {
    assign(text, textLength(text));
    return *this;
}

zorv_string& zorv_string::operator+=(const zorv_string& other) { return append(other.data_, other.length_); }

zorv_string& zorv_string::operator+=(const char* text) { return append(text, textLength(text)); }

zorv_string& zorv_string::append(const char* text, unsigned int length) {
    if (length == 0) return *this;
    const unsigned int needed = zorv_length::sum(length_, length);
    if (needed > capacity_) {
        unsigned int capacity = capacity_ < UINT_MAX / 2 ? capacity_ * 2 : needed;
        if (capacity < needed) capacity = needed;
        // The text may lie inside our own buffer: copy it before the old buffer goes.
        char* grown = allocateBuffer(capacity);
        std::memcpy(grown, data_, length_);
        std::memcpy(grown + length_, text, length);
        replaceBuffer(grown, capacity);
    } else {
        zorv_bytes::move(data_ + length_, text, length);
    }
    length_ = needed;
    data_[length_] = '\0';
    return *this;
}

void zorv_string::reserve(unsigned int capacity) {
    if (capacity > capacity_) growTo(capacity);
}

void zorv_string::growTo(unsigned int capacity) {
    char* grown = allocateBuffer(capacity);
    std::memcpy(grown, data_, length_ + 1);
    replaceBuffer(grown, capacity);
}

void zorv_string::replaceBuffer(char* fresh, unsigned int capacity) noexcept {
    if (!isInline()) zorv_string_detail::release(data_);
    data_ = fresh;
    capacity_ = capacity;
}

void zorv_string::assign(const char* text, unsigned int length) {
    if (length > capacity_) {
        char* fresh = allocateBuffer(length);
        std::memcpy(fresh, text, length);
        replaceBuffer(fresh, length);
    } else {
        zorv_bytes::move(data_, text, length);
    }
    length_ = length;
    data_[length_] = '\0';
}

int zorv_string::toInt() const noexcept {
    const char* stop = nullptr;
    const int value = zorv_format::parseInt(data_, stop);
    if (stop != data_ + length_) return 0;  // not a number, or an embedded NUL is not part of one
    return value;
}

zorv_string zorv_string::arg(const zorv_string& value) const {
    const zorv_string* values[] = {&value};
    return args(values, 1);
}

zorv_string zorv_string::arg(int value, char fill, unsigned int width, int base) const {
    return arg(zorv_string(value, fill, width, base));
}

zorv_string zorv_string::args(const zorv_string* const* values, unsigned int count) const {
    const char* const end = data_ + length_;
    // Two scans, each jumping from "%" to "%": count the markers of each digit, then build.
    unsigned int occurrences[10] = {};
    unsigned int seen = 0;  // bit d is set once marker %d occurred
    for (const char* p = data_; (p = static_cast<const char*>(std::memchr(p, '%', end - p))); ++p) {
        if (!isMarker(p, end)) continue;
        const int digit = p[1] - '0';
        ++occurrences[digit];
        seen |= 1u << digit;
    }
    // slotOf[d] is the position in `values` of the text that replaces marker %d, given
    // out in the order of the digits. The sum is exact modulo 2^64 (a value shorter than
    // its marker adds a wrapped-round negative), and the true total is below 2^63.
    int slotOf[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    unsigned int next = 0;
    unsigned long long total = length_;
    for (unsigned int left = seen; left != 0 && next < count; left &= left - 1) {
        const int digit = __builtin_ctz(left);
        slotOf[digit] = static_cast<int>(next);
        total += occurrences[digit] * (static_cast<unsigned long long>(values[next]->length_) - 2);
        ++next;
    }
    const unsigned int resultLength = zorv_length::checked(total);
    // One named result on every path, so that it is built in the caller's object.
    zorv_string result;
    if (next == 0) {
        result.assign(data_, length_);
        return result;
    }
    result.reserve(resultLength);
    char* out = result.data_;
    const char* copiedUpTo = data_;
    for (const char* p = data_; (p = static_cast<const char*>(std::memchr(p, '%', end - p))); ++p) {
        if (!isMarker(p, end)) continue;
        const int slot = slotOf[p[1] - '0'];
        if (slot < 0) continue;
        std::memcpy(out, copiedUpTo, static_cast<std::size_t>(p - copiedUpTo));
        out += p - copiedUpTo;
        std::memcpy(out, values[slot]->data_, values[slot]->length_);
        out += values[slot]->length_;
        ++p;
        copiedUpTo = p + 1;
    }
    std::memcpy(out, copiedUpTo, static_cast<std::size_t>(end - copiedUpTo));
    result.length_ = resultLength;
    result.data_[result.length_] = '\0';
    return result;
}

int zorv_string::split(char separator, zorv_string& before, zorv_string& after) const {
    const void* found = std::memchr(data_, separator, length_);
    const unsigned int position =
        found ? static_cast<unsigned int>(static_cast<const char*>(found) - data_) : length_;
    const char* const tail = found ? data_ + position + 1 : data_ + length_;
    const unsigned int tailLength = found ? length_ - position - 1 : 0;
    if (&before != &after && position <= before.capacity_ && tailLength <= after.capacity_) {
        // Both parts fit where they go, so nothing can fail half-way: each is written in
        // place, the part that is this text itself last, as its text is read first.
        const auto put = [](zorv_string& target, const char* text, unsigned int length) {
            zorv_bytes::move(target.data_, text, length);
            target.length_ = length;
            target.data_[length] = '\0';
        };
        if (&before == this) {
            put(after, tail, tailLength);
            put(before, data_, position);
        } else {
            put(before, data_, position);
            put(after, tail, tailLength);
        }
    } else {
        zorv_string head(data_, position);
        zorv_string rest(tail, tailLength);
        before = static_cast<zorv_string&&>(head);
        after = static_cast<zorv_string&&>(rest);
    }
    return found ? static_cast<int>(position) : -1;
}

const zorv_string operator+(const zorv_string& left, const zorv_string& right) {
    zorv_string joined;
    joined.reserve(zorv_length::sum(left.length(), right.length()));
    joined.append(left.c_str(), left.length());
    joined.append(right.c_str(), right.length());
    return joined;
}

const zorv_string operator+(const zorv_string& left, const char* right) {
    const unsigned int rightLength = textLength(right);
    zorv_string joined;
    joined.reserve(zorv_length::sum(left.length(), rightLength));
    joined.append(left.c_str(), left.length());
    joined.append(right, rightLength);
    return joined;
}

const zorv_string operator+(const char* left, const zorv_string& right) {
    const unsigned int leftLength = textLength(left);
    zorv_string joined;
    joined.reserve(zorv_length::sum(leftLength, right.length()));
    joined.append(left, leftLength);
    joined.append(right.c_str(), right.length());
    return joined;
}

bool operator==(const zorv_string& left, const zorv_string& right) noexcept {
    return left.length() == right.length() && std::memcmp(left.c_str(), right.c_str(), left.length()) == 0;
}

bool operator==(const zorv_string& left, const char* right) noexcept {
    const unsigned int rightLength = textLength(right);
    return left.length() == rightLength && std::memcmp(left.c_str(), right ? right : "", rightLength) == 0;
}

bool operator==(const zorv_string& left, int right) noexcept {
    char digits[zorv_format::kMaxIntDigits];
    const unsigned int count = zorv_format::formatInt(right, 10, digits);
    return left.length() == count && std::memcmp(left.c_str(), digits, count) == 0;
}
