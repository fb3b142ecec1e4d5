// Integer formatting without allocation, shared by the string library and by the
// framework's fixed-size device commands. Header-only, so it crosses no DLL boundary.
#pragma once

namespace zorv_format {

// Enough for INT_MIN in base 2: a sign and 32 digits.
constexpr unsigned int kMaxIntDigits = 33;

// Writes `value` in `base` (2 to 36; any other base counts as 10) to `out`, without a
// NUL, a leading '-' for negatives, and returns the number of characters written.
inline unsigned int formatInt(int value, int base, char* out) noexcept {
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

}  // namespace zorv_format
