// The one rule for how long a text may grow, shared by the string library and by the
// framework's command composing. Header-only, so it crosses no DLL boundary.
//
// A text's characters and the NUL behind them must fit an unsigned int. A longer text
// could not be allocated anyway, so a length beyond that fails with std::bad_alloc, as
// any other allocation does.
#pragma once

#include <climits>
#include <new>

namespace zorv_length {

// The most characters a text holds, its NUL not counted.
constexpr unsigned int kLongest = UINT_MAX - 1;

// Out of line and cold, so that the checks below stay a compare and a branch.
[[noreturn, gnu::noinline, gnu::cold]] inline void throwTooLong() { throw std::bad_alloc(); }

// `length` as a text's length, when a text that long and its NUL fit.
inline unsigned int checked(unsigned long long length) {
    if (length > kLongest) throwTooLong();
    return static_cast<unsigned int>(length);
}

// The length of two texts joined, when the joined text and its NUL fit.
inline unsigned int sum(unsigned int a, unsigned int b) { return checked(0ull + a + b); }

}  // namespace zorv_length
