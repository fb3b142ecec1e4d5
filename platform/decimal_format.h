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

// Reads `text` up to its NUL as zorv_string::toInt() reads a text: an optional '+' or
// '-' followed by decimal digits, and nothing else; any other text (empty, partly
// numeric, spaces, out of the int range) gives 0. `stop` is where the reading stopped:
// the NUL for a number, so that a caller with a length can see an embedded NUL.
inline int parseInt(const char* text, const char*& stop) noexcept {
    const char* position = text;
    bool negative = false;
    stop = position;
    if (*position == '+' || *position == '-') negative = *position++ == '-';
    if (*position == '\0') return 0;
    long long value = 0;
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
