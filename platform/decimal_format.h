// Integer formatting without allocation, shared by the string library and by the
// framework's fixed-size device commands. Header-only, so it crosses no DLL boundary.
#pragma once

#include <climits>

namespace zorv_format {

// Enough for INT_MIN in base 2: a sign and 32 digits.
constexpr unsigned int kMaxIntDigits = 33;

// Writes `value` in `base` (2 to 36; any other base counts as 10) to `out`, without a
// NUL, a leading '-' for negatives, and returns the number of characters written.
inline unsigned int formatInt(int value, int base, char* out) noexcept {
    // Decimal numbers below 100, the commands' devices and indices, without the loop.
    if ((base < 2 || base > 36 || base == 10) && static_cast<unsigned int>(value) < 100u) {
        if (value < 10) {
            out[0] = static_cast<char>('0' + value);
            return 1;
        }
        out[0] = static_cast<char>('0' + value / 10);
        out[1] = static_cast<char>('0' + value % 10);
        return 2;
    }
    if (base < 2 || base > 36) base = 10;
    unsigned int magnitude = value < 0 ? 0u - static_cast<unsigned int>(value) : static_cast<unsigned int>(value);
    char reversed[kMaxIntDigits];
    unsigned int count = 0;
    do {
        const unsigned int digit = magnitude % static_cast<unsigned int>(base);
        reversed[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        magnitude /= static_cast<unsigned int>(base);
    } while (magnitude != 0);
    unsigned int written = 0;
    if (value < 0) out[written++] = '-';
    while (count != 0) out[written++] = reversed[--count];
    return written;
}

// The one rule for a decimal text, the one zorv_string::toInt() reads: an optional '+'
// or '-', then decimal digits and nothing else, within the int range; any other text
// (empty, partly numeric, spaces, out of the range) is no number.
//
// The digits of `text` that count: behind its sign and its leading zeros (an empty
// text when they are all zeros); `negative` tells the sign. The rest is not checked: a
// caller that looks for one number compares these digits with the number's own, and
// one that reads any number calls parseInt.
inline const char* significantDigits(const char* text, bool& negative) noexcept {
    negative = *text == '-';
    if (*text == '+' || *text == '-') ++text;
    while (*text == '0') ++text;
    return text;
}

// Reads `text` up to its NUL by the rule above, and gives 0 for a text that is no
// number. `stop` is where the reading stopped: the NUL for a number, so that a caller
// with a length can see an embedded NUL.
inline int parseInt(const char* text, const char*& stop) noexcept {
    stop = text;
    bool negative = false;
    const char* const digits = significantDigits(text, negative);
    const char* const afterSign = text + (*text == '+' || *text == '-');
    if (*afterSign == '\0') return 0;  // a sign alone, or nothing
    long long value = 0;
    const char* position = digits;
    for (; *position; ++position) {
        if (*position < '0' || *position > '9') return 0;
        value = value * 10 + (*position - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) return 0;
    }
    if (negative) value = -value;
    if (value > INT_MAX || value < INT_MIN) return 0;
    stop = position;
    return static_cast<int>(value);
}

}  // namespace zorv_format
